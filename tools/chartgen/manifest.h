// The song manifest, content/songs.csv: one row per song of the built-in
// table, in table order, with every column of the table and the files the
// song uses. The build makes the game's table, the music, the charts and the
// pictures from it (cmake/SongManifest.cmake reads it for the build; this is
// the reader of the tools and the tests). Plain comma-separated fields,
// nothing quoted, a header line first:
//
//   row,title,code,chart,hard,jacket,genre,level,bpm,unlocked,music,background,object
//   0,Troyka,TRO,01.sdx,0,tro.png,RUS-FOLK-ARR,1,100～180,0,tro.mid,tro_bg.jpg,tro_note.png
//
// Rows go up in file order (the build wants them 0 up without a gap: they are
// the table's rows, and a tool's test may list a few); hard and unlocked are
// 0 or 1; the
// level is a number. An empty background or object means none (the plain
// backdrop, the built-in note). No field holds a semicolon, a double quote or
// a backslash.
#pragma once

#include <string>
#include <vector>

namespace korv::chartgen {

struct ManifestRow {
    int row = 0;
    std::string title, code, chart;
    bool hard = false;
    std::string jacket, genre, level, bpm;
    bool unlocked = false;
    std::string music, background, object;
};

// Throws contentgen::ContentError naming the line for a malformed manifest.
std::vector<ManifestRow> ParseManifest(const std::string& origin, const std::string& text);
std::vector<ManifestRow> ReadManifest(const std::string& path);
// The row of that number; throws when there is none.
const ManifestRow& ManifestRowOf(const std::vector<ManifestRow>& rows, int row);

}  // namespace korv::chartgen
