// A real stage's music as it is played: the game in a real window with SDL's
// "disk" audio driver, which writes everything the mixer plays to a file at
// the pace of real time. A listener on the mixer notes which frame of that
// stream each mixing pass began with, when the mixer began it (the mixer's
// own clock, media/mix_clock.h) and when it handed it on; the moment of step 0
// (the moment the tick counter reached the step's tick) then places step 0 in
// the recording, and the first sound after it is the music's start. The stage
// is left a few seconds in, as a player's Escape would, with the gauge held
// full meanwhile.
//
//   korv_stage_sound CHART RECORDING [MAX_MS]
//
// CHART is in the data folder beside the program (its tune must sound from
// its first step on; the built-in charts' do), RECORDING the file to write.
// Prints where the music starts against step 0 and how much of the stage
// sounds. The start is counted in the stream, from the frame that was playing
// at step 0 (a pass plays from the moment its mixing began); "by the clock" is
// the time from step 0 to the moment the pass holding the first sound was
// handed on, plus the frames before that sound: the two differ by the time
// the mixer took over the pass. Exits 1 when the music is silent or starts
// more than MAX_MS (15 unless given) from step 0 either way. Needs a display,
// as the game does; run it through run_sound_figures.sh or the window test.
//
// It also prints how late the audio thread was. The disk driver sleeps a
// fixed time after writing each pass and never starves, so the bench works
// out what a sound card with one pass queued ahead would have suffered: a pass
// whose thread woke late and mixed slowly by more than a pass's length leaves
// the card that much to fill with silence (an underrun).
#include <SDL.h>
#include <SDL_mixer.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/program.h"
#include "game/game.h"
#include "media/audio_device.h"
#include "media/midi_player.h"
#include "media/mix_clock.h"
#include "media/sound_system.h"
#include "media/vbmp3.h"
#include "platform/sdl/sdl_platform.h"

namespace {

constexpr int kStepsPlayed = 30;
// A sample beyond this is sound; the synthesiser's rounding stays below it.
constexpr int kLoud = 64;
constexpr int kWindowFrames = korv::kAudioRate / 10;

int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// What the mixer has mixed: each pass's first frame, length, the moment its
// mixing began and the moment it was handed on.
class MixLog {
  public:
    struct Pass {
        int64_t frame, frames, beganNs, handedNs;
    };

    static void SDLCALL Hear(void* self, Uint8* stream, int bytes) {
        auto* log = static_cast<MixLog*>(self);
        const int64_t frames = bytes / (2 * korv::kAudioChannels);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        const korv::MixClock& clock = korv::MixClock::Shared();
        const std::lock_guard lock(log->mutex_);
        const int64_t first = clock.passFrame();
        for (int64_t i = 0; i < frames && log->firstLoud_ < 0; ++i)
            if (std::abs(s[2 * i]) > kLoud || std::abs(s[2 * i + 1]) > kLoud)
                log->firstLoud_ = first + i;
        log->passes_.push_back({first, frames, clock.passNs(), MonotonicNs()});
        log->leadFrames_ = clock.leadFrames();
    }

    // The pass that was playing at time ns: the last one begun by then.
    int PassAt(int64_t ns) {
        const std::lock_guard lock(mutex_);
        int at = -1;
        for (size_t i = 0; i < passes_.size() && passes_[i].beganNs <= ns; ++i)
            at = static_cast<int>(i);
        return at;
    }
    int PassOfFrame(int64_t frame) {
        const std::lock_guard lock(mutex_);
        int at = -1;
        for (size_t i = 0; i < passes_.size() && passes_[i].frame <= frame; ++i)
            at = static_cast<int>(i);
        return at;
    }
    Pass At(int i) {
        const std::lock_guard lock(mutex_);
        return passes_[i];
    }
    std::vector<Pass> Passes() {
        const std::lock_guard lock(mutex_);
        return passes_;
    }
    // The frame after the last one mixed.
    int64_t End() {
        const std::lock_guard lock(mutex_);
        return passes_.empty() ? 0 : passes_.back().frame + passes_.back().frames;
    }
    int64_t FirstLoud() {
        const std::lock_guard lock(mutex_);
        return firstLoud_;
    }
    int LeadFrames() {
        const std::lock_guard lock(mutex_);
        return leadFrames_;
    }

    // Where time ns lies in the stream: the pass playing then began with
    // frame F at time T and plays a frame every 1/44100 s from then on.
    double FrameAt(int64_t ns) {
        const int i = PassAt(ns);
        if (i < 0) return -1;
        const Pass p = At(i);
        const double into = (ns - p.beganNs) * 1e-9 * korv::kAudioRate;
        return p.frame + std::min(into, static_cast<double>(p.frames));
    }

