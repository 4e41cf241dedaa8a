/*
 * Turns the parsed lines of a chart description into a ChartDescription. FromSource reads the one
 * chart record's numbers, then each notes record in file order through ReadBars and ReadTracks,
 * refusing a bar range that overlaps one read before it, and finally sorts the sources by first
 * bar. ParseChartDescription and ReadChartDescription differ only in whether the text comes from a
 * string or a file.
 */
#include "chartgen/chart_description.h"

#include <algorithm>
#include <charconv>

#include "contentgen/source_file.h"

namespace korv::chartgen {
namespace {

using contentgen::Record;

// A whole number of min..max that fills the text, or nothing.
bool ParseWhole(std::string_view text, int min, int max, int& out) {
    // from_chars stops at the first character it cannot use, so the ptr == end test refuses
    // trailing text such as "12a"; a leading minus parses but fails the range test, and empty text
    // is refused outright.
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return !text.empty() && ec == std::errc() && ptr == end && out >= min && out <= max;
}

constexpr int kMaxBar = 1000;
constexpr int kMaxTrack = 255;

void ReadBars(const Record& r, NoteSource& s) {
    const std::string bars = r.Text("bars");
    // Without a dash one number is both ends, so bars=7 means bars 7 to 7; with one, "4-21" splits
    // into 4 and 21 around it.
    const size_t dash = bars.find('-');
    const std::string_view all(bars);
    const bool ok =
        dash == std::string::npos
            ? ParseWhole(all, 1, kMaxBar, s.firstBar) && ParseWhole(all, 1, kMaxBar, s.lastBar)
            : ParseWhole(all.substr(0, dash), 1, kMaxBar, s.firstBar) &&
                  ParseWhole(all.substr(dash + 1), 1, kMaxBar, s.lastBar);
    if (!ok || s.firstBar > s.lastBar)
        r.Fail("bars=" + bars + " is not FIRST-LAST, two bar numbers from 1 in rising order");
}

void ReadTracks(const Record& r, NoteSource& s) {
    const std::string tracks = r.Text("tracks");
    std::string_view rest(tracks);
    // Each pass takes the text up to the next comma, or all of it when none is left, so an empty
    // item, as in "1,,2" or a trailing comma, fails ParseWhole.
    while (true) {
        const size_t comma = rest.find(',');
        int track = 0;
        if (!ParseWhole(rest.substr(0, comma), 0, kMaxTrack, track))
            r.Fail("tracks=" + tracks + " is not a list of track numbers such as 1,3");
        if (std::find(s.tracks.begin(), s.tracks.end(), track) != s.tracks.end())
            r.Fail("tracks=" + tracks + " names track " + std::to_string(track) + " twice");
        s.tracks.push_back(track);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
}

ChartDescription FromSource(const contentgen::SourceFile& file) {
    const std::string& origin = file.origin;
    file.AllowKinds({"chart", "notes"});
    ChartDescription d;
    d.origin = origin;
    const Record& chart = file.Only("chart");
    d.density = chart.Number("density", 0.1, 20.0);
    d.maxRun = chart.IntegerOr("max-run", 0, 1, 64);
    d.phraseBars = chart.IntegerOr("phrase", 2, 1, 64);
    chart.Finish();

    for (const Record* r : file.All("notes")) {
        NoteSource s;
        ReadBars(*r, s);
        ReadTracks(*r, s);
        s.grid = std::stoi(r->ChoiceOr("grid", "16", {"16", "8", "4"}));
        s.tremolo = r->IntegerOr("tremolo", 0, 0, 64);
        r->Finish();
        // Bar ranges include both ends, so 4-21 and 21-30 overlap on bar 21: two ranges overlap
        // exactly when each starts no later than the other ends.
        for (const NoteSource& other : d.sources)
            if (s.firstBar <= other.lastBar && other.firstBar <= s.lastBar)
                r->Fail("bars " + std::to_string(s.firstBar) + "-" + std::to_string(s.lastBar) +
                        " overlap bars " + std::to_string(other.firstBar) + "-" +
                        std::to_string(other.lastBar) + " of an earlier line");
        d.sources.push_back(std::move(s));
    }
    if (d.sources.empty())
        throw contentgen::ContentError(origin + ": no notes line: where do the notes come from?");
    // With overlaps refused no two sources share a first bar, so even this unstable sort gives a
    // single order, the bar order that sources promises.
    std::sort(d.sources.begin(), d.sources.end(),
              [](const NoteSource& a, const NoteSource& b) { return a.firstBar < b.firstBar; });
    return d;
}

}  // namespace

ChartDescription ParseChartDescription(const std::string& origin, const std::string& text) {
    return FromSource(contentgen::ParseSourceText(origin, text));
}

ChartDescription ReadChartDescription(const std::string& path) {
    return FromSource(contentgen::ReadSourceFile(path));
}

}  // namespace korv::chartgen
