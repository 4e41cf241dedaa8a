// What the game's own sound routines (PlayMidi, the vbmp3_ calls) are written
// against: the media control interface's text commands and the MP3 library.
// The Platform provides them, so that its transcript hears every call.
#pragma once

#include <cstdint>
#include <string>

#include "media/mix_clock.h"

namespace korv {

class Vbmp3;

class SoundServices {
  public:
    virtual ~SoundServices() = default;

    // The media control interface's text commands, as far as MIDI music needs
    // them (see mci.h). Always 0: nothing the game could act on. A play
    // command starts the music at its cue.
    virtual int MciSendString(const std::string& command, const MusicCue& cue) = 0;
    int MciSendString(const std::string& command) { return MciSendString(command, MusicCue{}); }
    // The MP3 playback library (see vbmp3.h).
    virtual Vbmp3& Mp3() = 0;
    // The cue for music that belongs to the moment the tick counter reached
    // tick: where the clock is real, that moment; on a virtual clock, which no
    // mixer keeps pace with, none (the music begins with the next pass).
    virtual MusicCue CueAtTick(uint32_t /*tick*/) { return {}; }
};

}  // namespace korv
