/*
 * Turns a synced MIDI file and a chart description into a chart of notes on numbered lanes for one
 * level, and also measures and prints such charts. GenerateChart drives the path: it lays out the
 * tempo list, step grid, bar starts and step times, then gathers candidate notes from the chosen
 * tracks and bars. It cuts over-long runs on neighbouring steps, thins the rest toward the
 * description's density and picks every lane in one least-cost pass. Finally it checks the first
 * note's time and the resulting rate against the level. The helpers pass vectors of candidates in
 * step order, and each refusal is thrown as a ContentError naming the description's origin.
 */
#include "chartgen/chart_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>

#include "contentgen/source_file.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;

// A note-on of a track, with all note-ons of that track on the same tick
// folded into the highest.
struct Onset {
    int64_t tick = 0;
    int pitch = 0;
    // Ticks from the note-on to the note-off matched to it; stays 0 for a note that no note-off
    // closes.
    int64_t lengthTicks = 0;
};

// The fold into the highest pitch only compares each note with the last one kept, so it relies on
// the track's events coming in tick order; of equal highest pitches on one tick the first stays.
std::vector<Onset> OnsetsOf(const MidiTrack& track) {
    std::vector<Onset> onsets;
    // Open notes by channel and pitch, to find each note's end.
    std::map<std::pair<int, int>, std::vector<size_t>> open;
    std::vector<Onset> notes;
    for (const MidiEvent& e : track.events) {
        const std::pair<int, int> key{e.Channel(), e.Pitch()};
        if (e.IsNoteOn()) {
            // Several note-ons of one channel and pitch may be open at once; they queue in arrival
            // order.
            open[key].push_back(notes.size());
            notes.push_back({e.tick, e.Pitch(), 0});
        } else if (e.IsNoteOff()) {
            auto it = open.find(key);
            if (it == open.end() || it->second.empty()) continue;
            // A note-off closes the oldest open note of its channel and pitch; one with nothing
            // open is ignored.
            notes[it->second.front()].lengthTicks = e.tick - notes[it->second.front()].tick;
            it->second.erase(it->second.begin());
        }
    }
    for (const Onset& n : notes) {
        if (!onsets.empty() && onsets.back().tick == n.tick) {
            if (n.pitch > onsets.back().pitch) onsets.back() = n;
        } else {
            onsets.push_back(n);
        }
    }
    return onsets;
}

// One note per step, with the track it came from and the weight that decides which notes survive
// run limiting and thinning.
struct Candidate {
    int step = 0;
    int pitch = 0;
    int track = 0;
    double weight = 0.0;
};

// Index of the last bar starting at or before step, or -1 before the first bar: with bar starts 0,
// 16, 32, step 20 finds 32 at index 2 and gives bar 1.
int BarIndexOf(const std::vector<int>& barStarts, int step) {
    return static_cast<int>(std::upper_bound(barStarts.begin(), barStarts.end(), step) -
                            barStarts.begin()) -
           1;
}

// Positions count sixteenth steps from the bar start: 0 is the downbeat, multiples of 4 fall on
// quarter beats, other even ones on eighths, odd ones on sixteenths.
double MetricWeight(int positionInBar) {
    if (positionInBar == 0) return 4.0;
    if (positionInBar % 4 == 0) return 3.0;
    if (positionInBar % 2 == 0) return 2.0;
    return 1.0;
}

std::string Bars(const NoteSource& s) {
    return "bars " + std::to_string(s.firstBar) + "-" + std::to_string(s.lastBar);
}

