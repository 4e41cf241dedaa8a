/*
 * Parses a Standard MIDI File held in memory into a MidiSong. ReadMidiSong checks the header and
 * the division, then hands each MTrk chunk to a TrackReader. The reader appends tick-stamped
 * events to one shared list and system exclusive bodies to song.sysex. The list is stably sorted
 * by tick and walked once, turning ticks into microseconds with the tempo then in force, so tempo
 * events take effect in tick order. LoadMidiSong only reads a file into bytes and hands them to
 * ReadMidiSong.
 */
#include "platform/midi_file.h"

#include <algorithm>
#include <cstdio>

namespace korv {

namespace {

constexpr int64_t kDefaultTempoUs = 500000;  // 120 beats a minute until a file says otherwise
// Far beyond any song, small enough that a hostile file cannot exhaust memory.
constexpr size_t kMaxEvents = 4'000'000;

enum class Kind : uint8_t { Channel, Sysex, Tempo, EndOfTrack };

// One parsed event before timing: tick counts from the start of its track, and tempoUs is used
// only by Tempo events.
struct TickEvent {
    int64_t tick;
    Kind kind;
    MidiEvent event;  // atUs is filled in later
    int64_t tempoUs;
};

// Reads n bytes as one unsigned number, first byte highest: 0x01 0x02 gives 258.
uint32_t BigEndian(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
// message carries two.
int DataBytes(uint8_t status) {
    const uint8_t type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

class TrackReader {
public:
    TrackReader(const uint8_t* data, size_t size, std::vector<TickEvent>& out,
                std::vector<uint8_t>& sysex)
        : p_(data), end_(data + size), out_(out), sysex_(sysex) {}

    bool Read(std::string& why) {
        int64_t tick = 0;
        // Zero means no channel status has been seen yet in this track, since every real status
        // byte has its high bit set.
        uint8_t running = 0;
        while (p_ < end_) {
            uint32_t delta = 0;
            if (!VarLen(delta, why)) return false;
            // Ticks add up in 64 bits, so even millions of four-byte deltas cannot overflow.
            tick += delta;
            if (p_ >= end_) return Fail(why, "an event is cut off at the end of its track");
            uint8_t status = *p_;
            if (status & 0x80) {
                ++p_;
            } else if (running) {
                status = running;
            } else {
                return Fail(why, "a data byte stands where a status byte belongs");
            }
            if (status < 0xF0) {
                running = status;
                if (!Channel(tick, status, why)) return false;
            } else if (status == 0xF0 || status == 0xF7) {
                if (!Sysex(tick, status, why)) return false;
            } else if (status == 0xFF) {
                bool ended = false;
                if (!Meta(tick, ended, why)) return false;
                // Bytes after an end-of-track event in the same chunk are ignored.
                if (ended) return true;
            } else {
                return Fail(why, "a status byte that a file cannot hold");
            }
            // out_ is shared by all tracks, so the limit counts the events of the whole file,
            // checked after each event.
            if (out_.size() > kMaxEvents) return Fail(why, "too many events");
        }
        // No end-of-track event: the track ends with its chunk.
        out_.push_back({tick, Kind::EndOfTrack, {}, 0});
        return true;
    }

private:
    static bool Fail(std::string& why, const char* text) {
        why = text;
        return false;
    }

    bool VarLen(uint32_t& value, std::string& why) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (p_ >= end_) return Fail(why, "a number runs past the end of its track");
            const uint8_t b = *p_++;
            // Seven bits a byte, highest first: 0x81 0x00 gives 128, and 0x7F alone gives 127.
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return Fail(why, "a variable-length number longer than four bytes");
    }

    bool Channel(int64_t tick, uint8_t status, std::string& why) {
        const int n = DataBytes(status);
        if (end_ - p_ < n) return Fail(why, "a channel message is cut off at the end of its track");
        MidiEvent e;
        e.status = status;
        e.data1 = p_[0];
        e.data2 = n == 2 ? p_[1] : 0;
        // Both data bytes are checked together; for a one-byte message data2 is 0 and adds
        // nothing.
        if ((e.data1 | e.data2) & 0x80) return Fail(why, "a data byte with its high bit set");
        p_ += n;
        out_.push_back({tick, Kind::Channel, e, 0});
        return true;
    }

    bool Sysex(int64_t tick, uint8_t status, std::string& why) {
        uint32_t length = 0;
        if (!VarLen(length, why)) return false;
        if (static_cast<size_t>(end_ - p_) < length)
            return Fail(why, "a system exclusive message runs past the end of its track");
        const uint8_t* body = p_;
        p_ += length;
        // 0xF7 packets continue a message or carry raw bytes; only whole
        // messages mean something to a synthesiser.
        if (status != 0xF0) return true;
        uint32_t n = length;
        // A trailing 0xF7 is dropped so that only the body is stored; a message without one keeps
        // all its bytes.
        if (n > 0 && body[n - 1] == 0xF7) --n;
        MidiEvent e;
        e.status = 0xF0;
        // Bodies go into one buffer, and each event keeps its offset and length into it.
        e.sysexOffset = static_cast<uint32_t>(sysex_.size());
        e.sysexLength = n;
        sysex_.insert(sysex_.end(), body, body + n);
        out_.push_back({tick, Kind::Sysex, e, 0});
        return true;
    }

    bool Meta(int64_t tick, bool& ended, std::string& why) {
        if (p_ >= end_) return Fail(why, "a meta event is cut off at the end of its track");
        const uint8_t type = *p_++;
        uint32_t length = 0;
        if (!VarLen(length, why)) return false;
        if (static_cast<size_t>(end_ - p_) < length)
            return Fail(why, "a meta event runs past the end of its track");
        const uint8_t* body = p_;
        p_ += length;
        // A tempo event of another length is skipped like any other meta event, and a zero tempo
        // is dropped.
        if (type == 0x51 && length == 3) {
            const int64_t tempo = BigEndian(body, 3);
            if (tempo > 0) out_.push_back({tick, Kind::Tempo, {}, tempo});
        } else if (type == 0x2F) {
            out_.push_back({tick, Kind::EndOfTrack, {}, 0});
            ended = true;
        }
        return true;
    }

    const uint8_t* p_;
    const uint8_t* end_;
    std::vector<TickEvent>& out_;
    std::vector<uint8_t>& sysex_;
};

}  // namespace

bool ReadMidiSong(const std::vector<uint8_t>& bytes, MidiSong& song, std::string& why) {
    song = MidiSong{};
    const uint8_t* data = bytes.data();
    const size_t size = bytes.size();
    // The first four bytes are compared with "MThd" as one big-endian number.
    if (size < 14 || BigEndian(data, 4) != BigEndian(reinterpret_cast<const uint8_t*>("MThd"), 4)) {
        why = "not a Standard MIDI File (no MThd header)";
        return false;
    }
    const uint32_t headerLength = BigEndian(data + 4, 4);
    // size is at least 14 here, so size - 8 cannot wrap; the length must leave the header chunk
    // within the file.
    if (headerLength < 6 || headerLength > size - 8) {
        why = "the MThd header has a wrong length";
        return false;
    }
    const uint32_t format = BigEndian(data + 8, 2);
    const uint32_t tracks = BigEndian(data + 10, 2);
    const uint8_t divHigh = data[12], divLow = data[13];
    if (format > 2) {
        why = "an unknown file format";
        return false;
    }
    if (tracks == 0) {
        why = "the file declares no tracks";
        return false;
    }
    // Microseconds per tick are tempo / ticksPerQuarter, or fixed for SMPTE
    // time, where tempo events change nothing.
    const bool smpte = divHigh & 0x80;
    const int64_t ticksPerQuarter = smpte ? 0 : BigEndian(data + 12, 2);
    double smpteTickUs = 0;
    if (smpte) {
        // The high byte holds the negated frame rate: 0xE7 is -25 as a signed byte, so fps is 25.
        const int fps = -static_cast<int8_t>(divHigh);
        const double rate = fps == 29 ? 29.97 : fps;
        if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || divLow == 0) {
            why = "an unknown SMPTE division";
            return false;
        }
        // Example: 25 fps with 40 ticks a frame gives 1e6 / 1000, which is 1000 us a tick.
        smpteTickUs = 1e6 / (rate * divLow);
    } else if (ticksPerQuarter == 0) {
        why = "a division of zero ticks";
        return false;
    }

