// The built-in song table, the default records and ranking, and the rank
// labels.
#pragma once

#include "model/song_data.h"

namespace korv {

// The twelve labels, "F  " for index 0 up to "MAX" for index 11.
void BuildRankLetters(SongData& d);
// Entries 0..19 from the built-in table, every field but the records.
void InitSongTable(SongData& d);
// The default ranking, and zero records for entries 0..19; unlock flags stay.
void InitRecords(SongData& d);

}  // namespace korv
