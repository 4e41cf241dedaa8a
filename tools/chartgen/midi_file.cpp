/*
 * Reads and writes Standard MIDI Files whole, and converts ticks to milliseconds. ParseMidi walks
 * the header with a bounds-checked Reader, then gives each MTrk chunk its own Reader confined to
 * that chunk. ParseTrack turns delta times into absolute ticks and expands running status so every
 * event carries its own status. SerializeMidi reverses this, turning absolute ticks back into
 * deltas and compressing running status between channel messages again. TempoEventsOf gathers the
 * tempo events of all tracks, and TempoMap turns them into segments of start tick, elapsed
 * milliseconds and tempo, which Ms finds by binary search.
 */
#include "chartgen/midi_file.h"

#include <algorithm>

#include "files/file_io.h"

namespace korv::chartgen {
namespace {

// A tune is a few hundred kilobytes at most; anything far larger is no tune.
constexpr size_t kMaxMidiBytes = 16 * 1024 * 1024;

// A cursor over bytes_ bounded by end_ rather than by the whole buffer, so a track's reader cannot
// read into the next chunk. Every read past end_ throws MidiError carrying where_ and the absolute
// byte offset.
class Reader {
  public:
    Reader(std::string_view bytes, size_t offset, size_t end, std::string where)
        : bytes_(bytes), pos_(offset), end_(end), where_(std::move(where)) {}

    bool AtEnd() const { return pos_ >= end_; }
    size_t pos() const { return pos_; }

