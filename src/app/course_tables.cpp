/*
 * Builds selection lists of the form "SS", two-digit rows, "EE", and reads that same layout back,
 * so entry k sits at characters 2k and 2k+1. It also splits a stage's result text into a failed
 * flag, a rank and a score, all through LeadingNumber.
 */
#include "app/course_tables.h"

#include <iterator>
#include <limits>

namespace korv {

namespace {

constexpr std::string_view kStageRows[] = {"140002", "0306", "081218", "1605"};
constexpr std::string_view kListStart = "SS";
constexpr std::string_view kListEnd = "EE";

// A text shorter than from gives an empty view, where substr would throw once from passed the end.
std::string_view Tail(std::string_view text, size_t from) {
    return from < text.size() ? text.substr(from) : std::string_view();
}

}  // namespace

std::string_view CourseStageRows(int stage) {
    if (stage < 1 || stage > static_cast<int>(std::size(kStageRows))) return {};
    return kStageRows[stage - 1];
}

std::string CourseSelectList(int stage) {
    return std::string(kListStart) + std::string(CourseStageRows(stage)) + std::string(kListEnd);
}

std::string FreePlaySelectList(const SongData& d) {
    std::string list(kListStart);
    for (size_t i = 0; i + 1 < FreePlayOrder.size(); i += 2) {
        const int row = (FreePlayOrder[i] - '0') * 10 + (FreePlayOrder[i + 1] - '0');
        if (d.Songs[row].Unlocked == 1) list += FreePlayOrder.substr(i, 2);
    }
    return list + std::string(kListEnd);
}

int SelectListCount(std::string_view list) {
    // For example, "SS1400EE" has 8 characters, which is 4 pairs; less the two marks, that makes 2
    // songs.
    const int n = static_cast<int>(list.size() / 2) - 2;
    return n > 0 ? n : 0;
}

int16_t SelectListRow(std::string_view list, int k) {
    if (k < 1 || k > SelectListCount(list)) return -1;
    // Entry 1 of "SS1400EE" reads characters 2 and 3, "14", which gives row 14.
    const char hi = list[2 * k], lo = list[2 * k + 1];
    if (hi < '0' || hi > '9' || lo < '0' || lo > '9') return -1;
    return static_cast<int16_t>((hi - '0') * 10 + (lo - '0'));
}

int32_t LeadingNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    // Digits stop adding once the value passes the limit, so the 64-bit value cannot overflow
    // however long the text is.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (value <= kLimit) value = value * 10 + (text[i] - '0');
    // A negative value is clamped one higher, so that its negation lands exactly on the lowest
    // 32-bit value.
    if (value > kLimit) value = kLimit + (negative ? 1 : 0);
    return static_cast<int32_t>(negative ? -value : value);
}

bool StageFailed(std::string_view result) {
    return result.substr(0, 2) == "-1";
}

int16_t StageRank(std::string_view result) {
    // Only the first two characters count: "0812345" gives rank 8, and a failed "-1..." gives -1.
    return static_cast<int16_t>(LeadingNumber(result.substr(0, 2)));
}

int32_t StageScore(std::string_view result) {
    return LeadingNumber(Tail(result, 2));
}

}  // namespace korv