// barStarts run on over the tail; the tune's bars are those that start
// before musicSteps.
std::vector<Candidate> CollectCandidates(const MidiFile& synced, const ChartDescription& d,
                                         const std::vector<int>& barStarts, int musicSteps) {
    const int ticksPerStep = TicksPerStep(synced);
    // Sources count bars from 1; barCount is how many bar starts lie before musicSteps.
    const int barCount = static_cast<int>(
        std::lower_bound(barStarts.begin(), barStarts.end(), musicSteps) - barStarts.begin());
    std::map<int, Candidate> byStep;
    std::map<int, int> rankOf;  // step -> rank of the track that gave its candidate
    for (const NoteSource& s : d.sources) {
        const std::string where = d.origin + ": " + Bars(s);
        if (s.lastBar > barCount)
            throw ContentError(where + ": the tune has " + std::to_string(barCount) + " bars");
        const int from = std::max(1, barStarts[s.firstBar - 1]);  // never step 0
        // The tune's last bar has no following bar start inside the music, so its range runs to
        // musicSteps.
        const int to = s.lastBar < barCount ? barStarts[s.lastBar] : musicSteps;
        // Tracks are listed by priority: rank 0 has the strongest claim on a step and earns a
        // weight bonus.
        for (size_t rank = 0; rank < s.tracks.size(); ++rank) {
            const int track = s.tracks[rank];
            if (track >= static_cast<int>(synced.tracks.size()))
                throw ContentError(where + ": the tune has no track " + std::to_string(track));
            bool any = false;
            int previousStep = -1, previousPitch = -1;
            for (const Onset& o : OnsetsOf(synced.tracks[static_cast<size_t>(track)])) {
                // Onsets outside the half-open step range [from, to) are skipped before the grid
                // check, so off-grid notes in other bars raise nothing here.
                if (o.tick < int64_t{from} * ticksPerStep || o.tick >= int64_t{to} * ticksPerStep)
                    continue;
                const int step = static_cast<int>(o.tick / ticksPerStep);
                if (o.tick % ticksPerStep != 0)
                    throw ContentError(where + ": track " + std::to_string(track) +
                                       " has a note-on off the sixteenth grid in bar " +
                                       std::to_string(BarIndexOf(barStarts, step) + 1) + " (tick " +
                                       std::to_string(o.tick) + ")");
                // any turns true for every on-grid onset in range, even one the s.tremolo or grid
                // filters below then drop, so only a track with no onset at all in these bars is
                // refused.
                any = true;
                // An onset repeating the previous pitch within s.tremolo steps is dropped;
                // previousStep moves on even for dropped ones, so a chain of repeats, each within
                // reach of the last, collapses into its first note.
                const bool tremolo =
                    s.tremolo > 0 && o.pitch == previousPitch && step - previousStep <= s.tremolo;
                previousStep = step;
                previousPitch = o.pitch;
                if (tremolo) continue;
                const int bar = BarIndexOf(barStarts, step);
                const int position = step - barStarts[static_cast<size_t>(bar)];
                // s.grid sets the finest spacing kept: 4 keeps positions at multiples of 4, 8 at
                // multiples of 2, 16 every step.
                if (position % (16 / s.grid) != 0) continue;
                auto it = rankOf.find(step);
                // A step already claimed by an equal or lower rank keeps its note, so the first
                // listed track wins; rankOf spans all sources, so a later source wins a step only
                // with a strictly lower rank.
                if (it != rankOf.end() && it->second <= static_cast<int>(rank)) continue;
                rankOf[step] = static_cast<int>(rank);
                Candidate c;
                c.step = step;
                c.pitch = o.pitch;
                c.track = track;
                // For example, a rank-0 note at position 8 lasting at least four steps weighs 3 +
                // 0.5 + 0.25 = 3.75.
                c.weight = MetricWeight(position) + (rank == 0 ? 0.5 : 0.0) +
                           (o.lengthTicks >= 4 * ticksPerStep ? 0.25 : 0.0);
                byStep[step] = c;
            }
            if (!any)
                throw ContentError(where + ": track " + std::to_string(track) +
                                   " has no note-on in these bars");
        }
    }
    std::vector<Candidate> out;
    for (auto& [step, c] : byStep) {
        // byStep is ordered by step, so a note whose pitch differs from the note before gets 0.25
        // more, lifting the example above to 4.0.
        if (!out.empty() && out.back().pitch != c.pitch) c.weight += 0.25;
        out.push_back(c);
    }
    return out;
}

