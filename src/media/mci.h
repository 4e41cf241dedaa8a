// A small stand-in for the media control interface: the text commands the
// game sends to play MIDI files, and nothing more.
//
// Understood, with keywords in any letter case and any run of blanks between
// words (a word in double quotes may hold blanks):
//   open FILE [type sequencer] [alias NAME]   no alias: the device is called FILE
//   play NAME [from MS]                       no from: go on where it stopped
//   stop NAME
//   close NAME | close all
// "notify" may follow any of them and changes nothing, since no window waits
// for notifications. One MIDI file is open at a time: an open first stops and
// closes whatever is open, under any name. Commands that are not understood,
// or that name a device that is not open, are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/mix_clock.h"

namespace korv {

// What the commands drive: a sequencer that holds one file.
class MidiDevice {
  public:
    virtual ~MidiDevice() = default;
    // False when the file cannot be played; nothing is open then.
    virtual bool Open(const std::string& path) = 0;
    // fromMs < 0: go on from the current position. The music sounds from
    // the frame its cue asks for.
    virtual void Play(int64_t fromMs, const MusicCue& cue) = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
};

enum class MciResult {
    Done,
    NotUnderstood,  // an unknown command, keyword or device type
    NoSuchDevice,   // names a device that is not open
    CannotOpen,     // the file is missing or not a MIDI file
};

class MediaControl {
  public:
    explicit MediaControl(MidiDevice& device) : device_(device) {}

    // A play command starts the music at its cue; the others ignore it.
    MciResult Send(std::string_view command, const MusicCue& cue = {});
    // The name of the open device, empty when none is open.
    const std::string& openName() const { return name_; }
    const std::string& openFile() const { return file_; }

  private:
    MciResult Open(const std::string& file, const std::string& name);
    void CloseOpen();

    MidiDevice& device_;
    std::string name_;
    std::string file_;
};

}  // namespace korv
