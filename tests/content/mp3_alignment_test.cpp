// The MP3 music as the game hears it. LAME puts a start delay before the
// music (576 + 529 samples, noted in its tag); if the game's MP3 path did not
// take it out again, every note of an MP3 chart would come 25 ms late. This
// plays the built MP3 through the game's own MP3 routines on the real mixer
// (SDL's dummy driver) and lines what comes out up with the WAV it was
// encoded from: step 0 of the MP3 must be step 0 of the music. And the MP3
// keeps the ringing out of the last chord that the chart waits for.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include "built_in_content.h"
#include "chartgen/lockstep.h"
#include "chartgen/midi_file.h"
#include "media/audio_device.h"
#include "media/mix_clock.h"
#include "media/vbmp3.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = kAudioRate;
constexpr int kListenFrames = kRate * 3 / 2;  // the count-in and a little more
constexpr int kToleranceFrames = kRate * 3 / 1000;
constexpr int kSearchFrames = kRate / 20;  // LAME's delay is 1105 frames

// The left channel of what the mixer sends, from the frame the music began
// at. The mixer calls this hook for a pass only after mixing all of it.
class Capture {
  public:
    explicit Capture(const Vbmp3& mp3) : mp3_(mp3) { Mix_SetPostMix(Hear, this); }
    ~Capture() { Mix_SetPostMix(nullptr, nullptr); }
    bool WaitFull() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit) {
            if (full_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<int16_t> Left() {
        std::lock_guard lock(mutex_);
        return left_;
    }

  private:
    static void SDLCALL Hear(void* self, Uint8* stream, int bytes) {
        auto& c = *static_cast<Capture*>(self);
        const std::optional<int64_t> start = c.mp3_.startFrame();
        if (!start) return;
        std::lock_guard lock(c.mutex_);
        const int frames = bytes / 4;
        const int from = static_cast<int>(
            std::clamp<int64_t>(*start - MixClock::Shared().passFrame(), 0, frames));
        for (int i = from; i < frames && static_cast<int>(c.left_.size()) < kListenFrames; ++i) {
            int16_t sample;
            std::memcpy(&sample, stream + 4 * i, 2);
            c.left_.push_back(sample);
        }
        if (static_cast<int>(c.left_.size()) >= kListenFrames) c.full_ = true;
    }

    const Vbmp3& mp3_;
    std::atomic<bool> full_{false};
    std::mutex mutex_;
    std::vector<int16_t> left_;
};

// The left channel of a 16-bit stereo WAV file as FluidSynth writes it.
std::vector<int16_t> WavLeft(const fs::path& path, int frames) {
    const std::string bytes = ReadBytes(path);
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        uint32_t size;
        std::memcpy(&size, bytes.data() + pos + 4, 4);
        if (bytes.compare(pos, 4, "data") == 0) {
            std::vector<int16_t> left;
            for (size_t at = pos + 8;
                 at + 4 <= bytes.size() && static_cast<int>(left.size()) < frames; at += 4) {
                int16_t sample;
                std::memcpy(&sample, bytes.data() + at, 2);
                left.push_back(sample);
            }
            return left;
        }
        pos += 8 + size + (size & 1);
    }
    return {};
}

// How many frames later the heard sound runs than the reference: the shift
// that makes the two agree best.
int Lag(const std::vector<int16_t>& reference, const std::vector<int16_t>& heard) {
    int best = 0;
    double bestScore = -1e300;
    for (int lag = -kSearchFrames; lag <= kSearchFrames; ++lag) {
        double score = 0.0;
        for (int i = kSearchFrames; i + kSearchFrames < static_cast<int>(reference.size()); ++i)
            score += static_cast<double>(reference[i]) * heard[static_cast<size_t>(i + lag)];
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

int FirstLoud(const std::vector<int16_t>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i]) > 1000) return static_cast<int>(i);
    return -1;
}