// Inside every run of notes on neighbouring steps longer than maxRun, the
// lightest note goes (of equal ones, the one nearest the run's middle) until
// no run is too long.
void LimitRuns(std::vector<Candidate>& notes, int maxRun) {
    // Each pass removes one note from the first run found too long and rescans from the start,
    // since the removal can split a run into pieces that are still too long.
    for (;;) {
        size_t begin = 0;
        bool changed = false;
        while (begin < notes.size()) {
            size_t end = begin + 1;
            while (end < notes.size() && notes[end].step == notes[end - 1].step + 1) ++end;
            if (static_cast<int>(end - begin) > maxRun) {
                const double middle =
                    (static_cast<double>(begin) + static_cast<double>(end - 1)) / 2;
                size_t lightest = begin;
                for (size_t i = begin; i < end; ++i) {
                    const auto key =
                        std::pair(notes[i].weight, std::abs(static_cast<double>(i) - middle));
                    const auto best = std::pair(notes[lightest].weight,
                                                std::abs(static_cast<double>(lightest) - middle));
                    // Pairs compare weight first, then distance from the middle; on a full tie the
                    // earlier index stays. A run at indices 10..14 of equal weights with maxRun 4
                    // loses index 12, leaving two runs of two.
                    if (key < best) lightest = i;
                }
                notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(lightest));
                changed = true;
                break;
            }
            begin = end;
        }
        if (!changed) return;
    }
}

// Marks k of the notes at the given indices as kept: the heaviest, and of
// the weight that does not fit whole, notes spread evenly over those of that
// weight.
void KeepHeaviest(const std::vector<Candidate>& notes, const std::vector<size_t>& indices, size_t k,
                  std::vector<bool>& kept) {
    // Heaviest weight first; notes already kept are left out so they are not counted twice.
    std::map<double, std::vector<size_t>, std::greater<>> byWeight;
    for (size_t i : indices)
        if (!kept[i]) byWeight[notes[i].weight].push_back(i);
    for (const auto& [weight, members] : byWeight) {
        const size_t m = members.size();
        const size_t take = std::min(k, m);
        // The centres of take equal parts of the m notes.
        for (size_t t = 0; t < take; ++t) {
            // For m = 5 and take = 2 this gives 0.5·2.5 − 0.5 = 0.75 → 1 and 1.5·2.5 − 0.5 = 3.25
            // → 3, so members 1 and 3; with take equal to m it gives every member. Members are in
            // step order, so the spread is over time.
            const auto at = static_cast<size_t>(
                std::lround((static_cast<double>(t) + 0.5) * static_cast<double>(m) /
                                static_cast<double>(take) -
                            0.5));
            kept[members[std::min(at, m - 1)]] = true;
        }
        k -= take;
    }
}

// Keeps about count notes, the first and the last among them. The notes are
// shared out bar by bar at one rate (notes a second) that a bar with fewer
// notes than that keeps whole: calm passages stay calm, busy ones all come
// down to the same rate. In each bar the heaviest notes stay.
void ThinTo(std::vector<Candidate>& notes, size_t count, const std::vector<int>& barStarts,
            const std::vector<int64_t>& starts) {
    if (notes.size() <= count || notes.size() <= 2) return;
    std::map<int, std::vector<size_t>> byBar;
    for (size_t i = 0; i < notes.size(); ++i)
        byBar[BarIndexOf(barStarts, notes[i].step)].push_back(i);
    auto barMs = [&](int bar) {
        const size_t from = static_cast<size_t>(barStarts[static_cast<size_t>(bar)]);
        const size_t to = static_cast<size_t>(bar) + 1 < barStarts.size()
                              ? static_cast<size_t>(barStarts[static_cast<size_t>(bar) + 1])
                              : starts.size() - 1;
        return static_cast<double>(starts[to] - starts[from]);
    };
    // keptAt never falls as rate grows; a bar counts whole once rate times its length reaches its
    // note count.
    auto keptAt = [&](double rate) {
        double total = 0.0;
        for (const auto& [bar, members] : byBar)
            total += std::min(static_cast<double>(members.size()), rate * barMs(bar));
        return total;
    };
    // high doubles until the rate keeps at least count notes; the bars' whole counts sum to
    // notes.size(), which exceeds count.
    double low = 0.0, high = 1.0;  // notes per millisecond
    while (keptAt(high) < static_cast<double>(count)) high *= 2;
    // Sixty halvings narrow [low, high] around the least rate that reaches count, and high, on the
    // reaching side, is the one used.
    for (int i = 0; i < 60; ++i) {
        const double middle = (low + high) / 2;
        (keptAt(middle) < static_cast<double>(count) ? low : high) = middle;
    }

    std::vector<bool> kept(notes.size(), false);
    // The first and last notes are pinned before the bars share out the rest.
    kept.front() = kept.back() = true;
    double share = 0.0;
    long given = 0;
    for (const auto& [bar, members] : byBar) {
        share += std::min(static_cast<double>(members.size()), high * barMs(bar));
        // The running sum is rounded, not each bar's share, so rounding errors do not pile up:
        // shares of 1.4, 1.4 and 1.4 give 1, 2 and 1 notes, 4 in all.
        long k = std::lround(share) - given;
        given += k;
        long pinned = 0;
        for (size_t i : members) pinned += kept[i];
        // k stays between the notes already pinned in this bar and the bar's note count; given
        // takes k before this clamp, so the total can stray from count where the clamp acts.
        k = std::clamp<long>(k, pinned, static_cast<long>(members.size()));
        KeepHeaviest(notes, members, static_cast<size_t>(k - pinned), kept);
    }
    std::vector<Candidate> out;
    for (size_t i = 0; i < notes.size(); ++i)
        if (kept[i]) out.push_back(notes[i]);
    notes = std::move(out);
}

