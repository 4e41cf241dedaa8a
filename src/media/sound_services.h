// What the game's own sound routines (PlayMidi, the vbmp3_ calls) are written
// against: the media control interface's text commands and the MP3 library.
// The Platform provides them, so that its transcript hears every call.
#pragma once

#include <string>

namespace korv {

class Vbmp3;

class SoundServices {
  public:
    virtual ~SoundServices() = default;

    // The media control interface's text commands, as far as MIDI music needs
    // them (see mci.h). Always 0: nothing the game could act on.
    virtual int MciSendString(const std::string& command) = 0;
    // The MP3 playback library (see vbmp3.h).
    virtual Vbmp3& Mp3() = 0;
};

}  // namespace korv