TEST(Mp3Music, StepZeroOfTheMp3IsStepZeroOfTheMusic) {
    int mp3Charts = 0;
    for (const BuiltInChart& c : BuiltInCharts()) {
        if (!c.files.music.ends_with(".mp3")) continue;
        SCOPED_TRACE(c.files.music);
        ++mp3Charts;
        const std::vector<int16_t> wav =
            WavLeft(ContentBuildDir() / "music" / (c.tune.stem().string() + ".wav"), kListenFrames);
        ASSERT_EQ(static_cast<int>(wav.size()), kListenFrames);

        std::ostringstream log;
        HeadlessOptions o;
        o.appDir = DataDir().parent_path().string();
        TestPlatform p(o, log);
        p.ShowWindow(320, 320);
        ASSERT_TRUE(p.audible()) << "SDL's dummy driver gives every test a device";
        vbmp3_init(p);
        std::vector<int16_t> heard;
        {
            Capture capture(p.Mp3());
            Mp3Info info;
            ASSERT_NE(vbmp3_open(p, (DataDir() / c.files.music).string(), info), 0);
            vbmp3_play(p);
            vbmp3_setVolume(p, 100, 100);
            ASSERT_TRUE(capture.WaitFull());
            heard = capture.Left();
        }
        vbmp3_stop(p);
        vbmp3_free(p);

        const int lag = Lag(wav, heard);
        EXPECT_LE(std::abs(lag), kToleranceFrames) << "the MP3 runs " << lag << " frames late";
        EXPECT_LE(std::abs(FirstLoud(heard) - FirstLoud(wav)), kToleranceFrames)
            << "the first onset: " << FirstLoud(heard) << " against " << FirstLoud(wav);
        std::printf("%s: heard %d frames (%.2f ms) from the music it was made from\n",
                    c.files.music.c_str(), lag, lag * 1000.0 / kRate);
    }
    EXPECT_EQ(mp3Charts, 1) << "Longfeng plays from an MP3";
}

TEST(Mp3Music, RingsOnUntilTheChartEnds) {
    for (const BuiltInChart& c : BuiltInCharts()) {
        if (!c.files.music.ends_with(".mp3")) continue;
        SCOPED_TRACE(c.files.music);
        const chartgen::MidiFile tune = chartgen::ReadMidiFile(c.tune.string());
        const chartgen::TempoMap map(tune);
        double lastNoteOffMs = 0.0;
        for (const chartgen::MidiTrack& t : tune.tracks)
            for (const chartgen::MidiEvent& e : t.events)
                if (e.IsNoteOff()) lastNoteOffMs = std::max(lastNoteOffMs, map.Ms(e.tick));
        const double chartEndMs = static_cast<double>(c.stepStartsMs[c.chart.StepCount]);

        // The render the MP3 is made from sounds on after the last note-off,
        // up to the chart's end.
        const std::vector<int16_t> wav =
            WavLeft(ContentBuildDir() / "music" / (c.tune.stem().string() + ".wav"), INT_MAX);
        const auto frameAt = [](double ms) { return static_cast<size_t>(ms * kRate / 1000.0); };
        ASSERT_GE(wav.size(), frameAt(chartEndMs));
        int loudest = 0;
        for (size_t i = frameAt(chartEndMs - 500.0); i < frameAt(chartEndMs); ++i)
            loudest = std::max(loudest, std::abs(static_cast<int>(wav[i])));
        EXPECT_GT(loudest, 30) << "the last half second before the chart ends is silent";

        // And the MP3 the game plays is as long.
        std::ostringstream log;
        HeadlessOptions o;
        o.appDir = DataDir().parent_path().string();
        TestPlatform p(o, log);
        p.ShowWindow(320, 320);
        ASSERT_TRUE(p.audible());
        Mix_Music* music = Mix_LoadMUS((DataDir() / c.files.music).string().c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        const double seconds = Mix_MusicDuration(music);
        Mix_FreeMusic(music);
        EXPECT_GE(seconds * 1000.0, chartEndMs);
        std::printf("%s: %.2f s long, the chart %.2f s, the last note-off at %.2f s\n",
                    c.files.music.c_str(), seconds, chartEndMs / 1000.0, lastNoteOffMs / 1000.0);
    }
}

}  // namespace
}  // namespace korv::test