// Where each note would sit by pitch alone: 1..5 across its phrase's range,
// a range narrower than a fifth widened about its middle.
std::vector<double> PitchPositions(const std::vector<Candidate>& notes,
                                   const std::vector<int>& barStarts, int phraseBars) {
    std::map<int, std::pair<int, int>> ranges;  // phrase -> lowest, highest pitch
    // Phrases are blocks of phraseBars bars counted from bar index 0.
    auto phraseOf = [&](const Candidate& c) { return BarIndexOf(barStarts, c.step) / phraseBars; };
    for (const Candidate& c : notes) {
        auto [it, fresh] = ranges.try_emplace(phraseOf(c), c.pitch, c.pitch);
        it->second.first = std::min(it->second.first, c.pitch);
        it->second.second = std::max(it->second.second, c.pitch);
    }
    constexpr double kNarrowest = 7.0;  // semitones
    std::vector<double> positions;
    for (const Candidate& c : notes) {
        double lo = ranges[phraseOf(c)].first, hi = ranges[phraseOf(c)].second;
        // Widening keeps hi − lo at 7 or more, so the division below never divides by zero; a
        // phrase spanning pitches 60..64 becomes 58.5..65.5.
        if (hi - lo < kNarrowest) {
            const double middle = (lo + hi) / 2;
            lo = middle - kNarrowest / 2;
            hi = middle + kNarrowest / 2;
        }
        // In that phrase, pitch 60 lies 1.5/7 of the way from position 1 to kLanes.
        positions.push_back(1.0 + (kLanes - 1) * (c.pitch - lo) / (hi - lo));
    }
    return positions;
}

