// Standard MIDI Files, read into one time-ordered list of the events a
// synthesiser acts on.
//
// A file is the header chunk "MThd" (length >= 6: format 0, 1 or 2, the
// number of tracks, the division) followed by chunks of an 8-byte header (four
// letters, a big-endian 32-bit length) and their data. Chunks other than
// "MTrk" are skipped. A track is a run of events, each a variable-length delta
// time (at most four bytes, seven bits each, high bit = more) followed by:
//   - a channel message 0x80..0xEF with one or two data bytes below 0x80; a
//     data byte in place of the status byte repeats the last channel status
//     (running status);
//   - a system exclusive message 0xF0 or 0xF7, a variable-length count and
//     that many bytes;
//   - a meta event 0xFF, its type, a variable-length count and that many
//     bytes. Type 0x51 (three bytes) sets the tempo in microseconds per
//     quarter note, 0x2F ends the track.
// The division is ticks per quarter note, or, when its high byte is negative,
// frames per second (24, 25, 29 for 29.97, 30) and ticks per frame.
//
// Reading is strict about structure, because a file that is cut short or out
// of step cannot be played as its author meant: a chunk or an event that runs
// past the end of its data, a data byte with its high bit set, a status byte
// that no file may hold, or fewer tracks than the header declares make the
// whole file unreadable. Two liberties are taken, as most players take them:
// running status survives meta and system exclusive events, and a track
// without an end-of-track event ends with its chunk. All tracks are merged
// into one timeline, whatever the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korv {

struct MidiEvent {
    int64_t atUs = 0;    // from the start of the song, in microseconds
    uint8_t status = 0;  // a channel message status, or 0xF0 for system exclusive
    uint8_t data1 = 0, data2 = 0;
    // System exclusive only: where the message (without its leading 0xF0 and
    // trailing 0xF7) lies in MidiSong::sysex.
    uint32_t sysexOffset = 0, sysexLength = 0;
};

struct MidiSong {
    std::vector<MidiEvent> events;  // in time order; equal times keep file order
    std::vector<uint8_t> sysex;
    int64_t lengthUs = 0;  // the time of the last event, end-of-track included
    int noteCount = 0;     // note-on messages with a velocity above 0
};

// False, with a reason, when the bytes are not a readable Standard MIDI File.
bool ReadMidiSong(const std::vector<uint8_t>& bytes, MidiSong& song, std::string& why);
// The same for a file; a missing or unreadable file is a failure too.
bool LoadMidiSong(const std::string& path, MidiSong& song, std::string& why);

}  // namespace korv
