// Standard MIDI Files, read and written whole.
//
// A file is a header chunk and track chunks; chunks of other types are
// skipped. "MThd", length (at least 6), format (0, 1 or 2), number of tracks,
// division (ticks per quarter note; the SMPTE form, with the top bit set, is
// refused: nothing here makes it). "MTrk", length, events. An event is a
// delta time (a variable-length number: 7 bits a byte, most significant
// first, the top bit set on every byte but the last, at most four bytes) and
// then:
//   - a channel message, status 0x80..0xEF and one (0xC0 program, 0xD0
//     channel pressure) or two data bytes below 0x80. A data byte where a
//     status byte should be repeats the last channel status (running status);
//   - a system exclusive message, 0xF0 or 0xF7, a variable-length count and
//     that many bytes;
//   - a meta event, 0xFF, its type, a variable-length count and that many
//     bytes. Type 0x2F is the end of the track; 0x51 a tempo (three bytes,
//     microseconds per quarter note); 0x58 a time signature (numerator, the
//     power of two of the denominator, clocks per click, 32nds per quarter).
// A system exclusive message cancels running status. The standard says a meta
// event does too, but files that carry it on across one are common, and the
// reader accepts them; the writer repeats the status after anything that is
// not a channel message, uses running status between channel messages, and
// ends every track with exactly one end-of-track event.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korv::chartgen {

class MidiError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr uint8_t kMetaStatus = 0xFF;
inline constexpr uint8_t kMetaEndOfTrack = 0x2F;
inline constexpr uint8_t kMetaTempo = 0x51;
inline constexpr uint8_t kMetaTimeSignature = 0x58;
inline constexpr uint8_t kMetaMarker = 0x06;

struct MidiEvent {
    int64_t tick = 0;    // from the start of the file
    uint8_t status = 0;  // 0x80..0xEF, 0xF0, 0xF7 or 0xFF
    uint8_t metaType = 0;
    // A channel message's data bytes; the payload of a system exclusive or
    // meta event.
    std::vector<uint8_t> data;

    bool IsMeta(uint8_t type) const { return status == kMetaStatus && metaType == type; }
    bool IsChannelMessage() const { return status >= 0x80 && status < 0xF0; }
    int Channel() const { return status & 0x0F; }  // 0..15; 9 is General MIDI's drums
    bool IsNoteOn() const { return (status & 0xF0) == 0x90 && data.size() == 2 && data[1] > 0; }
    // A note-on of velocity 0 ends a note like a note-off does.
    bool IsNoteOff() const {
        return (status & 0xF0) == 0x80 ||
               ((status & 0xF0) == 0x90 && data.size() == 2 && data[1] == 0);
    }
    int Pitch() const { return data.empty() ? 0 : data[0]; }
};

struct MidiTrack {
    // In file order; ticks never decrease. Holds no end-of-track event.
    std::vector<MidiEvent> events;
    int64_t endTick = 0;  // where the track's end-of-track event stands
};

struct MidiFile {
    int format = 1;
    int division = 480;  // ticks per quarter note
    std::vector<MidiTrack> tracks;
};

// Throws MidiError, naming the track and byte offset, for anything that is
// not a well-formed file.
MidiFile ParseMidi(std::string_view bytes);
// Events of a track are written in their order; their ticks must not
// decrease. The end-of-track event goes at endTick, or at the last event
// when that is later.
std::string SerializeMidi(const MidiFile& file);

MidiFile ReadMidiFile(const std::string& path);
// Written beside the final name and renamed into place.
void WriteMidiFile(const std::string& path, const MidiFile& file);

MidiEvent TempoEvent(int64_t tick, uint32_t microsecondsPerQuarter);
uint32_t TempoOf(const MidiEvent& tempo);
MidiEvent MarkerEvent(int64_t tick, const std::string& text);
std::string TextOf(const MidiEvent& meta);

struct TempoAt {
    int64_t tick = 0;
    uint32_t microsecondsPerQuarter = 0;
    bool operator==(const TempoAt&) const = default;
};
// The tempo events of every track in time order; of two on one tick, the
// later in the file holds.
std::vector<TempoAt> TempoEventsOf(const MidiFile& file);

// Time in milliseconds of any tick, through the file's tempo events (those of
// every track, 120 BPM until the first).
class TempoMap {
  public:
    explicit TempoMap(const MidiFile& file);
    double Ms(int64_t tick) const;

  private:
    struct Segment {
        int64_t tick;
        double ms;  // at tick
        uint32_t microsecondsPerQuarter;
    };
    int division_;
    std::vector<Segment> segments_;
};

}  // namespace korv::chartgen
