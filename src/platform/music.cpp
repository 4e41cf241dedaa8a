/*
 * Stops and closes the current song, then, unless the name is empty, opens the named file and
 * plays it from its start.
 */
#include "platform/music.h"

#include "platform/platform.h"

namespace korv {

void PlayMidi(Platform& p, const std::string& name) {
    p.MciSendString("stop midifile ");
    p.MciSendString("close midifile");
    if (name.empty()) return;
    p.MciSendString("open \"" + name + "\" type sequencer alias midifile");
    p.MciSendString("play midifile from 0");
}

}  // namespace korv