    uint8_t Byte() {
        if (pos_ >= end_) Fail("ends in the middle of an event");
        return static_cast<uint8_t>(bytes_[pos_++]);
    }
    // Big-endian unsigned value of count bytes; the callers pass 2 or 4, which fit uint32_t.
    uint32_t Big(int count) {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) v = (v << 8) | Byte();
        return v;
    }
    // Seven bits per byte, most significant first: 0x81 0x00 gives (1 << 7) | 0 = 128, and 0x7F
    // alone gives 127. A fourth byte that still has its top bit set fails instead of reading a
    // fifth.
    uint32_t VariableLength() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
        Fail("a variable-length number longer than four bytes");
    }
    std::vector<uint8_t> Bytes(uint32_t count) {
        // Written as a subtraction so that a huge count cannot wrap the sum pos_ + count.
        if (count > end_ - pos_) Fail("an event runs past the end of its chunk");
        std::vector<uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                                 bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + count));
        pos_ += count;
        return out;
    }
    [[noreturn]] void Fail(const std::string& what) const {
        throw MidiError(where_ + ", byte " + std::to_string(pos_) + ": " + what);
    }

  private:
    std::string_view bytes_;
    size_t pos_;
    size_t end_;
    std::string where_;
};

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
// status carries two.
int DataBytesOf(uint8_t status) {
    const uint8_t kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

MidiTrack ParseTrack(Reader& r) {
    MidiTrack track;
    int64_t tick = 0;
    // Zero means no running status is in force, so a leading data byte is refused.
    uint8_t running = 0;
    while (!r.AtEnd()) {
        // Deltas accumulate into an int64_t, so every event's tick counts from the start of the
        // track.
        tick += r.VariableLength();
        MidiEvent e;
        e.tick = tick;
        uint8_t first = r.Byte();
        // A data byte here is the first data byte of a running-status message, so only the
        // remaining byte, if any, is read.
        if (first < 0x80) {
            if (running == 0) r.Fail("a data byte with no running status before it");
            e.status = running;
            e.data.push_back(first);
            if (DataBytesOf(running) == 2) e.data.push_back(r.Byte());
        } else if (first < 0xF0) {
            e.status = running = first;
            for (int i = 0; i < DataBytesOf(first); ++i) e.data.push_back(r.Byte());
        } else if (first == 0xF0 || first == 0xF7) {
            e.status = first;
            running = 0;
            e.data = r.Bytes(r.VariableLength());
        } else if (first == kMetaStatus) {
            e.status = first;
            e.metaType = r.Byte();
            e.data = r.Bytes(r.VariableLength());
            // The end-of-track event is not stored in events; its tick becomes endTick, and the
            // rest of the chunk is ignored.
            if (e.metaType == kMetaEndOfTrack) {
                track.endTick = tick;
                return track;  // whatever follows in the chunk is not part of the track
            }
        } else {
            r.Fail("status byte " + std::to_string(first) + " is not allowed in a file");
        }
        // Only channel messages are checked; system exclusive and meta payloads may hold any byte.
        for (uint8_t d : e.data)
            if (e.IsChannelMessage() && d >= 0x80)
                r.Fail("a channel message's data byte above 127");
        track.events.push_back(std::move(e));
    }
    // A track without its end-of-track event ends at its last event.
    track.endTick = tick;
    return track;
}

void PutBig(std::string& out, uint32_t v, int count) {
    for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Values over 28 bits throw because four 7-bit groups cannot hold them. For example, 200 = 1*128 +
// 72 is written as 0x81 0x48.
void PutVariableLength(std::string& out, uint64_t v) {
    if (v > 0x0FFFFFFF) throw MidiError("a delta time or length beyond 28 bits");
    char buffer[4];
    int n = 0;
    // The groups are collected least significant first, with the continuation bit on all but the
    // first one collected, and then emitted in reverse.
    buffer[n++] = static_cast<char>(v & 0x7F);
    while (v >>= 7) buffer[n++] = static_cast<char>((v & 0x7F) | 0x80);
    while (n > 0) out.push_back(buffer[--n]);
}

void PutBytes(std::string& out, const std::vector<uint8_t>& bytes) {
    out.append(bytes.begin(), bytes.end());
}

}  // namespace

MidiFile ParseMidi(std::string_view bytes) {
    Reader head(bytes, 0, bytes.size(), "the header");
    // An input shorter than four bytes gives a shorter view, which fails this comparison.
    if (bytes.substr(0, 4) != "MThd") head.Fail("not a MIDI file (no MThd chunk at the start)");
    head.Bytes(4);
    const uint32_t headerLength = head.Big(4);
    if (headerLength < 6) head.Fail("a header chunk shorter than 6 bytes");
    MidiFile file;
    file.format = static_cast<int>(head.Big(2));
    const uint32_t trackCount = head.Big(2);
    const uint32_t division = head.Big(2);
    if (file.format > 2) head.Fail("format " + std::to_string(file.format) + " is not 0, 1 or 2");
    if (division & 0x8000) head.Fail("SMPTE time division is not supported");
    if (division == 0) head.Fail("a division of 0 ticks per quarter note");
    file.division = static_cast<int>(division);
    // Skips any header bytes beyond the six fields read above.
    head.Bytes(headerLength - 6);

    size_t pos = head.pos();
    // Ends once trackCount MTrk chunks are parsed. Chunks of other types do not count, whatever
    // follows the last track is ignored, and a count of 0 yields no tracks.
    while (file.tracks.size() < trackCount) {
        const std::string where = "track " + std::to_string(file.tracks.size());
        Reader chunk(bytes, pos, bytes.size(), where);
        // Every chunk needs eight bytes for its type and length.
        if (bytes.size() - pos < 8) chunk.Fail("the file ends before the track");
        const std::string_view type = bytes.substr(pos, 4);
        chunk.Bytes(4);
        const uint32_t length = chunk.Big(4);
        if (length > bytes.size() - chunk.pos())
            chunk.Fail("the chunk runs past the end of the file");
        const size_t body = chunk.pos();
        // pos moves to the next chunk before the type test, so a skipped chunk is stepped over
        // whole.
        pos = body + length;
        if (type != "MTrk") continue;  // a chunk of another kind
        Reader track(bytes, body, pos, where);
        file.tracks.push_back(ParseTrack(track));
    }
    return file;
}

std::string SerializeMidi(const MidiFile& file) {
    // Always writes a header length of 6, whatever length the parsed file had.
    std::string out = "MThd";
    PutBig(out, 6, 4);
    PutBig(out, static_cast<uint32_t>(file.format), 2);
    PutBig(out, static_cast<uint32_t>(file.tracks.size()), 2);
    PutBig(out, static_cast<uint32_t>(file.division), 2);
    for (const MidiTrack& track : file.tracks) {
        std::string body;
        int64_t tick = 0;
        uint8_t running = 0;
        for (const MidiEvent& e : track.events) {
            // Deltas are unsigned, so a track's events must already be in tick order.
            if (e.tick < tick) throw MidiError("events out of time order");
            PutVariableLength(body, static_cast<uint64_t>(e.tick - tick));
            tick = e.tick;
            if (e.IsChannelMessage()) {
                // Running status: the status byte is left out when it repeats the previous channel
                // message's.
                if (e.status != running) body.push_back(static_cast<char>(e.status));
                running = e.status;
                PutBytes(body, e.data);
                continue;
            }
            // After a system exclusive or meta event the next channel message writes its status
            // again.
            running = 0;
            body.push_back(static_cast<char>(e.status));
            if (e.status == kMetaStatus) body.push_back(static_cast<char>(e.metaType));
            PutVariableLength(body, e.data.size());
            PutBytes(body, e.data);
        }
        // The end-of-track delta uses endTick or the last event's tick, whichever is later, so it
        // is never negative.
        PutVariableLength(body, static_cast<uint64_t>(std::max(track.endTick, tick) - tick));
        // Meta status, the end-of-track type, and a zero payload length pushed separately because
        // it is a NUL byte.
        body += "\xFF\x2F";
        body.push_back('\0');
        out += "MTrk";
        // The chunk length is known only once the whole body is built, which is why the body is
        // assembled apart from out.
        PutBig(out, static_cast<uint32_t>(body.size()), 4);
        out += body;
    }
    return out;
}

MidiFile ReadMidiFile(const std::string& path) {
    std::string bytes;
    if (const FileResult read = ReadWholeFile(path, kMaxMidiBytes, bytes); !read)
        throw MidiError(read.message);
    // Parse errors get the path in front; read errors keep ReadWholeFile's own message.
    try {
        return ParseMidi(bytes);
    } catch (const MidiError& e) {
        throw MidiError(path + ": " + e.what());
    }
}

void WriteMidiFile(const std::string& path, const MidiFile& file) {
    if (const FileResult written = WriteFileAtomically(path, SerializeMidi(file)); !written)
        throw MidiError(written.message);
}

MidiEvent TempoEvent(int64_t tick, uint32_t microsecondsPerQuarter) {
    MidiEvent e;
    e.tick = tick;
    e.status = kMetaStatus;
    e.metaType = kMetaTempo;
    // Big-endian in three bytes; bits above the 24th are dropped.
    e.data = {static_cast<uint8_t>(microsecondsPerQuarter >> 16),
              static_cast<uint8_t>(microsecondsPerQuarter >> 8),
              static_cast<uint8_t>(microsecondsPerQuarter)};
    return e;
}

uint32_t TempoOf(const MidiEvent& tempo) {
    if (tempo.data.size() != 3) throw MidiError("a tempo event without its three bytes");
    // The inverse of TempoEvent's packing.
    return (static_cast<uint32_t>(tempo.data[0]) << 16) | (tempo.data[1] << 8) | tempo.data[2];
}

MidiEvent MarkerEvent(int64_t tick, const std::string& text) {
    MidiEvent e;
    e.tick = tick;
    e.status = kMetaStatus;
    e.metaType = kMetaMarker;
    e.data.assign(text.begin(), text.end());
    return e;
}

std::string TextOf(const MidiEvent& meta) {
    return std::string(meta.data.begin(), meta.data.end());
}

std::vector<TempoAt> TempoEventsOf(const MidiFile& file) {
    std::vector<TempoAt> tempos;
    for (const MidiTrack& t : file.tracks)
        for (const MidiEvent& e : t.events)
            if (e.IsMeta(kMetaTempo)) tempos.push_back({e.tick, TempoOf(e)});
    // stable_sort keeps file order, tracks first and then events, among equal ticks. The loop
    // below keeps the last of those, so a later track's tempo overrides an earlier one on the same
    // tick.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const TempoAt& a, const TempoAt& b) { return a.tick < b.tick; });
    std::vector<TempoAt> out;
    for (const TempoAt& t : tempos) {
        if (!out.empty() && out.back().tick == t.tick)
            out.back() = t;
        else
            out.push_back(t);
    }
    return out;
}

TempoMap::TempoMap(const MidiFile& file) : division_(file.division) {
    segments_.push_back({0, 0.0, 500000});  // 120 BPM until the first tempo
    for (const TempoAt& t : TempoEventsOf(file)) {
        const Segment& last = segments_.back();
        // Milliseconds at the new tempo's tick, counted from the previous segment: with division
        // 480 at 500000 µs, 960 ticks take 960*500000/480000 = 1000 ms.
        const double ms = last.ms + static_cast<double>(t.tick - last.tick) *
                                        last.microsecondsPerQuarter / (1000.0 * division_);
        // A tempo at tick 0 replaces the default instead of adding a zero-length segment; equal
        // ticks from different tracks were already merged by TempoEventsOf.
        if (t.tick == last.tick)
            segments_.back().microsecondsPerQuarter = t.microsecondsPerQuarter;
        else
            segments_.push_back({t.tick, ms, t.microsecondsPerQuarter});
    }
}

// upper_bound finds the first segment starting after tick, and the one before it holds the tick;
// the first segment starts at 0, so a tick of 0 or more always has one.
double TempoMap::Ms(int64_t tick) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), tick,
                               [](int64_t t, const Segment& s) { return t < s.tick; });
    const Segment& s = *std::prev(it);
    return s.ms +
           static_cast<double>(tick - s.tick) * s.microsecondsPerQuarter / (1000.0 * division_);
}

}  // namespace korv::chartgen
