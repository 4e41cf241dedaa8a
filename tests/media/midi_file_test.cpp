// Reading Standard MIDI Files: real files made by others, and small files
// built here to hit one rule each.
#include "platform/midi_file.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "media_support.h"

namespace korv::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Be(uint32_t v, int n) {
    Bytes b;
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Cut(Bytes b, size_t n) {
    b.resize(b.size() - n);
    return b;
}

Bytes Chunk(const char* id, const Bytes& body) {
    return Cat({Bytes(id, id + 4), Be(static_cast<uint32_t>(body.size()), 4), body});
}

Bytes Header(int format, int tracks, int division) {
    return Chunk("MThd", Cat({Be(format, 2), Be(tracks, 2), Be(division, 2)}));
}

Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};

// One track at 480 ticks a quarter note.
Bytes Song(const Bytes& events) { return Cat({Header(0, 1, 480), Track(events)}); }

TEST(MidiFile, RealFilesReadWithTheirNotesAndLength) {
    // Note counts and lengths as python-mido reports them for these files.
    const struct {
        const char* file;
        int notes;
        double seconds;
    } cases[] = {
        {"music21-test06.mid", 120, 32.0},
        {"music21-test07.mid", 318, 58.9},
        {"music21-test10.mid", 16, 10.1},               // four tempo changes
        {"music21-k525short.mid", 211, 16.4},           // format 1, six tracks
        {"test-running-status-metaevent.mid", 8, 4.0},  // running status across a meta event
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MidiSong song;
        std::string why;
        ASSERT_TRUE(LoadMidiSong(TestData(std::string("midi/") + c.file), song, why)) << why;
        EXPECT_EQ(song.noteCount, c.notes);
        EXPECT_NEAR(song.lengthUs / 1e6, c.seconds, 0.06);
        for (size_t i = 1; i < song.events.size(); ++i)
            ASSERT_LE(song.events[i - 1].atUs, song.events[i].atUs) << "event " << i;
    }
}

TEST(MidiFile, DamagedFilesAreRefusedWithAReason) {
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"midi/MIDIBadHeaderChunk.mid", "MThd"},                      // "MT0d"
        {"midi/test-corrupt-file-missing-byte.mid", "past the end"},  // track runs one byte past
        {"jpeg/testorig.jpg", "MThd"},
        {"jpeg/empty.jpg", "MThd"},
        {"midi/no-such-file.mid", "cannot open"},
        {"midi", "cannot read"},  // a folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        MidiSong song;
        std::string why;
        EXPECT_FALSE(LoadMidiSong(TestData(c.file), song, why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_TRUE(song.events.empty());
    }
}

TEST(MidiFile, BrokenStructureIsRefused) {
    const Bytes noteOn = {0x00, 0x90, 0x3C, 0x64};
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"nothing at all", {}},
        {"a header cut short", Cut(Header(0, 1, 480), 1)},
        {"a header length of 5",
         Cat({Chunk("MThd", Cat({Be(0, 2), Be(1, 2), Be(96, 1)})), Track(kEnd)})},
        {"format 3", Cat({Header(3, 1, 480), Track(kEnd)})},
        {"no tracks", Header(0, 0, 480)},
        {"a division of 0", Cat({Header(0, 1, 0), Track(kEnd)})},
        {"an unknown SMPTE rate", Cat({Header(0, 1, 0xE928), Track(kEnd)})},  // -23 frames a second
        {"fewer tracks than declared", Cat({Header(1, 2, 480), Track(kEnd)})},
        {"a track longer than the file",
         Cat({Header(0, 1, 480), Bytes{'M', 'T', 'r', 'k'}, Be(100, 4), kEnd})},
        {"a five-byte delta time",
         Song(Cat({{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 0x3C, 0x64}, kEnd}))},
        {"a data byte before any status", Song(Cat({{0x00, 0x3C, 0x64}, kEnd}))},
        {"a note cut off by the track's end", Song({0x00, 0x90, 0x3C})},
        {"a delta time cut off by the track's end", Song(Cat({noteOn, {0x81}}))},
        {"a meta event longer than its track", Song({0x00, 0xFF, 0x01, 0x10, 'a', 'b'})},
        {"a system exclusive longer than its track", Song({0x00, 0xF0, 0x05, 0x7E, 0xF7})},
        {"an undefined status byte", Song(Cat({{0x00, 0xF4}, kEnd}))},
        {"a data byte with its high bit set", Song(Cat({{0x00, 0x90, 0x3C, 0xE4}, kEnd}))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MidiSong song;
        std::string why;
        EXPECT_FALSE(ReadMidiSong(c.bytes, song, why));
        EXPECT_FALSE(why.empty());
    }
}

