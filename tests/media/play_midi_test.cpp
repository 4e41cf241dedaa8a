// PlayMidi and the MP3 routines as the game calls them, seen in the headless
// transcript, and where start-up and the close handler call them.
#include <gtest/gtest.h>

#include <fstream>

#include "app/main_flow.h"
#include "files/file_io.h"
#include "game/game.h"
#include "media/mci.h"
#include "media/midi_player.h"
#include "media/music.h"
#include "media/vbmp3.h"
#include "platform/errors.h"
#include "support/build_paths.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "support/transcript.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// A headless platform without a mixer, playing an app folder of its own.
struct Quiet {
    // Builds a platform with audio off, writing its transcript into log, and shows the window
    // before any test call runs; with the default app folder /game, the first case in the next
    // test sees a path under /game logged relative to it.
    explicit Quiet(const std::string& appDir = "/game") {
        HeadlessOptions o;
        o.appDir = appDir;
        o.audio = false;
        p = std::make_unique<TestPlatform>(o, log);
        p->ShowWindow(320, 320);
    }
    // Parses everything logged so far and keeps only the events whose verb matches, so it must be
    // called after the calls under test.
    std::vector<std::string> Lines(const std::string& verb) const {
        return Transcript(log.str()).Events(verb);
    }
    // The platform is handed this stream; log is declared before p, so p is destroyed first.
    std::ostringstream log;
    std::unique_ptr<TestPlatform> p;
};

using Lines = std::vector<std::string>;

// Each case gets a fresh platform, so transcripts never mix; a name under the app folder is sent
// relative to it, a name elsewhere is sent as given, and an empty name sends only stop and close.
// The stop command ends in a space, and the expected lines keep it.
TEST(PlayMidi, SendsTheFourCommandsForANameAndTwoForNone) {
    const struct {
        const char* name;
        Lines commands;
    } cases[] = {
        {"/game/data/song one.mid",
         {"mci stop midifile ", "mci close midifile",
          "mci open \"data/song one.mid\" type sequencer alias midifile",
          "mci play midifile from 0"}},
        {"/elsewhere/x.MID",
         {"mci stop midifile ", "mci close midifile",
          "mci open \"/elsewhere/x.MID\" type sequencer alias midifile",
          "mci play midifile from 0"}},
        {"", {"mci stop midifile ", "mci close midifile"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet q;
        PlayMidi(*q.p, c.name);
        EXPECT_EQ(q.Lines("mci"), c.commands);
    }
}

// With nothing open, an empty name leaves the command layer without an open alias and the MIDI
// player closed.
TEST(PlayMidi, TheEmptyTextWithNothingOpenChangesNothing) {
    Quiet q;
    PlayMidi(*q.p, "");
    EXPECT_EQ(q.p->Mci().openName(), "");
    EXPECT_FALSE(q.p->Midi().open());
}

// The transcript holds four commands for each named file and two for the empty name: 4 + 4 + 2 =
// 10. So the second file's stop, close and open fall at indexes 4, 5 and 6.
TEST(PlayMidi, ASecondFileStopsAndClosesTheFirst) {
    Quiet q;
    const std::string first = TestData("midi/music21-test06.mid").string();
    const std::string second = TestData("midi/music21-test10.mid").string();
    PlayMidi(*q.p, first);
    EXPECT_EQ(q.p->Mci().openFile(), first);
    EXPECT_TRUE(q.p->Midi().open());
    PlayMidi(*q.p, second);
    EXPECT_EQ(q.p->Mci().openFile(), second);
    PlayMidi(*q.p, "");
    EXPECT_EQ(q.p->Mci().openName(), "");
    EXPECT_FALSE(q.p->Midi().open());
    const Lines lines = q.Lines("mci");
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[4], "mci stop midifile ");
    EXPECT_EQ(lines[5], "mci close midifile");
    EXPECT_EQ(lines[6], "mci open \"" + second + "\" type sequencer alias midifile");
}

// A missing file, a damaged file, a picture and a folder all fail to open, yet each still sends
// all four commands; only the open alias stays empty.
TEST(PlayMidi, DamagedOrMissingFilesOpenNothing) {
    for (const char* file :
         {"midi/MIDIBadHeaderChunk.mid", "midi/test-corrupt-file-missing-byte.mid",
          "midi/no-such-file.mid", "png/basn0g01.png", "midi"}) {
        SCOPED_TRACE(file);
        Quiet q;
        PlayMidi(*q.p, TestData(file).string());
        EXPECT_EQ(q.p->Mci().openName(), "");
        EXPECT_EQ(q.Lines("mci").size(), 4u) << "all four commands go out all the same";
    }
}

using Bytes = std::vector<uint8_t>;

// Joins the parts in the order given.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Lays out a four-character id, then the length as a 32-bit big-endian number, then the body. The
// length is passed separately so a chunk can claim more bytes than it carries: a 4-byte body with
// length 5 gets the length bytes 00 00 00 05. The id must have at least four characters.
Bytes Chunk(const char* id, const Bytes& body, size_t length) {
    const auto n = static_cast<uint32_t>(length);
    return Cat({Bytes(id, id + 4),
                {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)},
                body});
}
Bytes Chunk(const char* id, const Bytes& body) {
    return Chunk(id, body, body.size());
}

