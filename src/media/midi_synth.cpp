#include "media/midi_synth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>

#include "media/audio_device.h"

namespace korv {

namespace {

// Debian's fluid-soundfont-gm first; the others are where other General MIDI
// soundfont packages put theirs.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

// FluidSynth's default of 0.2 is faint beside the effects; much above this a
// full string section clips.
constexpr double kGain = 0.45;

}  // namespace

GmSynth& GmSynth::Shared() {
    static GmSynth synth;
    return synth;
}

GmSynth::~GmSynth() {
    if (loader_.joinable()) loader_.join();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void GmSynth::StartLoading() {
    std::call_once(started_, [this] {
        std::packaged_task<bool()> task([this] { return Load(); });
        loaded_ = task.get_future().share();
        loader_ = std::thread(std::move(task));
    });
}

bool GmSynth::Ready() {
    StartLoading();
    return loaded_.get();
}

bool GmSynth::Load() {
    for (const char* candidate : kSoundFonts)
        if (access(candidate, R_OK) == 0) {
            path_ = candidate;
            break;
        }
    if (path_.empty()) {
        std::fprintf(stderr,
                     "korvanthe: no General MIDI soundfont (install fluid-soundfont-gm); "
                     "MIDI music stays silent\n");
        return false;
    }
    // Only real failures reach standard error; FluidSynth's notes about audio
    // drivers it will never use do not.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.sample-rate", kAudioRate);
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    // Rendering happens inside the mixer's callback, on its thread, and
    // nowhere else.
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    // Pinning 150 MB of samples needs a memory lock limit that ordinary
    // users do not have; FluidSynth would only complain.
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    // The file players keep time by the rendered samples, so a song moves on
    // only as the mixer takes it and never runs ahead of what is heard.
    fluid_settings_setstr(settings_, "player.timing-source", "sample");
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return false;
    if (fluid_synth_sfload(synth_, path_.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr, "korvanthe: cannot load the soundfont %s; MIDI music stays silent\n",
                     path_.c_str());
        delete_fluid_synth(synth_);
        synth_ = nullptr;
        return false;
    }
    return true;
}

}  // namespace korv
