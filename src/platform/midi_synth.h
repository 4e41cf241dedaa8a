// MIDI music through FluidSynth and a General MIDI soundfont.
//
// Loading the soundfont takes a good part of a second and some 150 MB, so the
// process keeps one synthesiser with the soundfont loaded for its whole life,
// loaded on a thread of its own, and every song after the first starts at
// once. The songs themselves are sequenced here, not by FluidSynth's file
// player, so that the timing is exact to the sample and a damaged file is
// refused before a note of it plays.
#pragma once

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/midi_file.h"

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace korv {

// The process's one synthesiser.
class GmSynth {
public:
    static GmSynth& Shared();
    ~GmSynth();

    // Starts loading the soundfont in the background; later calls do nothing.
    void StartLoading();
    // Waits for the soundfont. False when there is none (the music is then
    // silent, said once on standard error).
    bool Ready();
    // Only after Ready(), like soundFontPath(). Every use of the synthesiser
    // holds lock().
    fluid_synth_t* synth() const { return synth_; }
    std::mutex& lock() { return lock_; }
    const std::string& soundFontPath() const { return path_; }

private:
    GmSynth() = default;
    bool Load();

    std::once_flag started_;
    std::thread loader_;
    std::shared_future<bool> loaded_;
    std::mutex lock_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::string path_;
};

// Plays one song on the shared synthesiser. The game's thread loads, starts
// and stops; the audio thread calls MixInto.
class MidiSequencer {
public:
    explicit MidiSequencer(GmSynth& synth) : synth_(synth) {}
    ~MidiSequencer();
    MidiSequencer(const MidiSequencer&) = delete;
    MidiSequencer& operator=(const MidiSequencer&) = delete;

    // Takes a song, stopped at its start. Waits for the soundfont.
    void Load(std::shared_ptr<const MidiSong> song);
    void Unload();
    // Plays from a time in the song. Controllers, programs and system
    // exclusive messages before that time take effect first, so a song
    // started in its middle sounds as it would there.
    void Start(int64_t fromUs);
    // Silences at once and keeps the position.
    void Stop();
    bool playing() const;
    bool loaded() const;
    int64_t positionUs() const;

    // Adds the next frames of the song to interleaved stereo 16-bit samples,
    // clipping at full scale. Does nothing while stopped.
    void MixInto(int16_t* stereo, int frames);

private:
    void ResetSynth();
    void Send(const MidiEvent& e);

    GmSynth& synth_;
    std::shared_ptr<const MidiSong> song_;
    bool playing_ = false;
    bool ready_ = false;
    int64_t frame_ = 0;        // the next frame to render, from the start of the song
    size_t next_ = 0;          // the next event to send
    int64_t quietFrames_ = 0;  // frames rendered since the last event with no voice sounding
    int16_t scratch_[2 * 1024];
};

}  // namespace korv
