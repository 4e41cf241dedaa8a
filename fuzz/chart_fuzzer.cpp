// libFuzzer target over the chart reader and the unscrambler: any bytes as a
// plain chart, as the line of a scrambled chart, and through an encode and
// decode round trip. Besides what the sanitizers catch, it stops on a broken
// promise of the reader (buffers within their sizes, counts that agree) and
// on a round trip that does not give back its text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chart_format/chart_format.h"

namespace {

void CheckReading(const korv::ChartReading& r) {
    const korv::ChartBuffers& c = r.chart;
    if (c.StepCount < 0 || c.StepCount > korv::kChartSteps) __builtin_trap();
    int32_t notes = 0;
    for (int i = 0; i < korv::kChartSteps; ++i) {
        if (c.ChartNotes[i] > 5) __builtin_trap();
        if (i >= c.StepCount && c.ChartNotes[i] != 0) __builtin_trap();
        notes += c.ChartNotes[i] != 0;
    }
    if (notes != c.NoteCount) __builtin_trap();
    if (r.errors.empty()) {
        // A chart the game accepts has a tempo it can divide by.
        if (c.TempoBpm[0] <= 0) __builtin_trap();
        if (r.totalSteps > korv::kChartSteps) __builtin_trap();
        if (c.PlayCaption != c.ChartHeader.Title + " ") __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    CheckReading(korv::ReadChartText(input));

    // As a scrambled chart: the first field is the line, and what it decodes
    // to is read back as the game does, a line end added.
    const korv::DecodedChart d = korv::DecodeChart(korv::FirstChartField(input));
    if (d.status == korv::DecodeStatus::Ok) {
        if (d.text.empty()) __builtin_trap();
        CheckReading(korv::ReadChartText(d.text + "\r\n"));
    } else if (!d.text.empty()) {
        __builtin_trap();
    }

    if (size <= korv::kMaxScrambledBytes) {
        const uint8_t key = size > 0 ? data[size / 2] : 0;
        const korv::DecodedChart back = korv::DecodeChart(korv::EncodeChart(input, key));
        const korv::DecodeStatus expected =
            size > 0 ? korv::DecodeStatus::Ok : korv::DecodeStatus::NoData;
        if (back.status != expected || back.text != input) __builtin_trap();
    }
    return 0;
}
