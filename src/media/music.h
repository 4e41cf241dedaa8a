// MIDI music through the media control commands, on the one device alias
// "midifile".
#pragma once

#include <string>

namespace korv {

class SoundServices;

// With a file name: stops and closes whatever plays under the alias, opens the
// file as a sequencer under it and plays it from the start. With the empty
// text: only stops and closes. Every command's result is ignored: stopping or
// closing when nothing is open is harmless, and a file that cannot be opened
// simply plays nothing.
void PlayMidi(SoundServices& p, const std::string& name);

}  // namespace korv
