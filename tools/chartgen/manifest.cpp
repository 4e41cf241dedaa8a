#include "chartgen/manifest.h"

#include <sstream>

#include "contentgen/source_file.h"
#include "files/file_io.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;

constexpr size_t kMaxManifestBytes = 1024 * 1024;
constexpr const char* kHeader = "row,code,chart,jacket,music,background,object";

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

}  // namespace

std::vector<ManifestRow> ParseManifest(const std::string& origin, const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    std::vector<ManifestRow> rows;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto bad = [&](const std::string& why) {
            throw ContentError(origin + ":" + std::to_string(number) + ": " + why);
        };
        if (number == 1) {
            if (line != kHeader) bad(std::string("the first line must be ") + kHeader);
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string> f = Fields(line);
        if (f.size() != 7) bad("a row has 7 fields, this one " + std::to_string(f.size()));
        ManifestRow r;
        try {
            size_t used = 0;
            r.row = std::stoi(f[0], &used);
            if (used != f[0].size()) throw std::invalid_argument(f[0]);
        } catch (const std::exception&) {
            bad("the row number \"" + f[0] + "\" is not a number");
        }
        r.code = f[1];
        r.chart = f[2];
        r.jacket = f[3];
        r.music = f[4];
        r.background = f[5];
        r.object = f[6];
        for (const ManifestRow& other : rows)
            if (other.row == r.row) bad("row " + f[0] + " is listed twice");
        rows.push_back(std::move(r));
    }
    if (number == 0) throw ContentError(origin + ": the manifest is empty");
    return rows;
}

std::vector<ManifestRow> ReadManifest(const std::string& path) {
    std::string text;
    if (const FileResult read = ReadWholeFile(path, kMaxManifestBytes, text); !read)
        throw ContentError(read.message);
    return ParseManifest(path, text);
}

const ManifestRow& ManifestRowOf(const std::vector<ManifestRow>& rows, int row) {
    for (const ManifestRow& r : rows)
        if (r.row == row) return r;
    throw ContentError("the manifest has no row " + std::to_string(row));
}

}  // namespace korv::chartgen
