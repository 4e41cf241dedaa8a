#include "songs/chart_loader.h"

#include "files/data_names.h"
#include "files/file_io.h"
#include "game/game.h"
#include "platform/errors.h"
#include "platform/vocabulary.h"

namespace korv {

namespace {

std::string Place(const ChartProblem& p) {
    if (p.field <= 0) return "";
    return "(第" + std::to_string(p.field) + "項目、" + std::to_string(p.line) + "行目)";
}

[[noreturn]] void NoFileHandle(Game& g) {
    g.platform.MessageBox("起動時にエラーが発生しました。終了します。", "エラー",
                          MessageIcon::Exclamation);
    g.play.StageResult = "-1FAILED";
    throw GameExit{1};
}

// The warning that refuses a chart: the file, then the reason on a line of its own.
std::string ChartRefusalText(const std::string& dataDir, const std::string& name,
                             const ChartProblem& p) {
    std::string reason;
    switch (p.error) {
        case ChartError::MissingFile:
            reason = "ファイルがありません。";
            break;
        case ChartError::UnreadableFile:
            reason = "ファイルを読み取れません。";
            break;
        case ChartError::ShortHeader:
            reason =
                "ヘッダーの5項目(タイトル、曲、背景画像、オブジェクト画像、予備)がそろって"
                "いません(" +
                std::to_string(p.value) + "項目しかありません)。";
            break;
        case ChartError::TempoWithoutValue:
            reason = "最後の項目" + Place(p) + "がテンポ指定の位置で、テンポの値がありません。";
            break;
        case ChartError::ValueOutOfRange:
            reason = "数値" + Place(p) + "が-32768から32767の範囲を超えています。";
            break;
        case ChartError::TooManySteps:
            reason = "ステップ数が2001を超えています" + Place(p) + "。";
            break;
        case ChartError::NoTempo:
            reason = "テンポの指定がありません。";
            break;
        case ChartError::TempoNotPositive:
            reason =
                std::string(p.value == 0 ? "最初のテンポ" : "テンポ") + Place(p) + "が0以下です。";
            break;
        case ChartError::LineTooLong:
            reason = "暗号化されたデータが32767文字を超えています。";
            break;
        case ChartError::FailedCheck:
            reason = kFailedCheckText;
            break;
        case ChartError::NoData:
            reason = "譜面のデータがありません。";
            break;
    }
    return "譜面ファイル(" + dataDir + name + ")を読み込めません。\r" + reason;
}

// The stage of a refused chart is not played; its outcome is the one a stage
// has that never started, as after an MP3 that cannot be opened.
void NotPlayed(Game& g) {
    g.chart.ChartFile.clear();
    g.play.StageResult = "00000";
}

bool Refuse(Game& g, const std::string& name, const ChartProblem& problem) {
    NotPlayed(g);
    g.platform.MessageBox(ChartRefusalText(g.DataDir, name, problem), kAppTitle,
                          MessageIcon::Exclamation);
    return false;
}

// Unscrambles the line. The plain text stays in memory: writing it to a
// scratch file first, as the format's first loader did, only made every
// scrambled chart fail in a data folder that cannot be written, such as an
// installed game's.
bool Unscramble(Game& g, const std::string& name, std::string_view line, std::string& text) {
    DecodedChart decoded = DecodeChart(line);
    switch (decoded.status) {
        case DecodeStatus::Ok:
            break;
        case DecodeStatus::FailedCheck:
            NotPlayed(g);
            g.platform.MessageBox(kFailedCheckText, kAppTitle, MessageIcon::Exclamation);
            return false;
        case DecodeStatus::NoData:
            return Refuse(g, name, {ChartError::NoData});
        case DecodeStatus::TooLong:
            return Refuse(g, name, {ChartError::LineTooLong});
    }
    text = std::move(decoded.text);
    return true;
}

}  // namespace

bool LoadChart(Game& g, const std::string& name) {
    std::string bytes;
    FileResult read;
    if (IsInsideDataDir(name))
        read = ReadWholeFile(g.DataDir + name, kMaxChartFileBytes, bytes);
    else
        read.failure = FileFailure::Missing;
    if (read.failure == FileFailure::NoHandle) NoFileHandle(g);
    g.chart.ChartFile = name;
    if (read.failure == FileFailure::Missing) return Refuse(g, name, {ChartError::MissingFile});
    if (!read) return Refuse(g, name, {ChartError::UnreadableFile});

    std::string text;
    if (HasScrambledSuffix(name)) {
        if (!Unscramble(g, name, FirstChartField(bytes), text)) return false;
    } else {
        text = std::move(bytes);
    }

    ChartReading reading = ReadChartText(text);
    if (!reading.errors.empty()) return Refuse(g, name, reading.errors.front());
    g.chart = std::move(reading.chart);
    g.chart.ChartFile = name;
    return true;
}

}  // namespace korv