using Events = std::vector<std::pair<int64_t, int>>;

// The time of each event, in milliseconds, with its status.
Events Timeline(const Bytes& bytes) {
    MidiSong song;
    std::string why;
    EXPECT_TRUE(ReadMidiSong(bytes, song, why)) << why;
    Events out;
    for (const MidiEvent& e : song.events) out.emplace_back(e.atUs / 1000, e.status);
    return out;
}

TEST(MidiFile, TimeFollowsDivisionAndTempo) {
    // 480 ticks a quarter at the default 120 beats a minute: 480 ticks = 500 ms.
    EXPECT_EQ(Timeline(Song(Cat({{0x83, 0x60, 0x90, 0x3C, 0x64}, kEnd}))), (Events{{500, 0x90}}));
    // A tempo of one second a quarter from tick 480 on: tick 960 is at 1.5 s.
    EXPECT_EQ(Timeline(Song(Cat({{0x83, 0x60, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                 {0x83, 0x60, 0x90, 0x3C, 0x64},
                                 kEnd}))),
              (Events{{1500, 0x90}}));
    // SMPTE time, 25 frames of 40 ticks: a tick is a millisecond, and tempo
    // events change nothing.
    EXPECT_EQ(
        Timeline(Cat({Header(0, 1, 0xE728), Track(Cat({{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40},
                                                       {0x83, 0x74, 0x90, 0x3C, 0x64},
                                                       kEnd}))})),
        (Events{{500, 0x90}}));
}

TEST(MidiFile, TracksMergeInTimeAndKeepTheirOrderAtEqualTimes) {
    const Bytes first = Track(Cat({{0x00, 0xC0, 0x05}, {0x83, 0x60, 0x90, 0x3C, 0x64}, kEnd}));
    const Bytes second = Track(Cat({{0x00, 0xC1, 0x06}, {0x81, 0x70, 0x91, 0x40, 0x64}, kEnd}));
    EXPECT_EQ(Timeline(Cat({Header(1, 2, 480), first, second})),
              (Events{{0, 0xC0}, {0, 0xC1}, {250, 0x91}, {500, 0x90}}));
}

TEST(MidiFile, ToleratedLiberties) {
    // Running status survives a meta event (the second note has no status).
    EXPECT_EQ(
        Timeline(Song(
            Cat({{0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x01, 'x', 0x00, 0x3E, 0x64}, kEnd}))),
        (Events{{0, 0x90}, {0, 0x90}}));
    // No end-of-track event: the track ends with its chunk.
    EXPECT_EQ(Timeline(Song({0x00, 0x90, 0x3C, 0x64})), (Events{{0, 0x90}}));
    // Chunks of unknown kinds are skipped, and so is anything after the tracks.
    EXPECT_EQ(Timeline(Cat({Header(0, 1, 480),
                            Chunk("XFIH", {1, 2, 3}),
                            Track(Cat({{0x00, 0x90, 0x3C, 0x64}, kEnd})),
                            {0xDE, 0xAD}})),
              (Events{{0, 0x90}}));
}

TEST(MidiFile, SystemExclusiveKeepsItsBodyAndNotesAreCounted) {
    MidiSong song;
    std::string why;
    ASSERT_TRUE(ReadMidiSong(Song(Cat({{0x00, 0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
                                       {0x00, 0x90, 0x3C, 0x64, 0x00, 0x3C, 0x00},
                                       kEnd})),
                             song, why))
        << why;
    ASSERT_EQ(song.events.size(), 3u);
    const MidiEvent& sysex = song.events[0];
    EXPECT_EQ(sysex.status, 0xF0);
    EXPECT_EQ(Bytes(song.sysex.begin() + sysex.sysexOffset,
                    song.sysex.begin() + sysex.sysexOffset + sysex.sysexLength),
              (Bytes{0x7E, 0x7F, 0x09, 0x01}));
    EXPECT_EQ(song.noteCount, 1) << "a note-on of velocity 0 ends a note";
}

}  // namespace
}  // namespace korv::test
