// Music cued to a moment, on the real mixer with SDL's dummy driver: it
// begins at the frame of the stream that the moment and the lead ask for,
// wherever the mixing pass stands, and its first sound lies exactly as far
// from that frame every time, for MIDI and MP3 alike.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "files/file_io.h"
#include "media/audio_device.h"
#include "media/midi_player.h"
#include "media/midi_synth.h"
#include "media/mix_clock.h"
#include "media/mp3_decoder.h"
#include "media/music.h"
#include "media/vbmp3.h"
#include "support/build_paths.h"
#include "support/test_platform.h"

namespace korv::test {
namespace {

constexpr int kLoud = 64;
constexpr int kStarts = 8;

// Every pass the mixer sends, as its clock saw it begin, and the first loud
// frame since the last Reset.
class PassRecorder {
  public:
    PassRecorder() { Mix_SetPostMix(Hear, this); }
    ~PassRecorder() { Mix_SetPostMix(nullptr, nullptr); }
    PassRecorder(const PassRecorder&) = delete;
    PassRecorder& operator=(const PassRecorder&) = delete;

    void Reset() {
        const std::lock_guard hold(lock_);
        firstLoud_.reset();
    }
    std::optional<int64_t> WaitLoud() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < limit) {
            {
                const std::lock_guard hold(lock_);
                if (firstLoud_) return firstLoud_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::nullopt;
    }
    // The frame playing at ns, counted as the mixer's clock counts: from the
    // last pass begun by then, never beyond its end.
    double FrameAt(int64_t ns) {
        const std::lock_guard hold(lock_);
        for (auto p = passes_.rbegin(); p != passes_.rend(); ++p)
            if (p->ns <= ns)
                return p->frame + std::min<double>((ns - p->ns) * 1e-9 * kAudioRate, p->frames);
        return -1;
    }
    int passFrames() {
        const std::lock_guard hold(lock_);
        return passes_.empty() ? 0 : passes_.back().frames;
    }
    bool BeginsAPass(int64_t frame) {
        const std::lock_guard hold(lock_);
        return std::any_of(passes_.begin(), passes_.end(),
                           [&](const Pass& p) { return p.frame == frame; });
    }

  private:
    struct Pass {
        int64_t frame, ns;
        int frames;
    };
    static void SDLCALL Hear(void* self, Uint8* stream, int bytes) {
        auto& r = *static_cast<PassRecorder*>(self);
        const MixClock& clock = MixClock::Shared();
        const int frames = bytes / (kAudioChannels * 2);
        const auto* s = reinterpret_cast<const int16_t*>(stream);
        const std::lock_guard hold(r.lock_);
        r.passes_.push_back({clock.passFrame(), clock.passNs(), frames});
        for (int i = 0; i < frames && !r.firstLoud_; ++i)
            if (std::abs(s[2 * i]) > kLoud || std::abs(s[2 * i + 1]) > kLoud)
                r.firstLoud_ = clock.passFrame() + i;
    }

    std::mutex lock_;
    std::vector<Pass> passes_;
    std::optional<int64_t> firstLoud_;
};

enum class Kind { Midi, Mp3 };

class CuedMusic : public testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GmSynth::Shared().Ready()) << "no soundfont"; }

    CuedMusic() {
        HeadlessOptions o;
        o.appDir = "/game";
        p = std::make_unique<TestPlatform>(o, log);
        p->ShowWindow(320, 320);
        vbmp3_init(*p);
        recorder = std::make_unique<PassRecorder>();
    }
    ~CuedMusic() override {
        recorder.reset();
        p.reset();
    }

    // Starts the file cued at the present moment, as a stage starts its
    // music at step 0; the cue's frame therefore falls anywhere in a pass.
    int64_t Start(Kind kind, const std::string& file) {
        if (kind == Kind::Midi) {
            const int64_t cue = MonotonicNowNs();
            PlayMidi(*p, TestData("midi/" + file).string(), MusicCue{cue});
            return cue;
        }
        Mp3Info info;
        EXPECT_NE(vbmp3_open(*p, TestData("mp3/" + file).string(), info), 0);
        const int64_t cue = MonotonicNowNs();
        vbmp3_play(*p, MusicCue{cue});
        vbmp3_setVolume(*p, 100, 100);
        return cue;
    }
    void Stop(Kind kind) {
        if (kind == Kind::Midi)
            PlayMidi(*p, "");
        else
            vbmp3_stop(*p);
    }
    std::optional<int64_t> StartFrame(Kind kind) {
        return kind == Kind::Midi ? p->Midi().startFrame() : p->Mp3().startFrame();
    }

    std::ostringstream log;
    std::unique_ptr<TestPlatform> p;
    std::unique_ptr<PassRecorder> recorder;
};

