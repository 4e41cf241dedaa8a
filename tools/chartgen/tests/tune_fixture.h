// Small tunes written the way abc2midi writes them, for the generator's tests:
// division 480, the tempo map and time signature in track 0, one voice per
// further track, every note-on one tick after its sixteenth.
#pragma once

#include <cstdint>
#include <vector>

#include "chartgen/midi_file.h"

namespace korv::chartgen::test {

inline constexpr int kDivision = 480;
inline constexpr int kTicksPerStep = kDivision / 4;

class Tune {
  public:
    // bpm from the start; beatsPerBar quarters a bar.
    explicit Tune(int bpm, int beatsPerBar = 4, int voices = 1) {
        file.format = 1;
        file.division = kDivision;
        file.tracks.resize(static_cast<size_t>(voices) + 1);
        Meta(0, kMetaTimeSignature, {static_cast<uint8_t>(beatsPerBar), 2, 24, 8});
        Tempo(0, bpm);
    }
    // A tempo as abc2midi writes it: 60,000,000 / bpm truncated.
    Tune& Tempo(int64_t tick, int bpm) {
        file.tracks[0].events.push_back(TempoEvent(tick, static_cast<uint32_t>(60'000'000 / bpm)));
        return *this;
    }
    Tune& Meta(int64_t tick, uint8_t type, std::vector<uint8_t> data) {
        MidiEvent e;
        e.tick = tick;
        e.status = kMetaStatus;
        e.metaType = type;
        e.data = std::move(data);
        file.tracks[0].events.push_back(std::move(e));
        return *this;
    }
    // A note of pitch on voice (track) from step for length steps, its
    // note-on offset ticks after the sixteenth (1, as abc2midi does).
    Tune& Note(int voice, int step, int pitch, int length = 1, int offset = 1, int channel = -1) {
        MidiTrack& t = file.tracks[static_cast<size_t>(voice)];
        const auto ch = static_cast<uint8_t>(channel >= 0 ? channel : voice - 1);
        MidiEvent on;
        on.tick = int64_t{step} * kTicksPerStep + offset;
        on.status = static_cast<uint8_t>(0x90 | ch);
        on.data = {static_cast<uint8_t>(pitch), 100};
        MidiEvent off;
        off.tick = int64_t{step + length} * kTicksPerStep;
        off.status = static_cast<uint8_t>(0x80 | ch);
        off.data = {static_cast<uint8_t>(pitch), 0};
        Insert(t, on);
        Insert(t, off);
        return *this;
    }
    // Notes on consecutive stretches of length steps from step, one pitch each.
    Tune& Line(int voice, int step, const std::vector<int>& pitches, int length = 1) {
        for (int p : pitches) {
            Note(voice, step, p, length);
            step += length;
        }
        return *this;
    }
    MidiFile Build() const {
        MidiFile out = file;
        for (MidiTrack& t : out.tracks) t.endTick = t.events.empty() ? 0 : t.events.back().tick;
        return out;
    }

    MidiFile file;

  private:
    static void Insert(MidiTrack& t, const MidiEvent& e) {
        auto it = t.events.end();
        while (it != t.events.begin() && std::prev(it)->tick > e.tick) --it;
        t.events.insert(it, e);
    }
};

}  // namespace korv::chartgen::test