// Drops the last n bytes; n must not exceed the size.
Bytes Cut(Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

// The fourth byte of the header body is the track count, so only counts below 256 fit.
Bytes Header(int tracks) {
    return Chunk("MThd", {0, 1, 0, uint8_t(tracks), 0x01, 0xE0});
}

// Each case is written to a file and handed to PlayMidi; a layout opens only when the header and
// the declared tracks are all present and whole. Other chunks before the tracks and loose bytes
// after them still open.
TEST(PlayMidi, OnlyFilesLaidOutInChunksOpen) {
    const Bytes track = Chunk("MTrk", {0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x3C, 0x00,  //
                                       0x00, 0xFF, 0x2F, 0x00});
    const struct {
        const char* what;
        Bytes bytes;
        bool opens;
    } cases[] = {
        {"one track", Cat({Header(1), track}), true},
        {"two tracks", Cat({Header(2), track, track}), true},
        {"a chunk of another kind first", Cat({Header(1), Chunk("XFIH", {1, 2, 3}), track}), true},
        {"bytes after the tracks", Cat({Header(1), track, {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5}}),
         true},
        {"nothing at all", {}, false},
        {"a header cut short", Cut(Header(1), 1), false},
        {"a header length of 5", Cat({Chunk("MThd", {0, 0, 0, 1, 0x60}), track}), false},
        {"no tracks declared", Cat({Header(0), track}), false},
        {"fewer tracks than declared", Cat({Header(2), track}), false},
        {"a track longer than the file",
         Cat({Header(1), Chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00}, 5)}), false},
    };
    // One file is reused, truncated and rewritten for every case.
    const TempFolder folder("midi");
    const fs::path file = folder.path() / "chunks.mid";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()),
                      static_cast<std::streamsize>(c.bytes.size()));
        }
        Quiet q;
        PlayMidi(*q.p, file.string());
        EXPECT_EQ(q.p->Midi().open(), c.opens);
        // On success the open alias is midifile; on failure it stays empty.
        EXPECT_EQ(q.p->Mci().openName(), c.opens ? "midifile" : "");
    }
}