  private:
    std::mutex mutex_;
    std::vector<Pass> passes_;
    int64_t firstLoud_ = -1;
    int leadFrames_ = 0;
};

class RecordedPlatform : public korv::SdlPlatform {
  public:
    explicit RecordedPlatform(MixLog& log) : log_(log) {}
    ~RecordedPlatform() override { Mix_SetPostMix(nullptr, nullptr); }

    void ShowWindow(int w, int h) override {
        korv::SdlPlatform::ShowWindow(w, h);
        Mix_SetPostMix(MixLog::Hear, &log_);
    }
    // The stream frame at which the stage's music began, MIDI or MP3.
    std::optional<int64_t> MusicStartFrame() {
        if (auto f = Sound().midi().startFrame()) return f;
        return Sound().mp3().startFrame();
    }

  private:
    MixLog& log_;
};

// What a sound card with one pass queued ahead would have had to fill with
// silence, from the audio thread's lateness in each pass: the disk driver
// writes a pass, sleeps for `sleepMs` and mixes the next one, where a card
// would have asked for it at the end of that sleep.
struct Underruns {
    int passes = 0;
    int64_t frames = 0;
    double worstLateMs = 0;  // woken late and mixing, in the worst pass
};

Underruns CountUnderruns(const std::vector<MixLog::Pass>& passes, int64_t fromNs, int64_t toNs) {
    Underruns u;
    for (size_t i = 1; i < passes.size(); ++i) {
        const MixLog::Pass& p = passes[i];
        if (p.beganNs < fromNs || p.beganNs > toNs) continue;
        const int64_t sleepNs = p.frames * 1000 / korv::kAudioRate * 1000000;
        const double lateMs =
            (p.handedNs - passes[i - 1].handedNs - sleepNs) / 1e6;  // woken late + mixing
        const double passMs = p.frames * 1000.0 / korv::kAudioRate;
        u.worstLateMs = std::max(u.worstLateMs, lateMs);
        if (lateMs > passMs) {
            ++u.passes;
            u.frames += std::llround((lateMs - passMs) * korv::kAudioRate / 1000);
        }
    }
    return u;
}

std::vector<int16_t> ReadRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                          static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return samples;
}

