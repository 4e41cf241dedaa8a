// korvanthe-chart: makes and checks the game's charts. People write charts as
// plain text; the game ships them scrambled. This tool scrambles them, turns a
// scrambled chart back into text, and reads charts exactly as the game reads
// them to report what the game would refuse and what it would play in a way
// the author likely did not mean.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "chart_format/chart_format.h"
#include "files/file_io.h"
#include "model/product.h"

namespace korv {
namespace {

namespace fs = std::filesystem;

// Exit codes: 0 when everything went well, 1 when a file could not be handled or a check found a
// problem, and 2 when the command line is wrong.
constexpr int kExitOk = 0;
constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: korvanthe-chart encode IN OUT [--key K]   plain text to the scrambled form\n"
    "       korvanthe-chart decode IN                 a scrambled chart to plain text on stdout\n"
    "       korvanthe-chart check FILE... [--data DIR] [--strict]\n"
    "                                                  read charts as the game does and report\n"
    "       korvanthe-chart --help | --version\n";

// The file's bytes, or nothing with the reason in why.
std::optional<std::string> ReadFile(const std::string& path, std::string& why) {
    // Reads with kMaxChartFileBytes as the limit; a missing file gets its own message, and any
    // other failure keeps the message that ReadWholeFile gave.
    std::string bytes;
    const FileResult read = ReadWholeFile(path, kMaxChartFileBytes, bytes);
    if (read) return bytes;
    why = read.failure == FileFailure::Missing ? path + " does not exist" : read.message;
    return std::nullopt;
}

std::string Place(const ChartProblem& p) {
    // A field of 0 or below means the problem has no place in the file, so the text starts without
    // one.
    if (p.field <= 0) return "";
    return "field " + std::to_string(p.field) + " (line " + std::to_string(p.line) + "): ";
}

std::string ProblemText(const ChartProblem& p) {
    switch (p.error) {
        case ChartError::MissingFile:
            return "the file does not exist";
        case ChartError::UnreadableFile:
            return "the file cannot be read";
        case ChartError::ShortHeader:
            return "the header needs five fields (title, music, background, object, extra); "
                   "the chart has " +
                   std::to_string(p.value);
        case ChartError::TempoWithoutValue:
            return Place(p) + "a tempo position as the very last field, without its tempo";
        case ChartError::ValueOutOfRange:
            return Place(p) + "value beyond the range -32768..32767";
        case ChartError::TooManySteps:
            return Place(p) + "the note rows reach past step 2001 here (" +
                   std::to_string(p.value) + " steps in all)";
        case ChartError::NoTempo:
            return "no tempo pair: the chart has no starting tempo";
        case ChartError::TempoNotPositive:
            // A value of 0 selects the wording for the starting tempo; any other value gives the
            // wording for a later tempo.
            return Place(p) + (p.value == 0 ? "the starting tempo" : "a tempo") + " of 0 or below";
        case ChartError::LineTooLong:
            return "the scrambled line is longer than 32767 characters";
        case ChartError::FailedCheck:
            return "not a scrambled chart of this game: the checksum does not match, or the "
                   "line is not pairs of hex digits (the game warns \"" +
                   std::string(kFailedCheckText) + "\")";
        case ChartError::NoData:
            return "the scrambled line carries no chart text";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Length of the chart's steps in ms, timed as the step clock times them:
// a sixteenth note per step, whole milliseconds with the hundredths spread
// over every hundred steps, a tempo entry taking effect at the step it names.
int64_t ChartLengthMs(const ChartBuffers& c) {
    // l is the step length in hundredths of a millisecond, truncated: 1500000 / 140 BPM gives
    // 10714, so base is 107 and frac is 14.
    auto stepLength = [](int bpm, int& base, int& frac) {
        const int l = static_cast<int>(1500000.0 / bpm);
        frac = l % 100;
        base = l / 100;
    };
    int base = 0, frac = 0, fracCounter = 0, index = 1;
    // Check calls this only when the reading has no errors, and a tempo of 0 or below is one of
    // those errors.
    stepLength(c.TempoBpm[0], base, frac);
    // The first step counts as fracCounter 0, so it is the longer length whenever frac is above 0.
    int stepMs = frac >= 1 ? base + 1 : base;
    int64_t total = 0;
    for (int step = 0; step < c.StepCount;) {
        total += stepMs;
        if (frac > 0) {
            // Of every hundred steps, those whose counter is below frac last base + 1: at 140 BPM
            // that gives 14 steps of 108 ms and 86 of 107 ms, which make exactly 10714 ms.
            fracCounter = (fracCounter + 1) % 100;
            stepMs = fracCounter < frac ? base + 1 : base;
        } else {
            stepMs = base;
        }
        ++step;
        // An entry switches the tempo once the counted steps equal the step it names, and the
        // counter carries on across the change. An entry whose step the clock has already passed
        // never matches, and every later entry waits behind it; Warnings reports these.
        if (index < kTempoEntries && step == c.TempoStep[index]) {
            stepLength(c.TempoBpm[index], base, frac);
            ++index;
            stepMs = fracCounter < frac ? base + 1 : base;
        }
    }
    return total;
}

bool OutsideDataDir(const std::string& name) {
    // An absolute name or any ".." component counts as outside, so "bg/../x.png" is refused even
    // though it stays inside.
    if (!name.empty() && name.front() == '/') return true;
    for (const auto& part : fs::path(name))
        if (part == "..") return true;
    return false;
}

std::string LastThreeLower(const std::string& s) {
    // Names shorter than three characters are kept whole; only ASCII capitals are lowered, so
    // "SONG.MID" gives "mid".
    std::string t = s.size() >= 3 ? s.substr(s.size() - 3) : s;
    for (char& ch : t)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return t;
}

struct CheckOptions {
    // Set only by --data.
    std::optional<std::string> dataDir;
};

std::vector<std::string> Warnings(const ChartReading& r, const CheckOptions& o) {
    std::vector<std::string> w;
    const ChartBuffers& c = r.chart;
    if (r.titleInvalid)
        w.push_back(
            "field 1: the title holds bytes that are not code page 932 text; they show "
            "as \xEF\xBF\xBD");
    const std::string music = LastThreeLower(c.ChartHeader.MusicFile);
    // Only the last three characters are tested, with case ignored.
    if (music != "mid" && music != "mp3")
        w.push_back("field 2: the music file \"" + c.ChartHeader.MusicFile +
                    "\" is neither .mid nor .mp3: the chart plays without music");
    // File checks run only with --data, and empty names are skipped.
    if (o.dataDir) {
        const struct {
            int field;
            const std::string& name;
            const char* what;
        } files[] = {{2, c.ChartHeader.MusicFile, "music file"},
                     {3, c.ChartHeader.BackImage, "background picture"},
                     {4, c.ChartHeader.ObjectImage, "object picture"}};
        for (const auto& f : files) {
            if (f.name.empty()) continue;
            if (OutsideDataDir(f.name))
                w.push_back("field " + std::to_string(f.field) + ": the " + f.what + " \"" +
                            f.name +
                            "\" lies outside the data folder; the game treats it as missing");
            else if (!FileExists((fs::path(*o.dataDir) / f.name).string()))
                w.push_back("field " + std::to_string(f.field) + ": the " + f.what + " \"" +
                            f.name + "\" is not in " + *o.dataDir);
        }
    }
    if (c.StepCount == 0) w.push_back("the chart has no steps: play ends as it starts");

    // A tempo entry takes effect when the step clock reaches the step it names,
    // entries in file order, the clock starting at step 1 after the first.
    int at = 0;
    // at is the step where the last reachable entry takes effect. Once one entry is unreachable,
    // every later one is too, and stuck and stuckEntry carry that into the later warnings.
    bool stuck = false;
    int stuckEntry = 0;
    int entry = 0;
    for (const TempoPairSource& p : r.pairs) {
        // Dropped pairs are reported once, at the first dropped pair's field, and the loop ends
        // there.
        if (!p.kept) {
            w.push_back("field " + std::to_string(p.field) +
                        ": tempo pairs past the 2001st are dropped");
            break;
        }
        const int k = entry++;
        // Entry 0 is the starting tempo, which always applies.
        if (k == 0) continue;
        const std::string head = "field " + std::to_string(p.field) + " (line " +
                                 std::to_string(p.line) + "): tempo entry " + std::to_string(k) +
                                 " (step " + std::to_string(p.step) + ", " + std::to_string(p.bpm) +
                                 " BPM) is never reached: ";
        if (stuck) {
            w.push_back(head + "tempo entry " + std::to_string(stuckEntry) +
                        " before it is never reached");
        } else if (p.step <= at) {
            stuck = true;
            stuckEntry = k;
            w.push_back(head + (k == 1 ? std::string("the first change must name step 1 or later")
                                       : "it does not lie after step " + std::to_string(at) +
                                             ", where the entry before it takes effect"));
        } else if (p.step >= c.StepCount) {
            stuck = true;
            stuckEntry = k;
            w.push_back(head + "the chart ends at step " + std::to_string(c.StepCount));
        } else {
            at = p.step;
        }
    }
    return w;
}

void PrintSummary(const ChartReading& r, std::ostream& out) {
    const ChartBuffers& c = r.chart;
    // Empty names print a placeholder in their place.
    auto orNone = [](const std::string& s, const char* none) { return s.empty() ? none : s; };
    out << "  title:   " << c.ChartHeader.Title << '\n';
    out << "  music:   " << orNone(c.ChartHeader.MusicFile, "(none)") << '\n';
    out << "  back:    " << orNone(c.ChartHeader.BackImage, "(none)") << '\n';
    out << "  object:  " << orNone(c.ChartHeader.ObjectImage, "(built-in)") << '\n';
    out << "  steps:   " << r.totalSteps << ", notes " << c.NoteCount << '\n';
    out << "  tempo:  ";
    int k = 0;
    for (const TempoPairSource& p : r.pairs) {
        // Only kept pairs are listed, and the first of them is the starting tempo.
        if (!p.kept) break;
        if (k == 0)
            out << ' ' << p.bpm << " BPM from the start";
        else
            out << "; " << p.bpm << " BPM at step " << p.step;
        ++k;
    }
    out << (k == 0 ? " (none)\n" : "\n");
}

// Reads a file as LoadChart does, the scrambled form included.
ChartReading ReadAsTheGameDoes(const std::string& path) {
    ChartReading r;
    std::string bytes;
    const FileResult read = ReadWholeFile(path, kMaxChartFileBytes, bytes);
    if (!read) {
        r.errors.push_back({read.failure == FileFailure::Missing ? ChartError::MissingFile
                                                                 : ChartError::UnreadableFile});
        return r;
    }
    // Files without the scrambled suffix are read as plain text; scrambled ones have only their
    // first field decoded.
    if (!HasScrambledSuffix(path)) return ReadChartText(bytes);
    const DecodedChart d = DecodeChart(FirstChartField(bytes));
    // A failed decode ends the reading with one error and no chart text read.
    switch (d.status) {
        case DecodeStatus::Ok:
            break;
        case DecodeStatus::FailedCheck:
            r.errors.push_back({ChartError::FailedCheck});
            return r;
        case DecodeStatus::NoData:
            r.errors.push_back({ChartError::NoData});
            return r;
        case DecodeStatus::TooLong:
            r.errors.push_back({ChartError::LineTooLong});
            return r;
    }
    return ReadChartText(d.text);
}

int Check(const std::vector<std::string>& files, const CheckOptions& o, bool strict) {
    bool anyError = false, anyWarning = false;
    for (const std::string& file : files) {
        const ChartReading r = ReadAsTheGameDoes(file);
        std::cout << file << '\n';
        // The summary needs the five header fields, and it shows even when the chart has errors.
        const bool headerRead = r.fieldCount >= 5;
        if (headerRead) PrintSummary(r, std::cout);
        // Length and warnings are given only for a chart that the game would accept.
        if (r.errors.empty()) {
            std::cout << "  length:  " << ChartLengthMs(r.chart) << " ms\n";
            for (const std::string& w : Warnings(r, o)) {
                std::cout << "  warning: " << w << '\n';
                anyWarning = true;
            }
        }
        for (const ChartProblem& p : r.errors) std::cout << "  error:   " << ProblemText(p) << '\n';
        if (!r.errors.empty()) {
            anyError = true;
            std::cout << "  the game refuses this chart\n";
        }
    }
    // Every file is checked before the result is decided: 1 for any error, or for any warning
    // under --strict.
    return anyError || (strict && anyWarning) ? kExitProblem : kExitOk;
}

int Encode(const std::string& in, const std::string& out, std::optional<int> key) {
    std::string why;
    const std::optional<std::string> text = ReadFile(in, why);
    if (!text) {
        std::cerr << "korvanthe-chart: " << why << '\n';
        return kExitProblem;
    }
    // Refused before scrambling: an empty file, and one larger than a scrambled chart can carry.
    if (text->empty()) {
        std::cerr << "korvanthe-chart: " << in << " is empty; a chart needs at least its header\n";
        return kExitProblem;
    }
    if (text->size() > kMaxScrambledBytes) {
        std::cerr << "korvanthe-chart: " << in << " holds " << text->size()
                  << " bytes; a scrambled chart carries at most " << kMaxScrambledBytes << '\n';
        return kExitProblem;
    }
    // Without --key, a random key from 0 to 255 is drawn.
    if (!key) key = static_cast<int>(std::random_device{}() & 0xFF);
    // The scrambled chart is a single line ended by CRLF.
    const std::string line = EncodeChart(*text, static_cast<uint8_t>(*key)) + "\r\n";
    // A full disk or a failed write never leaves a half-written chart or
    // loses the old one.
    if (const FileResult written = WriteFileAtomically(out, line); !written) {
        std::cerr << "korvanthe-chart: " << written.message << '\n';
        return kExitProblem;
    }
    return kExitOk;
}

int Decode(const std::string& in) {
    std::string why;
    const std::optional<std::string> bytes = ReadFile(in, why);
    if (!bytes) {
        std::cerr << "korvanthe-chart: " << why << '\n';
        return kExitProblem;
    }
    const DecodedChart d = DecodeChart(FirstChartField(*bytes));
    ChartError error = ChartError::FailedCheck;
    switch (d.status) {
        case DecodeStatus::Ok:
            // The text goes out byte for byte, and the exit code reports whether stdout was still
            // good after the flush.
            std::cout.write(d.text.data(), static_cast<std::streamsize>(d.text.size()));
            std::cout.flush();
            return std::cout ? kExitOk : kExitProblem;
        case DecodeStatus::FailedCheck:
            error = ChartError::FailedCheck;
            break;
        case DecodeStatus::NoData:
            error = ChartError::NoData;
            break;
        case DecodeStatus::TooLong:
            error = ChartError::LineTooLong;
            break;
    }
    // Every failed decode uses the same wording as check does.
    std::cerr << "korvanthe-chart: " << in << ": " << ProblemText({error}) << '\n';
    return kExitProblem;
}

std::optional<int> ParseKey(const std::string& s) {
    // Allowing at most three digits keeps v below 1000, so it cannot overflow; signs and spaces
    // are refused, "007" gives 7 and "256" fails.
    if (s.empty() || s.size() > 3) return std::nullopt;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    if (v > 255) return std::nullopt;
    return v;
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "korvanthe-chart: no command\n" << kUsage;
        return kExitUsage;
    }
    // --help and --version take effect wherever they stand, before the command is looked at.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return std::cout.flush() ? kExitOk : kExitProblem;
        }
        if (a == "--version") {
            std::cout << "korvanthe-chart (" << ProductVersionText() << ")\n";
            return std::cout.flush() ? kExitOk : kExitProblem;
        }
    }
    const std::string command = argv[1];
    if (command != "encode" && command != "decode" && command != "check") {
        // An unknown first argument that begins with a dash is reported as an option.
        std::cerr << "korvanthe-chart: unknown "
                  << (command.starts_with("-") ? "option " : "command ") << command << '\n'
                  << kUsage;
        return kExitUsage;
    }
    std::vector<std::string> args;
    std::optional<int> key;
    CheckOptions options;
    bool strict = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Options belong to one command: --key after check, or --key with no value after it, falls
        // through to the unknown-option branch below.
        if (a == "--key" && command == "encode" && i + 1 < argc) {
            key = ParseKey(argv[++i]);
            if (!key) {
                std::cerr << "korvanthe-chart: the key is a number 0..255\n";
                return kExitUsage;
            }
        } else if (a == "--data" && command == "check" && i + 1 < argc) {
            options.dataDir = argv[++i];
        } else if (a == "--strict" && command == "check") {
            strict = true;
        } else if (a.size() > 1 && a[0] == '-' && a.rfind("--", 0) == 0) {
            std::cerr << "korvanthe-chart: unknown option " << a << '\n' << kUsage;
            return kExitUsage;
        } else {
            args.push_back(a);
        }
    }
    // Each command needs its exact count of files: two for encode, one for decode, and one or more
    // for check.
    if (command == "encode" && args.size() == 2) return Encode(args[0], args[1], key);
    if (command == "decode" && args.size() == 1) return Decode(args[0]);
    if (command == "check" && !args.empty()) return Check(args, options, strict);
    std::cerr << "korvanthe-chart: wrong number of files for " << command << '\n' << kUsage;
    return kExitUsage;
}

}  // namespace
}  // namespace korv

int main(int argc, char** argv) {
    return korv::Run(argc, argv);
}
