// MIDI songs rendered by the shared General MIDI synthesiser, without a
// mixer: what each real file sounds like, and how the sequencer starts, stops
// and ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "media_support.h"
#include "platform/audio_device.h"
#include "platform/midi_synth.h"

namespace korv::test {
namespace {

// Render advances the sequencer by this many frames per MixInto call, so every span it renders is
// rounded up to whole blocks.
constexpr int kBlock = kAudioBufferFrames;

class MidiRender : public testing::Test {
protected:
    // One soundfont load serves every test of the binary.
    static void SetUpTestSuite() { ASSERT_TRUE(GmSynth::Shared().Ready()) << "no soundfont"; }

    // ASSERT_TRUE here returns only from Load, not from the test. A failed load shows as its
    // message, followed by later expectations failing on silence.
    void Load(const std::string& file) {
        auto song = std::make_shared<MidiSong>();
        std::string why;
        ASSERT_TRUE(LoadMidiSong(TestData("midi/" + file).string(), *song, why)) << why;
        sequencer.Load(song);
    }

    // Renders seconds of music into silence and returns the loudest sample,
    // stopping early once one beyond `enough` comes.
    int Render(double seconds, int enough = 32768) {
        int peak = 0;
        // Each pass mixes into a fresh zeroed block, so MixInto adds to silence and the peak is
        // the song alone. 32768 is the largest magnitude an int16_t sample can reach, so the
        // default stops early only if a sample hits full negative scale.
        for (int64_t done = 0; done < seconds * kAudioRate && peak < enough; done += kBlock) {
            std::vector<int16_t> block(2 * kBlock, 0);
            sequencer.MixInto(block.data(), kBlock);
            // The sample is widened to int first because std::abs of -32768 is 32768, which no
            // int16_t can hold.
            for (int16_t s : block) peak = std::max(peak, std::abs(int{s}));
        }
        return peak;
    }

    MidiSequencer sequencer{GmSynth::Shared()};
};

TEST_F(MidiRender, EveryValidFileSoundsWithinItsFirstSeconds) {
    for (const char* file : {"music21-test06.mid", "music21-test07.mid", "music21-test10.mid",
                             "music21-k525short.mid", "test-running-status-metaevent.mid"}) {
        SCOPED_TRACE(file);
        Load(file);
        sequencer.Start(0);
        EXPECT_GT(Render(5.0, 2000), 2000) << "clearly audible, not dither";
    }
}

TEST_F(MidiRender, NothingSoundsUntilStartedAndNothingAfterStop) {
    Load("music21-test07.mid");
    EXPECT_EQ(Render(0.5), 0) << "loaded, not started";
    sequencer.Start(0);
    ASSERT_GT(Render(2.0, 2000), 2000);
    sequencer.Stop();
    EXPECT_FALSE(sequencer.playing());
    EXPECT_EQ(Render(0.5), 0) << "stopped at once, without a tail";
}

TEST_F(MidiRender, GoesOnFromWhereItStoppedOrFromAnyTime) {
    Load("music21-test06.mid");
    sequencer.Start(0);
    Render(1.0);
    sequencer.Stop();
    // Render(1.0) ran whole blocks, a little past one second, so the position is checked to within
    // 20 ms.
    EXPECT_NEAR(sequencer.positionUs() / 1e6, 1.0, 0.02);
    sequencer.Start(sequencer.positionUs());
    EXPECT_GT(Render(1.0, 2000), 2000);
    sequencer.Start(20'000'000);
    EXPECT_NEAR(sequencer.positionUs() / 1e6, 20.0, 0.001);
    EXPECT_GT(Render(2.0, 2000), 2000) << "the middle of the tune plays";
}

TEST_F(MidiRender, ASongEndsByItselfAfterItsLastNoteHasDied) {
    Load("test-running-status-metaevent.mid");  // four seconds
    sequencer.Start(0);
    Render(4.0);
    // At four seconds the last notes are still dying away, so the song still counts as playing.
    // Eight seconds later it has ended by itself.
    EXPECT_TRUE(sequencer.playing());
    Render(8.0);
    EXPECT_FALSE(sequencer.playing());
    EXPECT_EQ(Render(0.5), 0);
}

TEST_F(MidiRender, AddsToWhatIsAlreadyMixedAndClipsInsteadOfWrapping) {
    Load("music21-test07.mid");
    sequencer.Start(0);
    int lowest = 32767;
    for (int i = 0; i < 100; ++i) {
        // Every sample starts at full scale, so anything positive the song adds must saturate at
        // 32767, and anything negative pulls the sum below it.
        std::vector<int16_t> block(2 * kBlock, 32767);
        sequencer.MixInto(block.data(), kBlock);
        for (int16_t s : block) lowest = std::min(lowest, int{s});
    }
    EXPECT_GT(lowest, 0) << "a sum past full scale must not turn negative";
    EXPECT_LT(lowest, 32767) << "the song was there";
}

TEST_F(MidiRender, UnloadingSilences) {
    Load("music21-test07.mid");
    sequencer.Start(0);
    ASSERT_GT(Render(1.0, 2000), 2000);
    sequencer.Unload();
    EXPECT_FALSE(sequencer.loaded());
    EXPECT_EQ(Render(0.5), 0);
    sequencer.Start(0);
    EXPECT_EQ(Render(0.5), 0) << "nothing to start";
}

}  // namespace
}  // namespace korv::test
