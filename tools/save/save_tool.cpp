// korvanthe-save: the save file in plain text and back. The game keeps its
// ranking and records scrambled line by line; this tool prints the plain lines
// exactly as the game's reader sees them before it parses them, and scrambles
// plain lines with the game's line keys, so that any save, a damaged one
// included, can be read and written by hand.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_io.h"
#include "model/product.h"
#include "save_format/save_file_format.h"

namespace korv {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: korvanthe-save decode FILE     the plain lines of a save file, one a line\n"
    "       korvanthe-save encode IN OUT   a save file from a file of plain lines\n"
    "       korvanthe-save --help | --version\n";

int Usage(const std::string& why) {
    std::fprintf(stderr, "korvanthe-save: %s\n%s", why.c_str(), kUsage);
    return kExitUsage;
}

int Problem(const std::string& what) {
    std::fprintf(stderr, "korvanthe-save: %s\n", what.c_str());
    return kExitProblem;
}

bool ReadInput(const std::string& path, std::string& bytes, std::string& why) {
    const FileResult read = ReadWholeFile(path, kMaxSaveFileBytes, bytes);
    if (!read) why = read.message;
    return read.ok();
}

int Decode(const std::string& path) {
    std::string bytes, why;
    if (!ReadInput(path, bytes, why)) return Problem(why);
    const std::vector<std::string_view> lines = SplitSaveLines(bytes);
    const size_t shown = std::min(lines.size(), static_cast<size_t>(kMaxSaveLines));
    std::string out;
    for (size_t i = 0; i < shown; ++i)
        out += DecodeLine(lines[i], SaveLineKey(static_cast<int>(i))) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    // Where the game's reader stops: the lines shown do not tell.
    SongData scratch;
    const SaveReading reading = ReadSaveText(bytes, scratch);
    const char* file = path.c_str();
    const bool damaged = reading.stoppedByError && reading.errorLine <= kMaxSaveLines;
    if (lines.empty())
        std::fprintf(stderr,
                     "korvanthe-save: %s: the file is empty; the game reads nothing from it\n",
                     file);
    else if (damaged && static_cast<size_t>(reading.errorLine) > lines.size())
        std::fprintf(stderr,
                     "korvanthe-save: %s: the file ends after line %zu, inside the ranking; the "
                     "game reads what stands before\n",
                     file, lines.size());
    else if (damaged)
        std::fprintf(stderr,
                     "korvanthe-save: %s: the game stops reading at line %d, which it cannot "
                     "read; the lines after it are not read\n",
                     file, reading.errorLine);
    if (lines.size() > shown) {
        const std::string stop =
            damaged ? "" : "; the game stops reading at line " + std::to_string(kMaxSaveLines + 1);
        std::fprintf(stderr, "korvanthe-save: %s: %zu more lines not shown%s\n", file,
                     lines.size() - shown, stop.c_str());
    }
    return std::fflush(stdout) == 0 ? kExitOk : Problem("cannot write the plain lines");
}

// Why a plain line cannot go into a save, or "" when it can. The game's
// names and codes are printable ASCII; anything else would come back as other
// characters, or as more than one.
std::string LineProblem(std::string_view line) {
    for (size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x20 || b > 0x7E) {
            char text[96];
            std::snprintf(text, sizeof text,
                          "byte 0x%02X at column %zu is not a printable single-byte character", b,
                          i + 1);
            return text;
        }
    }
    return "";
}

int Encode(const std::string& in, const std::string& out) {
    std::string bytes, why;
    if (!ReadInput(in, bytes, why)) return Problem(why);
    const std::vector<std::string_view> lines = SplitSaveLines(bytes);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = in + ": line " + std::to_string(i + 1) + ": ";
        if (i >= static_cast<size_t>(kMaxSaveLines))
            return Problem(where + "a save holds at most " + std::to_string(kMaxSaveLines) +
                           " lines (5 ranking lines and 40 record lines)");
        if (const std::string problem = LineProblem(lines[i]); !problem.empty())
            return Problem(where + problem);
        text += EncodeLine(lines[i], SaveLineKey(static_cast<int>(i))) + "\r\n";
    }
    const FileResult written = WriteFileAtomically(out, text);
    return written ? kExitOk : Problem(written.message);
}

int Run(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? kExitOk : kExitProblem;
        }
        if (a == "--version") {
            std::printf("korvanthe-save (%s)\n", ProductVersionText().c_str());
            return std::fflush(stdout) == 0 ? kExitOk : kExitProblem;
        }
        if (a.starts_with("--")) return Usage("unknown option " + a);
    }
    if (args.empty()) return Usage("no command");
    if (args[0] == "decode") {
        if (args.size() != 2) return Usage("decode takes one file");
        return Decode(args[1]);
    }
    if (args[0] == "encode") {
        if (args.size() != 3) return Usage("encode takes an input and an output file");
        return Encode(args[1], args[2]);
    }
    return Usage("unknown command " + args[0]);
}

}  // namespace
}  // namespace korv

int main(int argc, char** argv) {
    // A write past a file-size limit (a quota, as a full disk) then fails as a
    // write, with EFBIG, and is reported, instead of ending the process
    // halfway through with SIGXFSZ.
    std::signal(SIGXFSZ, SIG_IGN);
    return korv::Run(std::vector<std::string>(argv + 1, argv + argc));
}
