// The MP3 library's open call and its error numbers, without a sound device:
// a file fails or opens exactly as it would with one, except for what only
// the decoder can tell (see mixer_test.cpp).
#include "media/vbmp3.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "files/file_io.h"
#include "media/audio_device.h"
#include "support/build_paths.h"
#include "support/temp_folder.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// The device is never opened. Each library call reaches the lambda and is recorded as its name,
// plus a space and its arguments when there are any. mp3 is declared after silent and calls, so
// both exist when it is built.
struct Library {
    AudioDevice silent;  // never opened
    std::vector<std::string> calls;
    Vbmp3 mp3{silent, [this](const std::string& call, const std::string& args) {
                  calls.push_back(args.empty() ? call : call + " " + args);
              }};
};

// A file the tests write, in a folder gone when the tests end.
fs::path Scratch(const std::string& name, const std::string& content) {
    // One static folder, made on first use, holds the scratch files of every test in this file;
    // each write truncates any earlier file of that name.
    static const TempFolder folder("mp3");
    const fs::path path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Every failure returns 0 and sets its own number. A folder counts as unreadable, not missing, and
// any content that is not MPEG audio, empty or text included, gives kMp3NotMpegAudio.
TEST(Vbmp3, OpenFailuresGiveZeroAndTheirNumber) {
    struct Case {
        std::string what;
        fs::path path;
        int errorNo;
    };
    std::vector<Case> cases = {
        {"a missing file", TestData("mp3/no-such-file.mp3"), kMp3FileNotFound},
        {"a missing folder", TestData("no-such-folder/x.mp3"), kMp3FileNotFound},
        {"a folder", TestData("mp3"), kMp3FileUnreadable},
        {"an empty file", TestData("jpeg/empty.jpg"), kMp3NotMpegAudio},
        {"a wave file", TestData("wav/sdl2-sample.wav"), kMp3NotMpegAudio},
        {"a MIDI file", TestData("midi/music21-test06.mid"), kMp3NotMpegAudio},
        {"a PNG picture", TestData("png/basn3p08.png"), kMp3NotMpegAudio},
        {"text named .mp3", Scratch("words.mp3", std::string(5000, 'x')), kMp3NotMpegAudio},
        {"a file above the size cap", Scratch("huge.mp3", ""), kMp3FileUnreadable},
    };
    // Sparse: the size without the disk space.
    fs::resize_file(cases.back().path, file_caps::kMp3 + 1);
    // Permissions do not hold back the superuser, who may run the tests.
    if (geteuid() != 0) {
        // chmod 0 removes all permissions, so the open fails for any user but the superuser.
        const fs::path locked = Scratch("locked.mp3", "ID3");
        chmod(locked.c_str(), 0);
        cases.push_back({"a file without read permission", locked, kMp3FileUnreadable});
    }
    // A fresh, initialised library for each case keeps errors from one case out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Library lib;
        lib.mp3.Init();
        Mp3Info info;
        EXPECT_EQ(lib.mp3.Open(c.path.string(), info), 0);
        EXPECT_EQ(lib.mp3.LastErrorNo(), c.errorNo);
        // Play after a failed open leaves playing() false.
        lib.mp3.Play();  // the game never does, but nothing must break if it did
        EXPECT_FALSE(lib.mp3.playing());
    }
}

// Open fills the record: the title is the bare file name, the format is compared only as a prefix
// through rfind at position 0, and the length must fall within 60 ms.
TEST(Vbmp3, ValidStreamsOpenAndFillTheRecord) {
    const struct {
        const char* file;
        const char* format;
        int lengthMs;
    } cases[] = {
        {"l3-nonstandard-sin1k0db_lame_vbrtag.mp3", "MPEG-1 Layer III, 44100 Hz, stereo, 128 kbps",
         8255},
        {"l3-he_32khz.mp3", "MPEG-1 Layer III, 32000 Hz, mono, ", 5364},
        {"M2L3_bitrate_22_all.mp3", "MPEG-2 Layer III, 22050 Hz, mono, ", 12408},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Library lib;
        lib.mp3.Init();
        Mp3Info info;
        // Filling the record with 0x55 first means every field checked here must have been written
        // by Open.
        std::memset(&info, 0x55, sizeof info);
        EXPECT_NE(lib.mp3.Open(TestData(std::string("mp3/") + c.file).string(), info), 0);
        EXPECT_EQ(lib.mp3.LastErrorNo(), kMp3NoError);
        EXPECT_STREQ(info.title, c.file);
        EXPECT_EQ(std::string(info.format).rfind(c.format, 0), 0u) << info.format;
        EXPECT_NEAR(info.lengthMs, c.lengthMs, 60);
    }
}

// The kMp3FileNotFound left by the failed open is replaced by kMp3NoError once a later open
// succeeds.
TEST(Vbmp3, ASuccessfulOpenClearsTheLastError) {
    Library lib;
    lib.mp3.Init();
    Mp3Info info;
    EXPECT_EQ(lib.mp3.Open(TestData("mp3/none.mp3").string(), info), 0);
    EXPECT_EQ(lib.mp3.LastErrorNo(), kMp3FileNotFound);
    EXPECT_NE(lib.mp3.Open(TestData("mp3/l3-he_32khz.mp3").string(), info), 0);
    EXPECT_EQ(lib.mp3.LastErrorNo(), kMp3NoError);
}

// Open fails with kMp3NotInitialised both before Init and after Free, even on a good file.
TEST(Vbmp3, OpenNeedsTheLibraryInitialised) {
    Library lib;
    Mp3Info info;
    const std::string good = TestData("mp3/l3-he_32khz.mp3").string();
    EXPECT_EQ(lib.mp3.Open(good, info), 0) << "before vbmp3_init";
    EXPECT_EQ(lib.mp3.LastErrorNo(), kMp3NotInitialised);
    lib.mp3.Init();
    EXPECT_NE(lib.mp3.Open(good, info), 0);
    lib.mp3.Free();
    EXPECT_EQ(lib.mp3.Open(good, info), 0) << "after vbmp3_free";
    EXPECT_EQ(lib.mp3.LastErrorNo(), kMp3NotInitialised);
}

// Calls are recorded whether or not they succeed: the open of a path that does not exist is still
// heard, with its argument, and getLastErrorNo is heard without one.
TEST(Vbmp3, EveryCallIsHeardWithItsArguments) {
    Library lib;
    Mp3Info info;
    lib.mp3.Init();
    lib.mp3.Open("/x/y.mp3", info);
    lib.mp3.LastErrorNo();
    lib.mp3.Play();
    lib.mp3.SetVolume(100, 100);
    lib.mp3.Stop();
    lib.mp3.Free();
    EXPECT_EQ(lib.calls, (std::vector<std::string>{
                             "vbmp3_init", "vbmp3_open /x/y.mp3", "vbmp3_getLastErrorNo",
                             "vbmp3_play", "vbmp3_setVolume 100 100", "vbmp3_stop", "vbmp3_free"}));
}

}  // namespace
}  // namespace korv::test
