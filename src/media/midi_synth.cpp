#include "media/midi_synth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>

#include "media/audio_device.h"

namespace korv {

namespace {

// Debian's fluid-soundfont-gm first; the others are where other General MIDI
// soundfont packages put theirs.
const std::vector<std::string> kSoundFonts = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

// FluidSynth's default of 0.2 is faint beside the effects; much above this a
// full string section clips.
constexpr double kGain = 0.45;

}  // namespace

const std::vector<std::string>& KnownSoundFonts() {
    return kSoundFonts;
}

GmSynth& GmSynth::Shared() {
    static GmSynth synth(KnownSoundFonts());
    return synth;
}

GmSynth::GmSynth(std::vector<std::string> soundFonts) : soundFonts_(std::move(soundFonts)) {}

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

    // A damaged or unreadable file does not silence the music while another
    // soundfont is there to try.
    bool anyFound = false;
    for (const std::string& candidate : soundFonts_) {
        if (access(candidate.c_str(), F_OK) != 0) continue;
        anyFound = true;
        if (fluid_synth_sfload(synth_, candidate.c_str(), 1) != FLUID_FAILED) {
            path_ = candidate;
            std::fprintf(stderr, "korvanthe: MIDI music through the soundfont %s\n", path_.c_str());
            return true;
        }
        std::fprintf(stderr, "korvanthe: cannot load the soundfont %s\n", candidate.c_str());
    }
    std::fprintf(stderr, anyFound
                             ? "korvanthe: no soundfont could be loaded; MIDI music stays silent\n"
                             : "korvanthe: no General MIDI soundfont (install fluid-soundfont-gm); "
                               "MIDI music stays silent\n");
    delete_fluid_synth(synth_);
    synth_ = nullptr;
    return false;
}

}  // namespace korv
