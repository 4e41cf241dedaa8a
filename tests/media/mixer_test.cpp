// The three audio paths on the real mixer, with SDL's dummy driver standing
// in for a sound card: what each plays, and that stopping one leaves the
// others playing.
#include <SDL.h>
#include <gtest/gtest.h>

#include "media/audio_device.h"
#include "media/effect_player.h"
#include "media/midi_player.h"
#include "media/midi_synth.h"
#include "media/music.h"
#include "media/vbmp3.h"
#include "support/build_paths.h"
#include "support/mix_listener.h"
#include "support/test_platform.h"

namespace korv::test {
namespace {

// Half a second: long enough to pass any rest in a tune.
constexpr int64_t kWhile = kAudioRate / 2;

// Each test gets a fresh headless platform with a shown window and a listener counting what the
// mixer puts out. The MP3 player is initialised for every test so PlayMp3 can open files at once.
class Mixer : public testing::Test {
  protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GmSynth::Shared().Ready()) << "no soundfont"; }

    Mixer() {
        HeadlessOptions o;
        o.appDir = "/game";
        p = std::make_unique<TestPlatform>(o, log);
        p->ShowWindow(320, 320);
        listener = std::make_unique<MixListener>();
        vbmp3_init(*p);
    }
    // The explicit resets release the listener before the platform, and both go while log, which
    // the platform writes to, is still alive.
    ~Mixer() override {
        listener.reset();
        p.reset();
    }

    // vbmp3_open returns 0 on failure and leaves the reason in vbmp3_getLastErrorNo. The volume is
    // set only after play has started.
    void PlayMp3(const std::string& file) {
        Mp3Info info;
        ASSERT_NE(vbmp3_open(*p, TestData("mp3/" + file).string(), info), 0)
            << "error " << vbmp3_getLastErrorNo(*p);
        vbmp3_play(*p);
        vbmp3_setVolume(*p, 100, 100);
    }
    void PlayMid(const std::string& file) { PlayMidi(*p, TestData("midi/" + file).string()); }

    // Declared before p, which is handed a reference to it, so it is built first and destroyed
    // last.
    std::ostringstream log;
    std::unique_ptr<TestPlatform> p;
    std::unique_ptr<MixListener> listener;
};

TEST_F(Mixer, OpensWithADevice) {
    ASSERT_TRUE(p->audible()) << "SDL's dummy driver gives every test a device";
    ASSERT_TRUE(listener->WaitFrames(kAudioBufferFrames * 4));
    EXPECT_EQ(listener->loudFrames(), 0) << "silence until something plays";
}

TEST_F(Mixer, StoppingTheMidiMusicLeavesTheMp3Playing) {
    PlayMid("music21-test07.mid");
    PlayMp3("l3-nonstandard-sin1k0db_lame_vbrtag.mp3");
    ASSERT_TRUE(p->Midi().playing());
    ASSERT_TRUE(p->Mp3().playing());
    ASSERT_TRUE(listener->WaitLoud());

    // An empty file name stops the MIDI music and leaves the MP3 alone.
    PlayMidi(*p, "");  // what a completed chart does
    EXPECT_FALSE(p->Midi().playing());
    EXPECT_TRUE(p->Mp3().playing());
    EXPECT_TRUE(listener->LoudOver(kWhile)) << "the MP3 plays on";

    vbmp3_stop(*p);
    EXPECT_TRUE(listener->QuietOver(kWhile)) << "and the MIDI music had really stopped";
}

TEST_F(Mixer, StoppingTheMp3LeavesTheMidiMusicPlaying) {
    PlayMp3("l3-nonstandard-sin1k0db_lame_vbrtag.mp3");
    PlayMid("music21-test07.mid");
    ASSERT_TRUE(listener->WaitLoud());

    vbmp3_stop(*p);
    EXPECT_FALSE(p->Mp3().playing());
    EXPECT_TRUE(p->Midi().playing());
    EXPECT_TRUE(listener->LoudOver(kWhile)) << "the MIDI music plays on";

    PlayMidi(*p, "");
    EXPECT_TRUE(listener->QuietOver(kWhile)) << "and the MP3 had really stopped";
}

TEST_F(Mixer, EffectsPlayOnThroughBothKindsOfMusicStopping) {
    PlayMp3("l3-he_32khz.mp3");
    PlayMid("music21-test06.mid");
    // Mode 0 loops and mode 1 plays once. Once both kinds of music are stopped below, the loop is
    // the only thing left making sound.
    p->PlayWav(TestData("wav/sdl2-sample.wav").string(), 0);  // looping
    PlayMidi(*p, "");
    vbmp3_stop(*p);
    EXPECT_TRUE(p->Effects().playing());
    EXPECT_TRUE(listener->LoudOver(kWhile));
    p->PlayWav(TestData("wav/pcmwaveformat-8bit-44100Hz-mono.wav").string(), 1);  // cuts the loop
    // The replacing sound is four samples long, so quiet follows well within the half second.
    EXPECT_TRUE(listener->QuietOver(kWhile));
    EXPECT_FALSE(p->Effects().playing());
}