// The first loud frame of an MP3 file as the decoder gives it.
int64_t FirstLoudOfMp3(const std::string& file) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadWholeFile(TestData("mp3/" + file).string(), file_caps::kMp3, bytes));
    Mp3Decoder decoder;
    EXPECT_TRUE(decoder.Open(bytes));
    int16_t frame[2];
    for (int64_t at = 0; decoder.Read(frame, 1) == 1; ++at)
        if (std::abs(frame[0]) > kLoud || std::abs(frame[1]) > kLoud) return at;
    return -1;
}

TEST_F(CuedMusic, BeginsAtItsFrameAndSoundsAlikeEveryTime) {
    const std::string mp3 = "l3-nonstandard-sin1k0db_lame_vbrtag.mp3";
    const struct {
        Kind kind;
        std::string file;
        int64_t soundFrom, soundTo;  // where the first sound may lie after the first frame
    } cases[] = {
        // The synthesiser sounds a note from the block after the one in
        // which it was played, and its attack takes a little while to pass
        // the loudness threshold; on a synthesiser that has played nothing
        // yet, 12 frames longer than afterwards. Starting with the pass, the
        // sound would move by up to a pass; starting within a block of the
        // synthesiser's, by up to a block (64 frames); with notes of the last
        // song left sounding, it would come at once. It may move by less than
        // a millisecond.
        {Kind::Midi, "test-running-status-metaevent.mid", 0, kAudioRate / 100},
        {Kind::Midi, "music21-test06.mid", 0, kAudioRate / 100},
        // Exactly where the decoded file has it.
        {Kind::Mp3, mp3, FirstLoudOfMp3(mp3), FirstLoudOfMp3(mp3)},
    };
    ASSERT_TRUE(p->audible()) << "SDL's dummy driver gives every test a device";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<int64_t> sounds;  // the first sound, frames after the first frame
        for (int start = 0, tries = 0; start < kStarts; ++tries) {
            ASSERT_LT(tries, 3 * kStarts) << "the machine kept the cues from the mixer";
            // Whatever the last start left in the mixer has died away.
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            recorder->Reset();
            const int64_t cueNs = Start(c.kind, c.file);
            const std::optional<int64_t> loud = recorder->WaitLoud();
            ASSERT_TRUE(loud) << "silent";
            const std::optional<int64_t> first = StartFrame(c.kind);
            ASSERT_TRUE(first);
            // The song plays a while, as a stage's does: what it leaves
            // sounding when it stops must not sound in the next one.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Stop(c.kind);
            const int lead = recorder->passFrames() + kMusicLeadMarginFrames;
            const int64_t expected = std::llround(recorder->FrameAt(cueNs)) + lead;
            // A start whose frame had gone by before the cue reached the
            // mixer (the test thread held up for milliseconds) begins at the
            // next pass; that start says nothing, and is made again.
            if (*first > expected && recorder->BeginsAPass(*first)) continue;
            EXPECT_EQ(*first, expected) << "start " << start;
            sounds.push_back(*loud - *first);
            ++start;
        }
        std::string heard;
        for (int64_t f : sounds) heard += " " + std::to_string(f);
        SCOPED_TRACE("first sound, frames after the first frame:" + heard);
        const auto [least, most] = std::minmax_element(sounds.begin(), sounds.end());
        EXPECT_GE(*least, c.soundFrom) << "sound before the music's first frame";
        EXPECT_LE(*most, c.soundTo);
        EXPECT_LE(*most - *least, c.kind == Kind::Mp3 ? 0 : kAudioRate / 1000)
            << "the first sound moves with the pass";
    }
}

}  // namespace
}  // namespace korv::test