// The lanes of all notes at once, by the least total cost over every choice:
// the state of a note is its lane, how many notes in a row (this one
// included, 5 meaning five or more) the lane has had, and whether those all
// share one pitch.
std::vector<int> ChooseLanes(const std::vector<Candidate>& notes,
                             const std::vector<double>& positions, bool hard) {
    constexpr double kAwayFromPitch = 1.0;     // per lane squared from the pitch position
    constexpr double kAgainstContour = 8.0;    // a step up that does not go right, or down left
    constexpr double kRepeatMoves = 10.0;      // a repeated pitch that leaves its lane
    constexpr double kRunSkipsLanes = 2.0;     // per lane skipped by a step of a tone or less
    constexpr double kTooLongInLane = 1000.0;  // a fifth note in a row on one lane
    constexpr int kNearSteps = 8;              // notes further apart than this are less bound
    constexpr double kFarFactor = 0.3;
    // Runs count 1..kRuns, the top value standing for kMaxLaneRun + 1 or more notes in a row.
    constexpr int kRuns = kMaxLaneRun + 1;
    constexpr int kStates = kLanes * kRuns * 2;
    // States pack the 0-based lane, run and pure into one index, pure in the lowest bit; the
    // decoding in the loop inverts it.
    auto index = [](int lane, int run, int pure) { return (lane * kRuns + (run - 1)) * 2 + pure; };
    const double infinity = std::numeric_limits<double>::infinity();

    const size_t n = notes.size();
    if (n == 0) return {};
    std::vector<std::array<double, kStates>> cost(n);
    std::vector<std::array<int, kStates>> from(n);
    auto away = [&](size_t i, int lane) {
        const double d = (lane + 1) - positions[i];
        return kAwayFromPitch * d * d;
    };
    cost[0].fill(infinity);
    // The first note starts a pure run of one in any lane, costing only its distance from its
    // pitch position.
    for (int lane = 0; lane < kLanes; ++lane) cost[0][index(lane, 1, 1)] = away(0, lane);
    for (size_t i = 1; i < n; ++i) {
        cost[i].fill(infinity);
        from[i].fill(-1);
        const int dp = notes[i].pitch - notes[i - 1].pitch;
        // Notes more than kNearSteps apart bind their lanes less: contour, repeat and skip costs
        // shrink to 0.3 of themselves.
        const double bind = notes[i].step - notes[i - 1].step <= kNearSteps ? 1.0 : kFarFactor;
        for (int s = 0; s < kStates; ++s) {
            if (cost[i - 1][s] == infinity) continue;
            const int pure0 = s % 2, run0 = (s / 2) % kRuns + 1, lane0 = s / 2 / kRuns;
            for (int lane = 0; lane < kLanes; ++lane) {
                const bool same = lane == lane0;
                const int run = same ? std::min(run0 + 1, kRuns) : 1;
                // A run stays pure only while it keeps its lane and repeats its pitch; a move
                // starts a new pure run of one.
                const int pure = same ? (pure0 && dp == 0) : 1;
                double c = cost[i - 1][s] + away(i, lane);
                // For a rise of 2 semitones from lane index 1 to 4 no contour cost applies, but 2
                // lanes are skipped, adding 4 times bind.
                if ((dp > 0 && lane <= lane0) || (dp < 0 && lane >= lane0))
                    c += kAgainstContour * bind;
                if (dp == 0 && !same) c += kRepeatMoves * bind;
                if (dp != 0 && std::abs(dp) <= 2 && std::abs(lane - lane0) > 1)
                    c += kRunSkipsLanes * (std::abs(lane - lane0) - 1) * bind;
                // Once a run reaches kRuns, every further note in that lane pays again; unless
                // hard, a run repeating one pitch is spared.
                if (run == kRuns && (hard || !pure)) c += kTooLongInLane;
                const int to = index(lane, run, pure);
                if (c < cost[i][to]) {
                    cost[i][to] = c;
                    from[i][to] = s;
                }
            }
        }
    }
    // The cheapest final state wins; min_element takes the lowest index on ties.
    int state = static_cast<int>(std::min_element(cost[n - 1].begin(), cost[n - 1].end()) -
                                 cost[n - 1].begin());
    std::vector<int> lanes(n);
    // from[0] is never read, since the walk takes no predecessor at note 0.
    for (size_t i = n; i-- > 0;) {
        lanes[i] = state / 2 / kRuns + 1;
        if (i > 0) state = from[i][state];
    }
    return lanes;
}

std::string Fixed(double v, int decimals = 2) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    return buffer;
}

// Milliseconds as seconds with two decimals: 1500 gives "1.50 s".
std::string Seconds(int64_t ms) {
    return Fixed(static_cast<double>(ms) / 1000.0) + " s";
}

// The first note within kFirstNoteMs of step 0, and on level 1 not before
// kLevelOneFirstNoteMs; a refusal names the bar to start at instead.
void CheckFirstNote(const ChartDescription& d, const GeneratedChart& chart, int level) {
    if (chart.notes.empty()) return;
    const std::vector<int64_t>& starts = chart.stepStartsMs;
    // Bars count from 1; a bar's first step is turned into milliseconds.
    auto barStartMs = [&](int bar) {  // counted from 1
        return starts[static_cast<size_t>(chart.barStarts[static_cast<size_t>(bar - 1)])];
    };
    const int bars = static_cast<int>(chart.barStarts.size());
    const int64_t first = starts[static_cast<size_t>(chart.notes.front().step)];
    if (first > kFirstNoteMs) {
        // Walks forward while the next bar still starts by kFirstNoteMs, so the suggestion is the
        // latest bar that begins in time, or bar 1.
        int bar = 1;  // the last that starts in time
        while (bar < bars && barStartMs(bar + 1) <= kFirstNoteMs) ++bar;
        throw ContentError(d.origin + ": the first note comes " + Seconds(first) +
                           " after the start; a chart's first note comes within " +
                           Seconds(kFirstNoteMs) + ": take notes from bar " + std::to_string(bar) +
                           " (at " + Seconds(barStartMs(bar)) + ") or sooner");
    }
    if (level == 1 && first < kLevelOneFirstNoteMs) {
        // Stops at the first bar starting at or after kLevelOneFirstNoteMs, or at the last bar if
        // none does.
        int bar = 1;  // the first that starts late enough
        while (bar < bars && barStartMs(bar) < kLevelOneFirstNoteMs) ++bar;
        throw ContentError(
            d.origin + ": the first note comes " + Seconds(first) +
            " after the start; on level 1 it comes " + Seconds(kLevelOneFirstNoteMs) +
            " or later, for a beginner to find the keys: start at bar " + std::to_string(bar));
    }
}

}  // namespace