bool LoudFrame(const std::vector<int16_t>& s, int64_t frame) {
    for (int c = 0; c < korv::kAudioChannels; ++c)
        if (std::abs(s[frame * korv::kAudioChannels + c]) > kLoud) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korv_stage_sound CHART RECORDING [MAX_MS]\n");
        return 2;
    }
    const std::string recording = argv[2];
    const double maxMs = argc > 3 ? std::atof(argv[3]) : 15;
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);

    int64_t stepZeroNs = 0, lastStepNs = 0;
    std::optional<int64_t> musicFrame;
    MixLog mixed;
    {
        RecordedPlatform platform(mixed);
        korv::ProgramOptions options;
        options.stage = korv::SingleStage{argv[1], 14, true};
        options.prepare = [&](korv::Game& g) {
            g.onStepBegin = [&](korv::Game& game) {
                // Misses would empty the gauge of a busy chart before the
                // steps played.
                game.play.Gauge = 100;
                // The step began when the tick counter reached its tick.
                if (game.play.Step == 0) stepZeroNs = *platform.CueAtTick(game.play.StepStart).atNs;
                if (game.play.Step == kStepsPlayed) {
                    lastStepNs = *platform.CueAtTick(game.play.StepStart).atNs;
                    musicFrame = platform.MusicStartFrame();
                    game.play.AbortState = korv::kAbortQuit;
                }
            };
        };
        const int code = korv::RunProgram(platform, options);
        if (code != 0) {
            std::fprintf(stderr, "korv_stage_sound: the game ended with code %d\n", code);
            return 1;
        }
    }  // the mixer closes and the recording is complete
    const std::vector<int16_t> s = ReadRecording(recording);
    const int64_t frames = static_cast<int64_t>(s.size()) / korv::kAudioChannels;
    // SDL writes silent passes of its own while the device opens, before the
    // mixer's first: the recording is longer than what the listener heard by
    // that many whole passes, and the listener's frame 0 is the recording's
    // frame `lead`.
    const int64_t lead = frames - mixed.End();
    const double stepZeroFrame = lead + mixed.FrameAt(stepZeroNs);
    if (stepZeroNs == 0 || mixed.PassAt(stepZeroNs) < 0) {
        std::fprintf(stderr, "korv_stage_sound: the stage never began, or nothing was mixed\n");
        return 1;
    }
    if (lead < 0) {
        std::printf("FAIL: the recording has %lld frames, the mixer mixed %lld\n",
                    static_cast<long long>(frames), static_cast<long long>(mixed.End()));
        return 1;
    }
    // Nothing sounds in a stage played straight after start-up before its
    // music: the first sound at all is the music's.
    int64_t first = 0;
    while (first < frames && !LoudFrame(s, first)) ++first;
    if (first == frames) {
        std::printf("FAIL: the recording of %lld frames is silent\n",
                    static_cast<long long>(frames));
        return 1;
    }
    // The recording and the listener must agree on where the first sound is.
    if (first != lead + mixed.FirstLoud()) {
        std::printf(
            "FAIL: the first sound is at frame %lld of the recording, but the mixer "
            "placed it at %lld\n",
            static_cast<long long>(first), static_cast<long long>(lead + mixed.FirstLoud()));
        return 1;
    }
    const double startMs = (first - stepZeroFrame) * 1000.0 / korv::kAudioRate;
    // How much of the stage sounds: 100 ms windows from step 0 to the last
    // step played.
    const double lastStepFrame = lead + mixed.FrameAt(lastStepNs);
    int windows = 0, soundingWindows = 0;
    double sum = 0;
    int64_t counted = 0;
    for (auto w = static_cast<int64_t>(stepZeroFrame); w + kWindowFrames <= lastStepFrame;
         w += kWindowFrames) {
        bool sounding = false;
        for (int64_t f = w; f < w + kWindowFrames; ++f) {
            sounding = sounding || LoudFrame(s, f);
            for (int c = 0; c < korv::kAudioChannels; ++c) {
                const double v = s[f * korv::kAudioChannels + c];
                sum += v * v;
            }
        }
        counted += kWindowFrames * korv::kAudioChannels;
        ++windows;
        soundingWindows += sounding;
    }
    const double rms = counted ? std::sqrt(sum / counted) : 0;
    const int stepZeroPass = mixed.PassAt(stepZeroNs);
    const int firstPass = mixed.PassOfFrame(first - lead);
    std::printf(
        "recording: %lld frames (%.2f s), the first %lld written while the device "
        "opened; step 0 at frame %.1f\n",
        static_cast<long long>(frames), frames / static_cast<double>(korv::kAudioRate),
        static_cast<long long>(lead), stepZeroFrame);
    const MixLog::Pass music = mixed.At(firstPass);
    const double byClockMs = (music.handedNs - stepZeroNs) / 1e6 +
                             (first - lead - music.frame) * 1000.0 / korv::kAudioRate;
    std::printf(
        "music starts %.2f ms after step 0 (frame %lld: in the pass %d after step 0's, "
        "%lld frames in); by the clock, %.2f ms\n",
        startMs, static_cast<long long>(first), firstPass - stepZeroPass,
        static_cast<long long>(first - lead - music.frame), byClockMs);
    if (musicFrame)
        std::printf("the music's first frame %.2f ms after step 0 (the cue's lead: %.2f ms)\n",
                    (lead + *musicFrame - stepZeroFrame) * 1000.0 / korv::kAudioRate,
                    mixed.LeadFrames() * 1000.0 / korv::kAudioRate);
    const Underruns u = CountUnderruns(mixed.Passes(), stepZeroNs, lastStepNs);
    std::printf(
        "passes of %lld frames; the audio thread at worst %.2f ms late and mixing; "
        "underruns with one pass queued: %lld frames in %d passes\n",
        static_cast<long long>(mixed.At(stepZeroPass).frames), u.worstLateMs,
        static_cast<long long>(u.frames), u.passes);
    std::printf("sounding in %d of %d windows of 100 ms from step 0 to step %d; RMS %.0f\n",
                soundingWindows, windows, kStepsPlayed, rms);
    // A tune may rest now and then (Scabo opens on its drum alone), but not
    // for long.
    const bool playing = windows > 0 && soundingWindows >= windows * 3 / 4 && rms > 100;
    const bool onTime = std::abs(startMs) <= maxMs;
    if (!playing) std::printf("FAIL: the music does not sound through the stage\n");
    if (!onTime) std::printf("FAIL: the music does not start within %.0f ms of step 0\n", maxMs);
    return playing && onTime ? 0 : 1;
}