// A file exactly at file_caps::kMidi bytes opens, and one byte more does not; resize_file pads the
// song with zeros up to the size.
TEST(PlayMidi, AFileAboveTheSizeCapOpensNothing) {
    const Bytes song = Cat({Header(1), Chunk("MTrk", {0x00, 0xFF, 0x2F, 0x00})});
    const TempFolder folder("midi");
    const fs::path file = folder.path() / "long.mid";
    // Zeros after the track, sparse on the disk: harmless bytes, only many.
    for (const auto& [size, opens] :
         {std::pair{file_caps::kMidi, true}, {file_caps::kMidi + 1, false}}) {
        SCOPED_TRACE(size);
        // The temporary stream is destroyed at the end of this statement, so the file is closed
        // before it is resized.
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(song.data()),
                   static_cast<std::streamsize>(song.size()));
        fs::resize_file(file, size);
        Quiet q;
        PlayMidi(*q.p, file.string());
        EXPECT_EQ(q.p->Midi().open(), opens);
    }
}

// Known, unknown, empty and unmatched commands all answer zero.
TEST(PlayMidi, TheCommandLayerAlwaysAnswersZero) {
    Quiet q;
    for (const char* command : {"open \"/none.mid\" type sequencer alias midifile", "play nothing",
                                "bogus", "", "close midifile"})
        EXPECT_EQ(q.p->MciSendString(command), 0) << command;
}

// The missing file fails with 0 and kMp3FileNotFound; its path under /game is logged relative,
// while the test data path outside the app folder is logged whole.
TEST(Vbmp3Transcript, EachRoutineIsOneLine) {
    Quiet q;
    Mp3Info info;
    vbmp3_init(*q.p);
    EXPECT_EQ(vbmp3_open(*q.p, "/game/data/missing.mp3", info), 0);
    EXPECT_EQ(vbmp3_getLastErrorNo(*q.p), kMp3FileNotFound);
    EXPECT_NE(vbmp3_open(*q.p, TestData("mp3/l3-he_32khz.mp3").string(), info), 0)
        << "no sound device, and a good file opens all the same";
    vbmp3_play(*q.p);
    vbmp3_setVolume(*q.p, 100, 100);
    vbmp3_stop(*q.p);
    vbmp3_free(*q.p);
    EXPECT_EQ(
        q.Lines("mp3"),
        (Lines{"mp3 vbmp3_init", "mp3 vbmp3_open data/missing.mp3", "mp3 vbmp3_getLastErrorNo",
               "mp3 vbmp3_open " + TestData("mp3/l3-he_32khz.mp3").string(), "mp3 vbmp3_play",
               "mp3 vbmp3_setVolume 100 100", "mp3 vbmp3_stop", "mp3 vbmp3_free"}));
}

// The script closes the window at time 1000; Main leaves by throwing GameExit. The inner scope
// destroys the platform and game before the log is read.
TEST(StartupAndShutdown, TheMp3LibraryLivesFromStartUpToTheCloseHandler) {
    const TempFolder folder("startup");
    const fs::path& app = folder.path();
    fs::create_directories(app / "data");
    HeadlessOptions o;
    o.appDir = app.string();
    o.audio = false;
    o.script = {{1000, ScriptEvent::Kind::Close, 0}};
    std::ostringstream log;
    {
        TestPlatform p(o, log);
        Game g(p);
        EXPECT_THROW(Main(g), GameExit);
    }
    const std::string t = log.str();
    // Each search includes the time prefix and, where given, the newline, so a longer line that
    // starts the same way does not match.
    const size_t init = t.find("0 mp3 vbmp3_init\n");
    const size_t splash = t.find("0 print 5 5 12");
    const size_t stop = t.find("1000 mci stop midifile \n");
    const size_t close = t.find("1000 mci close midifile\n");
    const size_t free = t.find("1000 mp3 vbmp3_free\n");
    ASSERT_NE(init, std::string::npos) << t;
    ASSERT_NE(free, std::string::npos) << t;
    EXPECT_LT(init, splash) << "the library is ready before the splash";
    EXPECT_LT(stop, close);
    EXPECT_LT(close, free);
    // Start-up and close produce just these two MP3 events, and nothing else in between.
    EXPECT_EQ(Transcript(t).Events("mp3"), (Lines{"mp3 vbmp3_init", "mp3 vbmp3_free"}));
}

}  // namespace
}  // namespace korv::test
