// MIDI music through the media control commands, on the one device alias
// "midifile".
#pragma once

#include <string>

#include "media/mix_clock.h"

namespace korv {

class SoundServices;

// With a file name: stops and closes whatever plays under the alias, opens the
// file as a sequencer under it and plays it from the start. With the empty
// text: only stops and closes. Every command's result is ignored: stopping or
// closing when nothing is open is harmless, and a file that cannot be opened
// simply plays nothing. The music begins at the cue.
void PlayMidi(SoundServices& p, const std::string& name, const MusicCue& cue = {});

}  // namespace korv