TEST_F(Mixer, EveryValidMidiFileSounds) {
    for (const char* file : {"music21-test06.mid", "music21-test07.mid", "music21-test10.mid",
                             "music21-k525short.mid", "test-running-status-metaevent.mid"}) {
        SCOPED_TRACE(file);
        // Reset for each file so that WaitLoud waits for this file's sound, not for loud frames
        // counted during the previous file.
        listener->Reset();
        PlayMid(file);
        EXPECT_TRUE(listener->WaitLoud());
        // Each file is stopped before the next one is played.
        PlayMidi(*p, "");
    }
}

TEST_F(Mixer, DamagedMidiFilesPlayNothing) {
    for (const char* file : {"MIDIBadHeaderChunk.mid", "test-corrupt-file-missing-byte.mid"}) {
        SCOPED_TRACE(file);
        PlayMid(file);
        // A file that fails to parse leaves nothing open, so nothing plays and a quarter of kWhile
        // passes silent.
        EXPECT_FALSE(p->Midi().open());
        EXPECT_TRUE(listener->QuietOver(kWhile / 4));
    }
}

TEST_F(Mixer, StopSilencesAtOnceAndPlayGoesOn) {
    PlayMid("music21-test07.mid");
    ASSERT_TRUE(listener->WaitLoud());
    p->MciSendString("stop midifile");
    EXPECT_FALSE(p->Midi().playing());
    EXPECT_TRUE(listener->QuietOver(kWhile)) << "no note rings on";
    p->MciSendString("play midifile");
    EXPECT_TRUE(p->Midi().playing());
    EXPECT_TRUE(listener->LoudOver(kWhile));
}

