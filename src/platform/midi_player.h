// The MIDI sequencer behind the media control commands: one file at a time,
// rendered by the shared General MIDI synthesiser and added to the mixer's
// output after the effects and the MP3 music, so it needs no mixer channel and
// stopping it touches nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mci.h"
#include "platform/midi_synth.h"

namespace korv {

class AudioDevice;

class MidiPlayer : public MidiDevice {
public:
    explicit MidiPlayer(AudioDevice& device);
    ~MidiPlayer() override;

    // Joins the opened mixer. earlyLoad starts loading the soundfont now, so
    // that the first song does not wait for it; otherwise the first Open
    // loads it.
    void Attach(bool earlyLoad);
    // Stops and closes, and leaves the mixer before it closes.
    void Detach();

    // A file that is missing or not a readable Standard MIDI File is refused.
    // Without a device a readable file opens and stays silent.
    bool Open(const std::string& path) override;
    void Play(int64_t fromMs) override;
    void Stop() override;
    void Close() override;

    bool playing() const { return sequencer_.playing(); }
    bool open() const { return open_; }

private:
    static void MixEffect(int channel, void* stream, int bytes, void* self);

    AudioDevice& device_;
    MidiSequencer sequencer_;
    bool attached_ = false;
    bool open_ = false;
};

}  // namespace korv
