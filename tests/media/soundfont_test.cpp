// The choice of the General MIDI soundfont: each known one is tried in turn
// until FluidSynth loads one, and standard error says which.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "media/midi_synth.h"
#include "support/temp_folder.h"

namespace korv::test {
namespace {

// The first known soundfont that is there: the one the game would use.
std::string InstalledSoundFont() {
    // Returns the first readable path in KnownSoundFonts order, or an empty string when none is
    // readable; readable does not mean it loads.
    for (const std::string& f : KnownSoundFonts())
        if (access(f.c_str(), R_OK) == 0) return f;
    return "";
}

// The candidates are tried in order: missing, damaged, empty, installed. Each one that exists but
// fails to load is reported, a missing one is passed over silently, and the installed one is
// chosen.
TEST(SoundFont, EachIsTriedInTurnUntilOneLoads) {
    const std::string installed = InstalledSoundFont();
    ASSERT_FALSE(installed.empty()) << "no soundfont (install fluid-soundfont-gm)";
    const TempFolder folder("soundfont");
    const std::string damaged = (folder.path() / "damaged.sf2").string();
    const std::string empty = (folder.path() / "empty.sf2").string();
    const std::string missing = (folder.path() / "missing.sf2").string();
    WriteBytes(damaged, std::string("RIFF\x40\0\0\0sfbkLIST", 16) + std::string(64, '\x5A'));
    WriteBytes(empty, "");

    GmSynth synth({missing, damaged, empty, installed});
    // Capture wraps only the Ready call, so the messages checked below are the ones written while
    // it runs.
    testing::internal::CaptureStderr();
    const bool ready = synth.Ready();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ready) << said;
    EXPECT_EQ(synth.soundFontPath(), installed);
    EXPECT_NE(said.find("korvanthe: cannot load the soundfont " + damaged + "\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("korvanthe: cannot load the soundfont " + empty + "\n"), std::string::npos)
        << said;
    EXPECT_NE(said.find("korvanthe: MIDI music through the soundfont " + installed + "\n"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find(missing), std::string::npos) << "a soundfont that is not there is no news";
}

// With its only candidate failing to load, the synth is not ready, reports the failure and
// silence, and has no synth object.
TEST(SoundFont, NoneThatLoadsLeavesTheMusicSilentAndSaysSo) {
    const TempFolder folder("soundfont");
    const std::string damaged = (folder.path() / "damaged.sf2").string();
    WriteBytes(damaged, "not a soundfont");
    GmSynth synth({damaged});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(synth.Ready());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot load the soundfont " + damaged), std::string::npos) << said;
    EXPECT_NE(said.find("MIDI music stays silent"), std::string::npos) << said;
    EXPECT_EQ(synth.synth(), nullptr);
}

}  // namespace
}  // namespace korv::test
