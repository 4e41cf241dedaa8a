// The content manifest, content/songs.csv: one row per song of the built-in
// table, in table order, naming the files the song uses. Plain
// comma-separated fields, nothing quoted, a header line first:
//
//   row,code,chart,jacket,music,background,object
//   0,TRO,01.sdx,tro.png,tro.mid,,
//
// An empty background or object means none (the plain backdrop, the built-in
// note).
#pragma once

#include <string>
#include <vector>

namespace korv::chartgen {

struct ManifestRow {
    int row = 0;
    std::string code, chart, jacket, music, background, object;
};

// Throws contentgen::ContentError naming the line for a malformed manifest.
std::vector<ManifestRow> ParseManifest(const std::string& origin, const std::string& text);
std::vector<ManifestRow> ReadManifest(const std::string& path);
// The row of that number; throws when there is none.
const ManifestRow& ManifestRowOf(const std::vector<ManifestRow>& rows, int row);

}  // namespace korv::chartgen