// A four-second scale, which ends some three seconds after its last note once
// the note and the reverberation have died away, stopped three seconds in and
// started again: from the start it still plays five and a half seconds later;
// going on, it has ended by then.
TEST_F(Mixer, PlayFromZeroStartsAgainAndPlainPlayGoesOn) {
    const struct {
        const char* command;
        bool playingAfter;
    } cases[] = {
        {"play midifile from 0", true},
        {"play midifile", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        PlayMid("test-running-status-metaevent.mid");
        // Worked through: the song is stopped three seconds in and waited on for 5.5 s. Played
        // from 0, it is 5.5 s in, short of its end near seven seconds (four of notes, about three
        // of dying away), so it still plays. Going on from three seconds, it reaches 8.5 s and has
        // ended.
        ASSERT_TRUE(listener->WaitFrames(3 * kAudioRate));
        p->MciSendString("stop midifile");
        ASSERT_TRUE(listener->QuietOver(kWhile));
        p->MciSendString(c.command);
        ASSERT_TRUE(listener->WaitFrames(kAudioRate * 11 / 2));
        EXPECT_EQ(p->Midi().playing(), c.playingAfter);
        // Closes the file so the next case opens it afresh.
        PlayMidi(*p, "");
    }
}

TEST_F(Mixer, ASongEndsByItselfAfterItsLastNoteHasDied) {
    PlayMid("test-running-status-metaevent.mid");  // four seconds
    ASSERT_TRUE(listener->WaitFrames(3 * kAudioRate));
    EXPECT_TRUE(p->Midi().playing());
    // Generous: the last notes and the reverberation take a while to die.
    for (int i = 0; i < 40 && p->Midi().playing(); ++i) listener->WaitFrames(kAudioRate / 4);
    EXPECT_FALSE(p->Midi().playing());
    EXPECT_TRUE(p->Midi().open()) << "ended, not closed";
    EXPECT_TRUE(listener->QuietOver(kWhile));
}

TEST_F(Mixer, ASecondMidiFileReplacesTheFirst) {
    PlayMid("music21-test07.mid");
    ASSERT_TRUE(listener->WaitLoud());
    PlayMid("test-running-status-metaevent.mid");
    EXPECT_TRUE(p->Midi().playing());
    // openFile names the second path, so the first file was let go.
    EXPECT_EQ(p->Mci().openFile(), TestData("midi/test-running-status-metaevent.mid").string());
}

TEST_F(Mixer, EveryValidMp3FileDecodesToSound) {
    for (const char* file : {"l3-nonstandard-sin1k0db_lame_vbrtag.mp3", "l3-he_32khz.mp3",
                             "M2L3_bitrate_22_all.mp3"}) {
        SCOPED_TRACE(file);
        listener->Reset();
        PlayMp3(file);
        EXPECT_TRUE(listener->WaitLoud());
        vbmp3_stop(*p);
    }
}

TEST_F(Mixer, ATruncatedMp3PlaysWhatItHoldsOrFailsWithANumber) {
    Mp3Info info;
    // vbmp3_open returns 0 when it fails. With this one-frame file, either the decoder refuses it
    // with kMp3DecoderRefused, or the file opens and plays.
    if (vbmp3_open(*p, TestData("mp3/l3-compl-cut.mp3").string(), info) == 0) {
        EXPECT_EQ(vbmp3_getLastErrorNo(*p), kMp3DecoderRefused);
        EXPECT_FALSE(p->Mp3().playing());
    } else {
        vbmp3_play(*p);
        // The single frame lasts about 24 ms, so a tenth of a second is long enough for it to end.
        ASSERT_TRUE(listener->WaitFrames(kAudioRate / 10));
        EXPECT_FALSE(p->Mp3().playing()) << "a single frame is over at once";
    }
}

TEST_F(Mixer, AnMp3OpenReplacesThePreviousOne) {
    PlayMp3("l3-nonstandard-sin1k0db_lame_vbrtag.mp3");
    ASSERT_TRUE(listener->WaitLoud());
    Mp3Info info;
    ASSERT_NE(vbmp3_open(*p, TestData("mp3/l3-he_32khz.mp3").string(), info), 0);
    // Opening a second file stops the first, even though the new one has not been played yet.
    EXPECT_FALSE(p->Mp3().playing()) << "opened, not yet played";
    EXPECT_TRUE(listener->QuietOver(kWhile / 4));
    vbmp3_free(*p);
    // After vbmp3_free, the same file that opened a moment ago no longer opens.
    EXPECT_EQ(vbmp3_open(*p, TestData("mp3/l3-he_32khz.mp3").string(), info), 0) << "freed";
}

TEST_F(Mixer, TheWaveFilesPlay) {
    // Microsoft ADPCM, 11 seconds; and plain 8-bit PCM, four samples long.
    for (const char* file : {"sdl2-sample.wav", "pcmwaveformat-8bit-44100Hz-mono.wav"}) {
        SCOPED_TRACE(file);
        listener->Reset();
        p->PlayWav(TestData(std::string("wav/") + file).string(), 1);
        EXPECT_TRUE(listener->WaitLoud());
    }
    // Mode -1 returns only when the sound is over.
    listener->Reset();
    // Mode -1 blocks until the sound ends, so playing() is already false on return while the
    // listener has already counted loud frames.
    p->PlayWav(TestData("wav/pcmwaveformat-8bit-44100Hz-mono.wav").string(), -1);
    EXPECT_FALSE(p->Effects().playing());
    EXPECT_GT(listener->loudFrames(), 0);
}

// Without a sound card the game plays on in silence, and every call answers
// as it would with one.
TEST(NoAudioDevice, EveryCallSucceedsSilently) {
    // Overriding the hint with a driver name SDL does not have makes the platform's audio device
    // fail to open.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
    std::ostringstream log;
    {
        HeadlessOptions o;
        o.appDir = "/game";
        TestPlatform p(o, log);
        p.ShowWindow(320, 320);
        EXPECT_FALSE(p.audible());
        p.PlayWav(TestData("wav/sdl2-sample.wav").string(), 1);
        p.PlayWav(TestData("wav/sdl2-sample.wav").string(), -1);
        EXPECT_FALSE(p.Effects().playing());
        PlayMidi(p, TestData("midi/music21-test06.mid").string());
        // The MCI file is still opened under its alias, but nothing plays.
        EXPECT_EQ(p.Mci().openName(), "midifile") << "the file is open, and silent";
        EXPECT_FALSE(p.Midi().playing());
        PlayMidi(p, "");
        Mp3Info info;
        vbmp3_init(p);
        // Open still succeeds without a device, while play never makes the player report playing.
        EXPECT_NE(vbmp3_open(p, TestData("mp3/l3-he_32khz.mp3").string(), info), 0);
        vbmp3_play(p);
        vbmp3_setVolume(p, 100, 100);
        EXPECT_FALSE(p.Mp3().playing());
        vbmp3_stop(p);
        // Failures that do not depend on a device are still reported, with the usual error number.
        EXPECT_EQ(vbmp3_open(p, TestData("mp3/none.mp3").string(), info), 0)
            << "a missing file is still missing";
        EXPECT_EQ(vbmp3_getLastErrorNo(p), kMp3FileNotFound);
        vbmp3_free(p);
    }
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}

}  // namespace
}  // namespace korv::test
