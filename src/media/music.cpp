/*
 * Drives MIDI music by sending media control text commands, with the file name quoted inside the
 * open command.
 */
#include "media/music.h"

#include "media/sound_services.h"

namespace korv {

void PlayMidi(SoundServices& p, const std::string& name, const MusicCue& cue) {
    p.MciSendString("stop midifile ");
    p.MciSendString("close midifile");
    if (name.empty()) return;
    p.MciSendString("open \"" + name + "\" type sequencer alias midifile");
    p.MciSendString("play midifile from 0", cue);
}

}  // namespace korv
