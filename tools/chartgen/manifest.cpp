/*
 * Turns the song manifest's text into ManifestRow records and finds rows by number. ReadManifest
 * loads the file under a size cap and hands the text to ParseManifest. ParseManifest checks the
 * header line, splits each later line on commas and checks field count, row order, flags, level
 * and required fields. It throws ContentError naming the origin and line at the first fault.
 * ManifestRowOf is a linear search over the parsed rows.
 */
#include "chartgen/manifest.h"

#include <sstream>

#include "contentgen/source_file.h"
#include "files/file_io.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;

// Files larger than this are refused by ReadWholeFile before any parsing.
constexpr size_t kMaxManifestBytes = 1024 * 1024;
constexpr const char* kHeader =
    "row,title,code,chart,hard,jacket,genre,level,bpm,unlocked,music,background,object";
// Must equal the number of names in kHeader; ParseManifest reads f[0]..f[12] by position once this
// count is checked.
constexpr size_t kColumns = 13;

// Splits on every comma with no quoting, and always returns at least one field: "a,,b" gives three
// fields with an empty middle, and a trailing comma gives an empty last field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// An empty string fails, so an empty row number or level is refused; signs, spaces and decimal
// points fail too.
bool AllDigits(const std::string& s) {
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::vector<ManifestRow> ParseManifest(const std::string& origin, const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::vector<ManifestRow> rows;
    int number = 0;
    // number counts every physical line, blank ones included, so each message points at the real
    // line of the file.
    while (std::getline(lines, line)) {
        ++number;
        // Drops a trailing carriage return so CRLF files still match kHeader exactly and carry no
        // stray character in the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto bad = [&](const std::string& why) {
            throw ContentError(origin + ":" + std::to_string(number) + ": " + why);
        };
        // The header must match exactly, with no extra spaces or columns, and is never taken as a
        // row.
        if (number == 1) {
            if (line != kHeader) bad(std::string("the first line must be ") + kHeader);
            continue;
        }
        if (line.empty()) continue;
        if (line.find_first_of(";\"\\") != std::string::npos) bad("a field holds a ; \" or \\");
        const std::vector<std::string> f = Fields(line);
        if (f.size() != kColumns)
            bad("a row has " + std::to_string(kColumns) + " fields, this one " +
                std::to_string(f.size()));
        // The four-digit cap keeps std::stoi inside int range: "9999" is accepted, while "12345"
        // is refused before stoi sees it.
        if (!AllDigits(f[0]) || f[0].size() > 4)
            bad("the row number \"" + f[0] + "\" is not a number");
        const int row = std::stoi(f[0]);
        // Strictly rising, so a duplicate is refused too: rows 0, 2, 2 fail at the second 2, but
        // the gap from 0 to 2 passes here.
        if (!rows.empty() && row <= rows.back().row)
            bad("row " + f[0] + " after row " + std::to_string(rows.back().row) +
                ": rows go up in file order");
        // Only the exact strings "0" and "1" pass; "true" or an empty field throws.
        auto flag = [&](const std::string& what, const std::string& value) {
            if (value != "0" && value != "1") bad(what + " is 0 or 1, not \"" + value + "\"");
            return value == "1";
        };
        ManifestRow r;
        r.row = row;
        r.title = f[1];
        r.code = f[2];
        r.chart = f[3];
        r.hard = flag("hard", f[4]);
        r.jacket = f[5];
        r.genre = f[6];
        r.level = f[7];
        r.bpm = f[8];
        r.unlocked = flag("unlocked", f[9]);
        r.music = f[10];
        r.background = f[11];
        r.object = f[12];
        // The level must be all digits but stays a string; bpm is not checked, so a range like the
        // header example's passes.
        if (!AllDigits(r.level)) bad("the level \"" + r.level + "\" is not a number");
        // genre, bpm, background and object may be empty; only these five are required.
        for (const auto& [what, value] : {std::pair{"title", r.title},
                                          {"code", r.code},
                                          {"chart", r.chart},
                                          {"jacket", r.jacket},
                                          {"music", r.music}})
            if (value.empty()) bad(std::string("the ") + what + " is empty");
        rows.push_back(std::move(r));
    }
    // Reached only when the text has no line at all; a header-only manifest returns an empty
    // vector without error.
    if (number == 0) throw ContentError(origin + ": the manifest is empty");
    return rows;
}

std::vector<ManifestRow> ReadManifest(const std::string& path) {
    std::string text;
    if (const FileResult read = ReadWholeFile(path, kMaxManifestBytes, text); !read)
        throw ContentError(read.message);
    return ParseManifest(path, text);
}

// ParseManifest's rising order allows at most one match. The reference points into rows and is
// valid while that vector is unchanged.
const ManifestRow& ManifestRowOf(const std::vector<ManifestRow>& rows, int row) {
    for (const ManifestRow& r : rows)
        if (r.row == row) return r;
    throw ContentError("the manifest has no row " + std::to_string(row));
}

}  // namespace korv::chartgen
