// MIDI music through FluidSynth and a General MIDI soundfont.
//
// Loading the soundfont takes a good part of a second and some 150 MB, so the
// process keeps one synthesiser with the soundfont loaded for its whole life,
// loaded on a thread of its own, and every song after the first starts at
// once. Each song is played by a FluidSynth file player of its own on this
// synthesiser; with no audio driver, the player keeps time by the samples the
// synthesiser renders, so the music follows the mixer exactly and stands still
// whenever nothing renders it.
#pragma once

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

namespace korv {

// The General MIDI soundfonts the game knows of, in the order it tries them.
const std::vector<std::string>& KnownSoundFonts();

// The process's one synthesiser.
class GmSynth {
  public:
    // The one on the known soundfonts.
    static GmSynth& Shared();
    // A synthesiser of its own that tries these soundfonts in turn (tests).
    explicit GmSynth(std::vector<std::string> soundFonts);
    ~GmSynth();
    GmSynth(const GmSynth&) = delete;
    GmSynth& operator=(const GmSynth&) = delete;

    // Starts loading the soundfont in the background; later calls do nothing.
    void StartLoading();
    // Waits for the soundfont: the first of the list that FluidSynth loads,
    // said on standard error with every one that failed before it. False when
    // none loads (the music is then silent, said once as well).
    bool Ready();
    // Only after Ready(), like soundFontPath(). Every use of the synthesiser
    // holds lock().
    fluid_synth_t* synth() const { return synth_; }
    std::mutex& lock() { return lock_; }
    const std::string& soundFontPath() const { return path_; }

  private:
    bool Load();

    std::vector<std::string> soundFonts_;

    std::once_flag started_;
    std::thread loader_;
    std::shared_future<bool> loaded_;
    std::mutex lock_;
    fluid_settings_t* settings_ = nullptr;
    fluid_synth_t* synth_ = nullptr;
    std::string path_;
};

}  // namespace korv
