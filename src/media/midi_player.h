// The MIDI device behind the media control commands: one file at a time,
// played by a FluidSynth file player on the shared General MIDI synthesiser,
// whose output is added to the mixer's after the effects and the MP3 music, so
// it needs no mixer channel and stopping it touches nothing else.
#pragma once

#include <cstdint>
#include <string>

#include "media/mci.h"
#include "media/midi_synth.h"
#include "media/mix_clock.h"

typedef struct _fluid_player_t fluid_player_t;

namespace korv {

class AudioDevice;

class MidiPlayer : public MidiDevice {
  public:
    explicit MidiPlayer(AudioDevice& device);
    ~MidiPlayer() override;
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // Joins the opened mixer. earlyLoad starts loading the soundfont now, so
    // that the first song does not wait for it; otherwise the first Open
    // loads it.
    void Attach(bool earlyLoad);
    // Stops and closes, and leaves the mixer before it closes.
    void Detach();

    // A file that is missing, unreadable or without the chunks of a Standard
    // MIDI File is refused. Without a device a good file opens and stays
    // silent.
    bool Open(const std::string& path) override;
    // The song sounds from the frame its cue asks for, to the sample: the
    // synthesiser renders nothing of it before that frame.
    void Play(int64_t fromMs, const MusicCue& cue) override;
    void Stop() override;
    void Close() override;

    // From the play command until the song has ended and its last notes have
    // died away.
    bool playing() const;
    bool open() const { return open_; }
    // The frame of the mixer's stream at which the song last began.
    std::optional<int64_t> startFrame() const;

  private:
    static void MixEffect(int channel, void* stream, int bytes, void* self);
    bool sounding() const;

    AudioDevice& device_;
    bool attached_ = false;
    bool open_ = false;
    // Created and deleted on the game's thread, driven from the audio
    // thread's rendering; both only under the synthesiser's lock.
    fluid_player_t* player_ = nullptr;
    int division_ = 0;  // the file's header division, to turn a time into ticks
    // A play command waiting for its frame; under the synthesiser's lock.
    CuedStart start_;
    std::optional<int64_t> startFrame_;
};

}  // namespace korv