DensityRange LevelDensity(int level) {
    // Allowed mean notes per second, minimum and maximum, for levels 1 to 6; neighbouring levels
    // share a bound.
    static constexpr DensityRange kRanges[] = {{1.0, 1.6}, {1.6, 2.2}, {2.2, 3.0},
                                               {3.0, 3.8}, {3.8, 4.8}, {4.8, 6.5}};
    if (level < 1 || level > 6)
        throw ContentError("level " + std::to_string(level) + " is not 1..6");
    return kRanges[level - 1];
}

int DefaultMaxRun(int level) {
    static constexpr int kRuns[] = {2, 3, 4, 6, 8, 16};
    // Called only for its throw on a level outside 1..6; the result is dropped.
    LevelDensity(level);  // checks the level
    return kRuns[level - 1];
}

GeneratedChart GenerateChart(const MidiFile& synced, const ChartDescription& d, ChartLevel level) {
    const DensityRange range = LevelDensity(level.level);
    GeneratedChart chart;
    // Order matters: the step count needs the tempos and music length, and bar starts and step
    // times need the step count, tail included.
    chart.tempos = TempoListOfSynced(synced);
    const int musicSteps = MusicSteps(synced);
    chart.stepCount = StepsWithTail(chart.tempos, musicSteps);
    chart.barStarts = BarStarts(synced, chart.stepCount);
    chart.stepStartsMs = StepStartsMs(chart.tempos, chart.stepCount);

    // A positive max-run in the description overrides the level's default.
    const int maxRun = d.maxRun > 0 ? d.maxRun : DefaultMaxRun(level.level);
    if (level.level == 1 && maxRun > kLevelOneMaxRun)
        throw ContentError(d.origin + ": max-run=" + std::to_string(maxRun) +
                           ": a level-1 chart has at most " + std::to_string(kLevelOneMaxRun) +
                           " notes in a row at sixteenth spacing");
    if (d.density < range.min || d.density > range.max)
        throw ContentError(d.origin + ": density=" + Fixed(d.density) + " lies outside " +
                           Fixed(range.min, 1) + ".." + Fixed(range.max, 1) +
                           ", the range of level " + std::to_string(level.level));

    std::vector<Candidate> notes = CollectCandidates(synced, d, chart.barStarts, musicSteps);
    // Run limiting comes before thinning, so the density target is met from notes that survive the
    // cuts.
    LimitRuns(notes, maxRun);
    if (notes.size() >= 2) {
        // span is in seconds from the first to the last candidate; density 2.0 over 30.5 s targets
        // lround(61.0) = 61 notes, and never fewer than 2.
        const double span =
            static_cast<double>(chart.stepStartsMs[static_cast<size_t>(notes.back().step)] -
                                chart.stepStartsMs[static_cast<size_t>(notes.front().step)]) /
            1000.0;
        ThinTo(notes, static_cast<size_t>(std::max(2L, std::lround(d.density * span))),
               chart.barStarts, chart.stepStartsMs);
    }
    const std::vector<int> lanes =
        ChooseLanes(notes, PitchPositions(notes, chart.barStarts, d.phraseBars), level.hard);
    for (size_t i = 0; i < notes.size(); ++i)
        chart.notes.push_back({notes[i].step, lanes[i], notes[i].pitch, notes[i].track});
    // Needs chart.notes, barStarts and stepStartsMs filled, hence it runs after the lanes are set.
    CheckFirstNote(d, chart, level.level);

    std::vector<int> steps;
    for (const ChartNote& n : chart.notes) steps.push_back(n.step);
    const ChartFigures f = FiguresOf(steps, lanes, chart.stepStartsMs);
    // Thinning only removes notes, so candidates sparser than the density leave the mean below it;
    // the measured rate, notes over the first-to-last span, must lie in the level's range.
    if (f.meanPerSecond < range.min || f.meanPerSecond > range.max)
        throw ContentError(d.origin + ": the chart has " + std::to_string(f.notes) + " notes, " +
                           Fixed(f.meanPerSecond) + " a second, outside " + Fixed(range.min, 1) +
                           ".." + Fixed(range.max, 1) + " of level " + std::to_string(level.level) +
                           ": the notes lines give too few notes for density=" + Fixed(d.density));
    return chart;
}