    std::vector<TickEvent> events;
    size_t pos = 8 + headerLength;
    uint32_t found = 0;
    while (found < tracks) {
        // pos never passes size, because each chunk's length is checked against the bytes left, so
        // this subtraction cannot wrap.
        if (size - pos < 8) {
            why = "the file ends before its last track";
            return false;
        }
        const uint32_t length = BigEndian(data + pos + 4, 4);
        const bool isTrack =
            BigEndian(data + pos, 4) == BigEndian(reinterpret_cast<const uint8_t*>("MTrk"), 4);
        pos += 8;
        if (length > size - pos) {
            why = "a chunk runs past the end of the file";
            return false;
        }
        // Other chunks are skipped and do not count towards the declared tracks.
        if (isTrack) {
            TrackReader reader(data + pos, length, events, song.sysex);
            if (!reader.Read(why)) return false;
            ++found;
        }
        pos += length;
    }

    // Tracks were read one after another; a stable sort on the tick merges
    // them and keeps each track's order and the tracks' order at equal ticks.
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    int64_t anchorTick = 0, anchorUs = 0, tempoUs = kDefaultTempoUs;
    auto timeOf = [&](int64_t tick) -> int64_t {
        if (smpte) return static_cast<int64_t>(tick * smpteTickUs + 0.5);
        // Time counts from the last tempo change: at 480 ticks a quarter and a tempo of 500000,
        // tick 960 with the anchor at 0 lands at 1000000 us.
        return anchorUs + (tick - anchorTick) * tempoUs / ticksPerQuarter;
    };
    song.events.reserve(events.size());
    for (TickEvent& t : events) {
        const int64_t at = timeOf(t.tick);
        // Tempo and end-of-track events count towards the length even though they are not kept.
        song.lengthUs = std::max(song.lengthUs, at);
        switch (t.kind) {
            // A tempo change is timed with the old tempo and becomes the anchor for later ticks.
            case Kind::Tempo: anchorUs = at, anchorTick = t.tick, tempoUs = t.tempoUs; break;
            case Kind::EndOfTrack: break;
            case Kind::Channel:
            case Kind::Sysex:
                t.event.atUs = at;
                // A note-on with velocity 0 acts as a note-off, so it is not counted.
                if ((t.event.status & 0xF0) == 0x90 && t.event.data2 > 0) ++song.noteCount;
                song.events.push_back(t.event);
                break;
        }
    }
    return true;
}

bool LoadMidiSong(const std::string& path, MidiSong& song, std::string& why) {
    song = MidiSong{};
    // stdio rather than a stream: a folder or a read error is a plain
    // failure here, where a file stream would throw.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[16 * 1024];
    size_t n;
    // Reads in 16 KB pieces until fread returns nothing; ferror then tells a read error apart from
    // the end of the file.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) {
        why = "cannot read " + path;
        return false;
    }
    return ReadMidiSong(bytes, song, why);
}

}  // namespace korv
