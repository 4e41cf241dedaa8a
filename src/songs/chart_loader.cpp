#include "songs/chart_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "game/game.h"
#include "platform/errors.h"
#include "platform/vocabulary.h"

namespace korv {

namespace {

enum class FileRead { Ok, Missing, Unreadable, NoHandle };

FileRead ReadWholeFile(const std::string& path, std::string& out) {
    out.clear();
    // Non-blocking, so that a named pipe in the data folder cannot hang the load.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE) return FileRead::NoHandle;
        if (errno == ENOENT || errno == ENOTDIR) return FileRead::Missing;
        return FileRead::Unreadable;
    }
    FileRead result = FileRead::Ok;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = FileRead::Unreadable;
    } else {
        out.reserve(static_cast<size_t>(st.st_size));
        char buf[65536];
        for (;;) {
            const ssize_t n = read(fd, buf, sizeof buf);
            if (n == 0) break;
            if (n < 0) {
                if (errno == EINTR) continue;
                result = FileRead::Unreadable;
                break;
            }
            out.append(buf, static_cast<size_t>(n));
        }
    }
    close(fd);
    return result;
}

// Replaces whatever file of that name is there with a new one. A symbolic link
// in its place is removed, never followed, so that a stray link cannot make
// the loader clobber another file.
bool WriteWholeFile(const std::string& path, const std::string& data) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; done < data.size();) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0) ok = false;
    return ok;
}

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
        case ChartError::TempWriteFailed:
            reason = "一時ファイル(" + dataDir + kChartTempFile + ")に書き込めません。";
            break;
        case ChartError::TempReadFailed:
            reason = "一時ファイル(" + dataDir + kChartTempFile + ")を読み取れません。";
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

// Unscrambles the line and takes the plain text through the temporary file,
// as the rest of the load reads it. The temporary file is removed on every
// path that may have created it.
bool ReadThroughTempFile(Game& g, const std::string& name, std::string_view line,
                         std::string& text) {
    const DecodedChart decoded = DecodeChart(line);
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
    const std::string temp = g.DataDir + kChartTempFile;
    const std::string written = decoded.text + "\r\n";
    const bool wrote = WriteWholeFile(temp, written);
    const bool readBack = wrote && ReadWholeFile(temp, text) == FileRead::Ok && text == written;
    unlink(temp.c_str());
    if (!wrote) return Refuse(g, name, {ChartError::TempWriteFailed});
    if (!readBack) return Refuse(g, name, {ChartError::TempReadFailed});
    return true;
}

}  // namespace

bool LoadChart(Game& g, const std::string& name) {
    std::string bytes;
    const FileRead read =
        IsInsideDataDir(name) ? ReadWholeFile(g.DataDir + name, bytes) : FileRead::Missing;
    if (read == FileRead::NoHandle) NoFileHandle(g);
    g.chart.ChartFile = name;
    if (read == FileRead::Missing) return Refuse(g, name, {ChartError::MissingFile});
    if (read == FileRead::Unreadable) return Refuse(g, name, {ChartError::UnreadableFile});

    std::string text;
    if (HasScrambledSuffix(name)) {
        if (!ReadThroughTempFile(g, name, FirstChartField(bytes), text)) return false;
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