ChartFigures FiguresOf(const std::vector<int>& noteSteps, const std::vector<int>& lanes,
                       const std::vector<int64_t>& starts) {
    ChartFigures f;
    f.notes = static_cast<int>(noteSteps.size());
    // Length runs to the last step start, tail included.
    f.lengthSeconds = starts.empty() ? 0.0 : static_cast<double>(starts.back()) / 1000.0;
    if (noteSteps.empty()) return f;
    auto ms = [&](size_t i) { return starts[static_cast<size_t>(noteSteps[i])]; };
    const int64_t span = ms(noteSteps.size() - 1) - ms(0);
    // One note, or notes all at one time, give a span of 0 and a mean of 0.
    f.meanPerSecond = span > 0 ? f.notes * 1000.0 / static_cast<double>(span) : 0.0;
    size_t window = 0;
    int sixteenthRun = 1, laneRun = 1;
    f.longestSixteenthRun = f.longestLaneRun = 1;
    for (size_t i = 0; i < noteSteps.size(); ++i) {
        while (ms(i) - ms(window) >= 2000) ++window;
        // window is the first note less than 2000 ms before note i: notes at 0, 500, 1000, 1900
        // and 2100 ms leave 4 in the window at 2100, a peak of 2.0 a second.
        f.peakPerSecond = std::max(f.peakPerSecond, static_cast<double>(i - window + 1) / 2.0);
        if (i == 0) continue;
        sixteenthRun = noteSteps[i] == noteSteps[i - 1] + 1 ? sixteenthRun + 1 : 1;
        // Where lanes is shorter than noteSteps, notes past its end break the lane run.
        laneRun = i < lanes.size() && lanes[i] == lanes[i - 1] ? laneRun + 1 : 1;
        f.longestSixteenthRun = std::max(f.longestSixteenthRun, sixteenthRun);
        f.longestLaneRun = std::max(f.longestLaneRun, laneRun);
    }
    return f;
}

std::string PlainChartText(const GeneratedChart& chart, const ChartHeaderText& header) {
    const char* kEnd = "\r\n";
    // Five header lines, then one "step,bpm" line per tempo change, each ended by CRLF.
    std::string text = header.title + kEnd + header.music + kEnd + header.back + kEnd +
                       header.object + kEnd + header.extra + kEnd;
    for (const TempoChange& t : chart.tempos)
        text += std::to_string(t.step) + "," + std::to_string(t.bpm) + kEnd;
    std::string steps(static_cast<size_t>(chart.stepCount), '.');
    // Each step is '.' or its lane's letter, Z for lane 1 through B for lane 5; a later note on
    // the same step overwrites an earlier one.
    for (const ChartNote& n : chart.notes) steps[static_cast<size_t>(n.step)] = "ZXCVB"[n.lane - 1];
    for (size_t b = 0; b < chart.barStarts.size(); ++b) {
        const size_t from = static_cast<size_t>(chart.barStarts[b]);
        // One text line per bar holds that bar's steps; the last bar runs to stepCount.
        const size_t to = b + 1 < chart.barStarts.size()
                              ? static_cast<size_t>(chart.barStarts[b + 1])
                              : steps.size();
        text += steps.substr(from, to - from) + kEnd;
    }
    return text;
}

}  // namespace korv::chartgen
