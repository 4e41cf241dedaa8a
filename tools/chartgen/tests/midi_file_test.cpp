// The MIDI file reader and writer: running status, meta and system exclusive
// events, files made by others, damaged files, and times through a tempo map.
#include "chartgen/midi_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/build_paths.h"
#include "support/temp_folder.h"

namespace korv::chartgen {
namespace {

namespace fs = std::filesystem;

// Compares tick, status, meta type and data in order. endTick is not compared here, so callers
// check it separately.
bool SameEvents(const MidiTrack& a, const MidiTrack& b) {
    if (a.events.size() != b.events.size()) return false;
    for (size_t i = 0; i < a.events.size(); ++i) {
        const MidiEvent &x = a.events[i], &y = b.events[i];
        if (x.tick != y.tick || x.status != y.status || x.metaType != y.metaType ||
            x.data != y.data)
            return false;
    }
    return true;
}

// Builds a bare event from a status byte and its data. The sysex event below is built the same
// way.
MidiEvent Channel(int64_t tick, uint8_t status, std::vector<uint8_t> data) {
    MidiEvent e;
    e.tick = tick;
    e.status = status;
    e.data = std::move(data);
    return e;
}

TEST(MidiFile, WritesRunningStatusAndReadsBackEveryKindOfEvent) {
    MidiFile file;
    file.format = 1;
    file.division = 96;
    file.tracks.resize(2);
    // 500000 µs per quarter is 120 BPM. 461538 is 60,000,000 / 130 truncated, the tempo of 130
    // BPM.
    file.tracks[0].events = {TempoEvent(0, 500000), MarkerEvent(0, "BPM 120"),
                             TempoEvent(384, 461538)};
    file.tracks[0].endTick = 384;
    MidiEvent sysex = Channel(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    file.tracks[1].events = {sysex,
                             Channel(0, 0xC0, {40}),
                             Channel(0, 0x90, {60, 100}),
                             Channel(24, 0x90, {60, 0}),  // running status from here
                             Channel(24, 0x90, {64, 90}),
                             Channel(48, 0x80, {64, 0}),
                             Channel(48, 0xD0, {20})};
    // The last event is at tick 48, so this checks that an end of track later than the last event
    // survives the round trip.
    file.tracks[1].endTick = 1000;  // a track may end after its last event

    const std::string bytes = SerializeMidi(file);
    const MidiFile back = ParseMidi(bytes);
    EXPECT_EQ(back.format, 1);
    EXPECT_EQ(back.division, 96);
    ASSERT_EQ(back.tracks.size(), 2u);
    for (size_t t = 0; t < 2; ++t) {
        EXPECT_TRUE(SameEvents(back.tracks[t], file.tracks[t])) << "track " << t;
        EXPECT_EQ(back.tracks[t].endTick, file.tracks[t].endTick);
    }
    EXPECT_EQ(TempoOf(back.tracks[0].events[2]), 461538u);
    EXPECT_EQ(TextOf(back.tracks[0].events[1]), "BPM 120");
    // The two note-ons after the first on channel 1 go without a status byte.
    EXPECT_NE(bytes.find(std::string("\x18\x3C\x00\x00\x40\x5A", 6)), std::string::npos);
    EXPECT_TRUE(back.tracks[1].events[3].IsNoteOff()) << "a note-on of velocity 0 ends a note";
    EXPECT_FALSE(back.tracks[1].events[3].IsNoteOn());
}

TEST(MidiFile, FilesMadeByOthersReadAndWriteBackUnchanged) {
    // Skips files whose names contain "Bad" or "corrupt"; those are checked as refused in the
    // damaged-file test. Every other file must hold at least one note-on and keep all its events
    // through a write and a read.
    for (const fs::path& path : test::TestFiles("midi", ".mid")) {
        const std::string name = path.filename().string();
        if (name.find("Bad") != std::string::npos || name.find("corrupt") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        const MidiFile file = ReadMidiFile(path.string());
        ASSERT_FALSE(file.tracks.empty());
        int notes = 0;
        for (const MidiTrack& t : file.tracks)
            for (const MidiEvent& e : t.events) notes += e.IsNoteOn();
        EXPECT_GT(notes, 0);
        const MidiFile again = ParseMidi(SerializeMidi(file));
        ASSERT_EQ(again.tracks.size(), file.tracks.size());
        for (size_t t = 0; t < file.tracks.size(); ++t)
            EXPECT_TRUE(SameEvents(again.tracks[t], file.tracks[t])) << "track " << t;
    }
}

TEST(MidiFile, DamagedFilesAreRefusedWithWhereAndWhy) {
    // Format 1, one track, division 0x60, which is 96 ticks per quarter.
    const std::string header = std::string("MThd\0\0\0\x06\0\x01\0\x01\0\x60", 14);
    // The length goes only into the last of the four length bytes, so this helper works only for
    // bodies shorter than 256 bytes.
    auto track = [](const std::string& body) {
        const auto n = static_cast<char>(body.size());
        return std::string("MTrk\0\0\0", 7) + n + body;
    };
    // In "a track past the end" the length bytes 00 00 01 00 claim 256 bytes but only two follow.
    // In the five-byte delta, the first four bytes each have the top bit set, so the number would
    // need a fifth byte.
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"no header", "RIFF....", "not a MIDI file"},
        {"a short header", std::string("MThd\0\0\0\x04\0\x01\0\x01", 12), "shorter than 6"},
        {"SMPTE division", std::string("MThd\0\0\0\x06\0\x01\0\x01\xE7\x28", 14), "SMPTE"},
        {"format 3", std::string("MThd\0\0\0\x06\0\x03\0\x01\0\x60", 14), "format 3"},
        {"a missing track", header, "ends before the track"},
        {"a track past the end", header + std::string("MTrk\0\0\1\0\0\x90", 10), "past the end"},
        {"data without running status", header + track(std::string("\0\x3C\x40", 3)),
         "no running status"},
        {"a cut-off note", header + track(std::string("\0\x90\x3C", 3)), "middle of an event"},
        {"a delta time of five bytes", header + track("\x81\x81\x81\x81\x01\x90\x3C\x40"),
         "longer than four bytes"},
        {"a meta event longer than its track", header + track(std::string("\0\xFF\x01\x09hi", 6)),
         "past the end of its chunk"},
        {"a data byte above 127", header + track(std::string("\0\x90\x3C\xC0", 4)), "above 127"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Every case must throw MidiError, and its message must contain the clue saying where
            // or why.
            ParseMidi(c.bytes);
            ADD_FAILURE() << "read without complaint";
        } catch (const MidiError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    for (const char* name : {"MIDIBadHeaderChunk.mid", "test-corrupt-file-missing-byte.mid"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(ReadMidiFile(test::TestData(std::string("midi/") + name).string()), MidiError);
    }
}

TEST(MidiFile, UnknownChunksAreSkippedAndAMissingEndOfTrackIsTolerated) {
    // A format 0 file with an unknown 2-byte chunk before its one track. That track is a delta of
    // 0x10 (16) and a note-on with no end-of-track event, so the end tick comes from the last
    // event: 16.
    const std::string bytes = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14) +
                              std::string("XFIH\0\0\0\x02\x01\x02", 10) +
                              std::string("MTrk\0\0\0\x04\x10\x90\x3C\x40", 12);
    const MidiFile file = ParseMidi(bytes);
    ASSERT_EQ(file.tracks.size(), 1u);
    ASSERT_EQ(file.tracks[0].events.size(), 1u);
    EXPECT_EQ(file.tracks[0].events[0].tick, 16);
    EXPECT_EQ(file.tracks[0].endTick, 16);
}

TEST(MidiFile, MissingAndUnwritableFilesSayWhich) {
    const test::TempFolder folder("midi");
    const std::string missing = (folder.path() / "none.mid").string();
    try {
        ReadMidiFile(missing);
        ADD_FAILURE();
    } catch (const MidiError& e) {
        EXPECT_NE(std::string(e.what()).find("none.mid"), std::string::npos) << e.what();
    }
    MidiFile file;
    file.tracks.resize(1);
    const std::string inMissingFolder = (folder.path() / "no-folder" / "x.mid").string();
    // Writing into a folder that does not exist must throw and leave no file behind.
    EXPECT_THROW(WriteMidiFile(inMissingFolder, file), MidiError);
    EXPECT_FALSE(fs::exists(inMissingFolder));
}

TEST(MidiFile, TempoMapGivesMillisecondsAcrossTempoChanges) {
    MidiFile file;
    file.division = 480;
    file.tracks.resize(2);
    // 120 BPM until the first tempo event; the later of two on one tick holds.
    file.tracks[0].events = {TempoEvent(960, 1000000), TempoEvent(1920, 250000),
                             TempoEvent(1920, 500000)};
    // From tick 2400 the tempo is 2,000,000 µs per quarter. The 120 ticks to 2520 are a quarter of
    // a quarter note, so they add 500 ms.
    file.tracks[1].events = {TempoEvent(2400, 2000000)};  // tempo events of any track count
    const TempoMap map(file);
    EXPECT_DOUBLE_EQ(map.Ms(0), 0.0);
    EXPECT_DOUBLE_EQ(map.Ms(480), 500.0);
    EXPECT_DOUBLE_EQ(map.Ms(960), 1000.0);
    EXPECT_DOUBLE_EQ(map.Ms(1920), 3000.0);
    EXPECT_DOUBLE_EQ(map.Ms(2400), 3500.0);
    EXPECT_DOUBLE_EQ(map.Ms(2520), 4000.0);
}

}  // namespace
}  // namespace korv::chartgen
