// LoadChart on a headless game: what a chart fills in, plain and scrambled,
// and what a chart that cannot be used leaves behind (nothing but one message).
#include "songs/chart_loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "game/game.h"
#include "platform/errors.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_folder.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

struct Box {
    std::string text;
    std::string caption;
    MessageIcon icon;
};

// Records each message box as well as writing it to the transcript.
class RecordingPlatform : public HeadlessPlatform {
  public:
    RecordingPlatform(HeadlessOptions o, std::ostream& out) : HeadlessPlatform(std::move(o), out) {}
    void MessageBox(const std::string& text, const std::string& caption,
                    MessageIcon icon) override {
        boxes.push_back({text, caption, icon});
        HeadlessPlatform::MessageBox(text, caption, icon);
    }
    std::vector<Box> boxes;
};

HeadlessOptions Options(const fs::path& appDir) {
    HeadlessOptions o;
    o.appDir = appDir.string();
    o.audio = false;
    return o;
}

// Fixture giving each test a fresh temp folder, a recording platform and one Game, with
// `g_.DataDir` pointing at an empty `data` folder inside the temp folder.
class ChartLoad : public testing::Test {
  protected:
    // Members are built in declaration order, not initializer order, so `folder_` and
    // `transcript_` exist before `platform_` takes the folder path and stream, and `g_` is built
    // only after `platform_`.
    ChartLoad() : platform_(Options(folder_.path()), transcript_), g_(platform_) {
        fs::create_directories(folder_.path() / "data");
        // The trailing slash matters because `ExpectRefused` builds the expected path by plain
        // concatenation of `DataDir` and the name.
        g_.DataDir = (folder_.path() / "data").string() + "/";
    }

    // `DataPath("")` yields the data folder itself, which is how the refusal setups receive it.
    fs::path DataPath(const std::string& name) const { return fs::path(g_.DataDir) / name; }
    void Plain(const std::string& name, const std::string& text) {
        WriteBytes(DataPath(name), text);
    }
    // The default key applies only when the caller passes none; `FillsBuffersCountsAndCaption`
    // passes the text length cut to 8 bits, so a 300-byte text is scrambled with key 44.
    void Scrambled(const std::string& name, const std::string& text, uint8_t key = 0x5A) {
        WriteBytes(DataPath(name), EncodeChart(text, key) + "\r\n");
    }
    // Everything in the data folder, with its contents: loading a chart
    // must never change it.
    std::map<std::string, std::string> DataFolder() const {
        // Keys are paths relative to `DataDir`, so comparing two snapshots catches added, removed
        // and changed entries alike, and folders show up too.
        std::map<std::string, std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(g_.DataDir))
            files[e.path().lexically_relative(g_.DataDir).string()] =
                e.is_regular_file() ? ReadBytes(e.path()) : std::string("<not a file>");
        return files;
    }

    TempFolder folder_;
    std::ostringstream transcript_;
    RecordingPlatform platform_;
    Game g_;
};

// Everything a load may change, for comparing before and after.
void ExpectSameChart(const ChartBuffers& a, const ChartBuffers& b) {
    // `ChartFile` is not compared here; callers check it on its own, since a refused load empties
    // it while every field below stays.
    EXPECT_EQ(a.ChartHeader.Title, b.ChartHeader.Title);
    EXPECT_EQ(a.ChartHeader.MusicFile, b.ChartHeader.MusicFile);
    EXPECT_EQ(a.ChartHeader.BackImage, b.ChartHeader.BackImage);
    EXPECT_EQ(a.ChartHeader.ObjectImage, b.ChartHeader.ObjectImage);
    EXPECT_EQ(a.ChartHeader.Extra, b.ChartHeader.Extra);
    EXPECT_EQ(a.ChartNotes, b.ChartNotes);
    EXPECT_EQ(a.TempoStep, b.TempoStep);
    EXPECT_EQ(a.TempoBpm, b.TempoBpm);
    EXPECT_EQ(a.NoteCount, b.NoteCount);
    EXPECT_EQ(a.StepCount, b.StepCount);
    EXPECT_EQ(a.PlayCaption, b.PlayCaption);
}

// --- What a chart fills in ----------------------------------------------------

struct Tempo {
    // Both members are `int16_t` to match the element type of `TempoStep` and `TempoBpm`. The
    // defaulted `==` lets whole vectors of pairs be compared.
    int16_t step, bpm;
    bool operator==(const Tempo&) const = default;
};

// One load case. The listed notes and tempo pairs are copied into zero-filled arrays of full size,
// so any entry past them must read 0.
struct FillCase {
    const char* label;
    std::string text;
    std::vector<uint8_t> notes;  // the steps; every later entry is 0
    std::vector<Tempo> tempo;    // the pairs; every later entry is 0
    ChartHeaderFields header;
};

// Gives `n` copies of `s` back to back, and an empty string when `n` is 0 or less.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::vector<FillCase> FillCases() {
    // The header line plus a starting pair at step 0, 120 BPM. Most cases append note rows to it
    // and expect `songHeader`.
    const std::string head = "Song,song.mid,back.png,obj.png,x\r\n0,120\r\n";
    // The braced values follow the member order of `ChartHeaderFields`, not the file's field
    // order: the file's fifth field `x` is listed third here.
    const ChartHeaderFields songHeader{"Song", "song.mid", "x", "back.png", "obj.png"};
    // The first case shows the lane letters in either case, Z, X, C, V and B, giving notes 1 to 5.
    // A full stop gives an empty step, 0. A row is a run of steps, while a line of numbers is read
    // as a tempo pair.
    std::vector<FillCase> cases = {
        {"lane letters in either case",
         head + "zXcVb\r\n",
         {1, 2, 3, 4, 5},
         {{0, 120}},
         songHeader},
        {"the full stop row", head + ".Z..B\r\n", {0, 1, 0, 0, 5}, {{0, 120}}, songHeader},
        {"a row of four zeros is a tempo pair",
         head + "Z\r\n0000\r\n150\r\nX\r\n",
         {1, 2},
         {{0, 120}, {0, 150}},
         songHeader},
        {"a double-byte character is one empty step whatever its second byte",
         head + "Z\x83\x5A\x83\x58\x83\x43\x83\x56\x83\x42\x83\x7A"
                "B\r\n",
         {1, 0, 0, 0, 0, 0, 0, 5},
         {{0, 120}},
         songHeader},
        {"rows and pairs alternate in file order",
         head + "Z\r\n4,130\r\nXX\r\n8,140\r\n.C\r\n",
         {1, 2, 2, 0, 3},
         {{0, 120}, {4, 130}, {8, 140}},
         songHeader},
        {"the header on five lines",
         "Song\r\nsong.mid\r\nback.png\r\nobj.png\r\nx\r\n0,120\r\nZ",
         {1},
         {{0, 120}},
         songHeader},
        {"the header and everything else on one line",
         "Song,song.mid,back.png,obj.png,x,0,120,Z",
         {1},
         {{0, 120}},
         songHeader},
        {"an empty title",
         ",song.mid,,,\r\n0,120\r\nZ\r\n",
         {1},
         {{0, 120}},
         {"", "song.mid", "", "", ""}},
        {"a numeric title is still the title",
         "123,m.mid,,,\r\n0,120\r\nZ",
         {1},
         {{0, 120}},
         {"123", "m.mid", "", "", ""}},
        {"a quoted title may hold a comma",
         "\"Hello, World\" ,m.mid,,,\r\n0,120\r\nZ",
         {1},
         {{0, 120}},
         {"Hello, World", "m.mid", "", "", ""}},
        {"the title is converted from code page 932",
         "\x83\x65\x83\x58\x83\x67,m.mid,,,\r\n0,120\r\nZ",
         {1},
         {{0, 120}},
         {"テスト", "m.mid", "", "", ""}},
        {"a byte that does not convert shows as a replacement character",
         "A\x80"
         "B,m.mid,,,\r\n0,120\r\nZ",
         {1},
         {{0, 120}},
         {"A\xEF\xBF\xBD"
          "B",
          "m.mid", "", "", ""}},
        {"positions and tempos round halves to even",
         head + "Z\r\n2.5,119.5\r\n",
         {1},
         {{0, 120}, {2, 120}},
         songHeader},
        {"a tempo field takes its leading number",
         "T,m.mid,,,\r\n0,140bpm\r\nZ",
         {1},
         {{0, 140}},
         {"T", "m.mid", "", "", ""}},
        {"a lead byte as the last byte is one empty step",
         head + "Z\x81",
         {1, 0},
         {{0, 120}},
         songHeader},
        {"blank lines and blanks in rows",
         head + "\r\n  Z Z  \r\n\r\n",
         {1, 0, 1},
         {{0, 120}},
         songHeader},
    };
    // 2,002 pairs: the first 2001 are kept, the last is read past, and the
    // rows after it still load.
    FillCase many{"2,002 tempo pairs keep the first 2001", head, {2, 3}, {{0, 120}}, songHeader};
    // Short pairs, so that the scrambled form stays within its line.
    for (int k = 1; k <= 2000; ++k) {
        // Pair k is written as `k%10,60+k%40,`. For example, k = 1 gives `1,61,` and k = 2000
        // gives `0,60,`. These short pairs keep the scrambled line within its limit.
        many.text += std::to_string(k % 10) + "," + std::to_string(60 + k % 40) + ",";
        many.tempo.push_back({static_cast<int16_t>(k % 10), static_cast<int16_t>(60 + k % 40)});
    }
    // The head's pair plus the 2000 above make 2001 kept pairs, so `9999,999` is the pair read
    // past; `XC` after it must still load as steps 2 and 3.
    many.text += "\r\n9999,999\r\nXC\r\n";
    cases.push_back(many);
    // Exactly as many steps as the buffer holds.
    FillCase full{"2001 steps fill the buffer",
                  head + Repeat("Z...", 500) + "\r\nB\r\n",
                  {},
                  {{0, 120}},
                  songHeader};
    // 500 repeats of `Z...` give 2000 steps, and the `B` row adds the 2001st, filling the note
    // buffer exactly.
    for (int i = 0; i < 500; ++i) full.notes.insert(full.notes.end(), {1, 0, 0, 0});
    full.notes.push_back(5);
    cases.push_back(full);
    return cases;
}

// The two scrambled forms differ only in the case of the name's suffix, `.sdx` against `.SDX`, so
// a match on the suffix is checked in both cases.
enum class Form { Plain, Scrambled, ScrambledUpperSuffix };

const char* FormName(Form f) {
    return f == Form::Plain ? "Plain" : f == Form::Scrambled ? "Scrambled" : "ScrambledUpperSuffix";
}
// gtest finds this overload by argument-dependent lookup and uses it to print the parameter in
// failure messages.
void PrintTo(Form f, std::ostream* os) {
    *os << FormName(f);
}

class ChartFill : public ChartLoad, public testing::WithParamInterface<Form> {};

TEST_P(ChartFill, FillsBuffersCountsAndCaption) {
    const Form form = GetParam();
    // Every case reuses one file name, so each write replaces the last file and each load follows
    // the previous case's load in the same Game.
    const std::string name = form == Form::Plain       ? "chart.txt"
                             : form == Form::Scrambled ? "chart.sdx"
                                                       : "CHART.SDX";
    for (const FillCase& c : FillCases()) {
        SCOPED_TRACE(c.label);
        if (form == Form::Plain)
            Plain(name, c.text);
        else
            Scrambled(name, c.text, static_cast<uint8_t>(c.text.size()));
        ASSERT_TRUE(LoadChart(g_, name));
        const ChartBuffers& b = g_.chart;
        EXPECT_EQ(b.ChartFile, name);
        // Full zero-filled arrays mean anything left by an earlier, longer case, such as the
        // 2001-step one, shows as a mismatch.
        std::array<uint8_t, kChartSteps> notes{};
        std::copy(c.notes.begin(), c.notes.end(), notes.begin());
        EXPECT_EQ(b.ChartNotes, notes);
        std::array<int16_t, kTempoEntries> steps{}, bpms{};
        for (size_t k = 0; k < c.tempo.size(); ++k)
            steps[k] = c.tempo[k].step, bpms[k] = c.tempo[k].bpm;
        EXPECT_EQ(b.TempoStep, steps);
        EXPECT_EQ(b.TempoBpm, bpms);
        // For the full stop row {0,1,0,0,5}, `StepCount` is 5 and `NoteCount` counts the nonzero
        // entries, giving 2.
        EXPECT_EQ(b.StepCount, static_cast<int16_t>(c.notes.size()));
        EXPECT_EQ(b.NoteCount,
                  std::count_if(c.notes.begin(), c.notes.end(), [](uint8_t n) { return n; }));
        EXPECT_EQ(b.ChartHeader.Title, c.header.Title);
        EXPECT_EQ(b.ChartHeader.MusicFile, c.header.MusicFile);
        EXPECT_EQ(b.ChartHeader.BackImage, c.header.BackImage);
        EXPECT_EQ(b.ChartHeader.ObjectImage, c.header.ObjectImage);
        EXPECT_EQ(b.ChartHeader.Extra, c.header.Extra);
        // The caption is the title followed by one space, so an empty title gives a single space.
        EXPECT_EQ(b.PlayCaption, c.header.Title + " ");
        // `boxes` is not cleared between cases, so a box raised by any case also fails every later
        // one. `front()` is streamed only when the expectation fails, that is, when `boxes` is not
        // empty.
        EXPECT_TRUE(platform_.boxes.empty()) << platform_.boxes.front().text;
    }
}

// The third argument names each generated test by its form, such as
// `Forms/ChartFill.FillsBuffersCountsAndCaption/Plain`.
INSTANTIATE_TEST_SUITE_P(Forms, ChartFill,
                         testing::Values(Form::Plain, Form::Scrambled, Form::ScrambledUpperSuffix),
                         [](const testing::TestParamInfo<Form>& i) { return FormName(i.param); });

// The long chart fills ten steps and three tempo pairs, while the short one fills two steps and
// one pair. If anything past the short chart's entries survived, `g_` would differ from a Game
// that loaded only the short chart.
TEST_F(ChartLoad, ALoadReplacesEverythingThePreviousChartLeft) {
    Plain("long.txt", "Long,a.mid,b.png,c.png,e\r\n0,90\r\n10,100\r\n20,110\r\nZZZZZZZZZZ\r\n");
    Plain("short.txt", "Short,s.mp3,,,\r\n0,150\r\n.X\r\n");
    ASSERT_TRUE(LoadChart(g_, "long.txt"));
    ASSERT_TRUE(LoadChart(g_, "short.txt"));
    Plain("again.txt", "Short,s.mp3,,,\r\n0,150\r\n.X\r\n");
    ChartBuffers fresh;
    {
        // The second Game shares the platform and data folder. It lives in its own scope and is
        // destroyed right after its buffers are copied out.
        Game other(platform_);
        other.DataDir = g_.DataDir;
        ASSERT_TRUE(LoadChart(other, "again.txt"));
        fresh = other.chart;
    }
    ExpectSameChart(g_.chart, fresh);
}

// --- The scrambled form ------------------------------------------------------

TEST_F(ChartLoad, ScrambledChartWithLowerCaseDigitsLoads) {
    // A key whose checksum holds a letter digit, so that its case matters.
    std::string line;
    // Tries keys 0 to 255 until the encoded line ends in a letter. If none does, the line keeps
    // key 255's encoding and the check after lowercasing fails.
    for (int key = 0; key < 256; ++key) {
        line = EncodeChart("Low,m.mid,,,\r\n0,120\r\nZX\r\n", static_cast<uint8_t>(key));
        if (std::isalpha(static_cast<unsigned char>(line.back()))) break;
    }
    // Lowercases the whole line, key included, so the load must accept lowercase digits
    // throughout, not only in the checksum.
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(std::islower(static_cast<unsigned char>(line.back())));
    WriteBytes(DataPath("low.sdx"), line + "\r\n");
    ASSERT_TRUE(LoadChart(g_, "low.sdx"));
    EXPECT_EQ(g_.chart.PlayCaption, "Low ");
    // Two steps, from `ZX`.
    EXPECT_EQ(g_.chart.StepCount, 2);
    EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(ChartLoad, WrongChecksumWarnsOnceAndKeepsThePreviousChart) {
    // The first pass checks a refusal with empty buffers. The second checks one that follows a
    // good scrambled chart, whose buffers must survive.
    for (const bool loadedBefore : {false, true}) {
        SCOPED_TRACE(loadedBefore ? "after a chart" : "with nothing loaded");
        platform_.boxes.clear();
        if (loadedBefore) {
            Scrambled("good.sdx", "Good,g.mid,bg.png,ob.png,e\r\n0,133\r\nZ.X\r\n5,90\r\n");
            ASSERT_TRUE(LoadChart(g_, "good.sdx"));
        }
        const ChartBuffers before = g_.chart;
        std::string line = EncodeChart("Bad,b.mid,,,\r\n0,120\r\nBBBB\r\n", 0x11);
        // Swaps the last character between F and E, so it always differs from what the encoder
        // wrote.
        line.back() = line.back() == 'F' ? 'E' : 'F';
        WriteBytes(DataPath("bad.sdx"), line + "\r\n");
        // Cleared again after the good load, so only boxes from the bad load are counted.
        platform_.boxes.clear();
        // A value other than `00000`, so the reset that a refused load performs can be seen.
        g_.play.StageResult = "0512345";
        EXPECT_FALSE(LoadChart(g_, "bad.sdx"));
        EXPECT_EQ(g_.play.StageResult, "00000");
        ASSERT_EQ(platform_.boxes.size(), 1u);
        EXPECT_EQ(platform_.boxes[0].text, "これはKorvanthe用のファイルではありません。");
        EXPECT_EQ(platform_.boxes[0].caption, kAppTitle);
        EXPECT_EQ(platform_.boxes[0].icon, MessageIcon::Exclamation);
        EXPECT_EQ(g_.chart.ChartFile, "");
        ExpectSameChart(g_.chart, before);
        // In the first pass `before` was never loaded into, so the buffers must also equal
        // default-constructed ones.
        if (!loadedBefore) ExpectSameChart(g_.chart, ChartBuffers{});
    }
}

TEST_F(ChartLoad, AScrambledChartLoadsWithoutWritingAnything) {
    // A file of the name the first loader used as scratch space is neither
    // read nor touched: had it been read, its 500 steps would show.
    WriteBytes(DataPath("sdata.dat"),
               "Stale,s.mid,,,\r\n0,60\r\n" + std::string(500, 'Z') + "\r\n");
    Scrambled("new.sdx", "New,n.mid,,,\r\n0,120\r\n.B\r\n");
    // The snapshot holds both `sdata.dat` and `new.sdx`. An equal snapshot afterwards shows no
    // file in the data folder was created, changed or removed.
    const auto before = DataFolder();
    ASSERT_TRUE(LoadChart(g_, "new.sdx"));
    EXPECT_EQ(g_.chart.PlayCaption, "New ");
    EXPECT_EQ(g_.chart.StepCount, 2);
    EXPECT_EQ(g_.chart.TempoBpm[0], 120);
    EXPECT_EQ(DataFolder(), before);
}

// --- Charts that are refused ---------------------------------------------------

struct RefusalCase {
    const char* label;
    std::string name;
    std::string reason;     // the second line of the message
    std::string contents;   // written to the file as it is, unless
    bool scramble = false;  // it is to be scrambled first, or
    bool noFile = false;    // there is to be no file at all
    // Runs with the temp folder and the data folder before the case's own file is written. The
    // cases that use it set `noFile`, so nothing overwrites what it made.
    std::function<void(const fs::path& folder, const fs::path& data)> setup = nullptr;
};

std::vector<RefusalCase> RefusalCases() {
    const std::string head = "T,m.mid,,,\r\n";
    std::vector<RefusalCase> cases = {
        {"a missing file", "missing.txt", "ファイルがありません。", "", false, true},
        {"a missing scrambled file", "missing.sdx", "ファイルがありません。", "", false, true},
        {"a name that climbs out of the data folder", "../outside.txt", "ファイルがありません。",
         "", false, true,
         [](const fs::path& folder, const fs::path&) {
             // Written one level above the data folder, where `../outside.txt` would lead. The
             // expected message is that no file exists, so the name is not followed out of the
             // data folder.
             WriteBytes(folder / "outside.txt", "T,m.mid,,,\r\n0,120\r\nZ");
         }},
        {"an empty name", "", "ファイルがありません。", "", false, true},
        {"a folder in place of the file", "folder.txt", "ファイルを読み取れません。", "", false,
         true,
         [](const fs::path&, const fs::path& data) { fs::create_directory(data / "folder.txt"); }},
        {"a file larger than any chart", "huge.txt", "ファイルを読み取れません。", "", false, true,
         [](const fs::path&, const fs::path& data) {
             WriteBytes(data / "huge.txt", "T,m.mid,,,\r\n0,120\r\nZ\r\n");
             // `resize_file` pads the valid chart with zero bytes up to one past the cap, so the
             // size alone causes the refusal.
             fs::resize_file(data / "huge.txt", file_caps::kChart + 1);
         }},
        {"fewer than five header fields", "short.txt",
         "ヘッダーの5項目(タイトル、曲、背景画像、オブジェクト画像、予備)がそろっていません("
         "4項目しかありません)。",
         "T,m.mid,b.png,o.png\r\n"},
        {"fewer than five header fields, scrambled", "short.sdx",
         "ヘッダーの5項目(タイトル、曲、背景画像、オブジェクト画像、予備)がそろっていません("
         "4項目しかありません)。",
         "T,m.mid,b.png,o.png\r\n", true},
        {"a number as the very last field", "last.txt",
         "最後の項目(第9項目、4行目)がテンポ指定の位置で、テンポの値がありません。",
         head + "0,120\r\nZ\r\n16\r\n"},
        {"a number as the very last field, scrambled", "last.sdx",
         "最後の項目(第9項目、4行目)がテンポ指定の位置で、テンポの値がありません。",
         head + "0,120\r\nZ\r\n16\r\n", true},
        {"a step position beyond 16 bits", "range.txt",
         "数値(第8項目、3行目)が-32768から32767の範囲を超えています。",
         head + "0,120\r\n40000,150\r\nZ\r\n"},
        {"a tempo that rounds beyond 16 bits", "range2.txt",
         "数値(第7項目、2行目)が-32768から32767の範囲を超えています。",
         head + "0,32767.5\r\nZ\r\n"},
        {"more than 2001 steps in one row", "steps.txt",
         "ステップ数が2001を超えています(第8項目、3行目)。",
         head + "0,120\r\n" + std::string(2002, '.') + "\r\n"},
        {"more than 2001 steps over several rows", "steps2.sdx",
         "ステップ数が2001を超えています(第11項目、5行目)。",
         head + "0,120\r\n" + std::string(2000, '.') + "\r\n8,150\r\nZZ\r\n", true},
        {"no tempo entry", "notempo.txt", "テンポの指定がありません。", head + "ZXCVB\r\n"},
        {"a starting tempo of 0", "zero.txt", "最初のテンポ(第7項目、2行目)が0以下です。",
         head + "0,0\r\nZ\r\n"},
        {"a starting tempo below 0", "negative.txt", "最初のテンポ(第7項目、2行目)が0以下です。",
         head + "0,-120\r\nZ\r\n"},
        {"a starting tempo that is not a number", "word.txt",
         "最初のテンポ(第7項目、2行目)が0以下です。", head + "0,fast\r\nZ\r\n"},
        {"a starting tempo that rounds to 0", "small.sdx",
         "最初のテンポ(第7項目、2行目)が0以下です。", head + "0,0.5\r\nZ\r\n", true},
        {"a later tempo of 0", "later.txt", "テンポ(第10項目、4行目)が0以下です。",
         head + "0,120\r\nZ\r\n4,0\r\nX\r\n"},
        {"a scrambled line longer than 32,767 characters", "long.sdx",
         "暗号化されたデータが32767文字を超えています。",
         EncodeChart(head + "0,120\r\n" + std::string(kMaxScrambledBytes + 1, '.'), 3) + "\r\n"},
        {"a scrambled line without a data byte", "empty.sdx", "譜面のデータがありません。",
         EncodeChart("", 9) + "\r\n"},
    };
    return cases;
}

// Loads a usable chart, then the case's chart, and checks that the second
// changed nothing but ChartFile and said why in one box.
void ExpectRefused(Game& g, RecordingPlatform& platform, const std::string& name,
                   const std::string& reason) {
    // `before` is taken from whatever the caller loaded last;
    // `RefusedChartsChangeNothingAndSayWhy` reloads the good chart first.
    const ChartBuffers before = g.chart;
    platform.boxes.clear();
    g.play.StageResult = "0512345";  // what the stage before left
    EXPECT_FALSE(LoadChart(g, name));
    ExpectSameChart(g.chart, before);
    EXPECT_EQ(g.chart.ChartFile, "");
    EXPECT_EQ(g.play.StageResult, "00000") << "a stage not played";
    ASSERT_EQ(platform.boxes.size(), 1u);
    std::string expectedReason = reason;
    if (const size_t at = expectedReason.find("DATA/"); at != std::string::npos)
        expectedReason.replace(at, 5, g.DataDir);
    // The message is the full path, a CR, then the reason. With `DataDir` set to `/tmp/x/data/`
    // and the name `last.txt`, the path reads `/tmp/x/data/last.txt`.
    EXPECT_EQ(platform.boxes[0].text,
              "譜面ファイル(" + g.DataDir + name + ")を読み込めません。\r" + expectedReason);
    EXPECT_EQ(platform.boxes[0].caption, kAppTitle);
    EXPECT_EQ(platform.boxes[0].icon, MessageIcon::Exclamation);
}

// `good.txt` has three steps from `Z.X`, and its second pair, `5,90`, lies past them. It is
// reloaded before each case, so each refusal must leave exactly that chart.
TEST_F(ChartLoad, RefusedChartsChangeNothingAndSayWhy) {
    Plain("good.txt", "Good,g.mid,bg.png,ob.png,e\r\n0,133\r\nZ.X\r\n5,90\r\n");
    for (const RefusalCase& c : RefusalCases()) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(LoadChart(g_, "good.txt"));
        // Checked on each pass, so a refused case that changed the buffers would show here as well
        // as in `ExpectRefused`.
        ASSERT_EQ(g_.chart.StepCount, 3);
        if (c.setup) c.setup(folder_.path(), DataPath(""));
        if (c.scramble)
            Scrambled(c.name, c.contents);
        else if (!c.noFile)
            Plain(c.name, c.contents);
        ExpectRefused(g_, platform_, c.name, c.reason);
    }
}

// Restores a resource limit when it goes out of scope.
class LimitGuard {
  public:
    // Lowers only the soft limit and keeps the saved limit for the destructor. The hard limit is
    // left as it was, and the return values of the calls are not checked.
    LimitGuard(int resource, rlim_t soft) : resource_(resource) {
        getrlimit(resource_, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = soft;
        setrlimit(resource_, &lowered);
    }
    ~LimitGuard() { setrlimit(resource_, &saved_); }

  private:
    int resource_;
    rlimit saved_{};
};

TEST_F(ChartLoad, AScrambledChartLoadsWhereNothingCanBeWritten) {
    Scrambled("big.sdx", "Big,b.mid,,,\r\n0,120\r\n" + std::string(1000, 'Z') + "\r\n");
    // With a file size limit of 0 every write fails as on a full disk, and a
    // read-only data folder fails the same way: neither matters to a load.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    bool loaded = false;
    {
        // The limit covers only the load, so the checks below and gtest's own output can write
        // again.
        LimitGuard limit(RLIMIT_FSIZE, 0);
        loaded = LoadChart(g_, "big.sdx");
    }
    signal(SIGXFSZ, oldHandler);
    ASSERT_TRUE(loaded);
    // 1000 steps, from the 1000 Z's.
    EXPECT_EQ(g_.chart.StepCount, 1000);
    EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(ChartLoad, NoFileHandleLeftEndsTheProgramAfterItsMessage) {
    Plain("good.txt", "Good,g.mid,bg.png,ob.png,e\r\n0,133\r\nZ.X\r\n");
    ASSERT_TRUE(LoadChart(g_, "good.txt"));
    const ChartBuffers before = g_.chart;
    platform_.boxes.clear();
    // The highest open descriptor, found by listing `/proc/self/fd`, which is Linux only.
    int highest = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::stoi(e.path().filename().string()));
    std::vector<int> fds;
    bool exited = false;
    int code = -1;
    {
        // With the soft limit 8 above the highest descriptor, the loop below opens `/dev/null`
        // until `open` fails. That uses up every free number, so the loader cannot open the chart.
        LimitGuard limit(RLIMIT_NOFILE, static_cast<rlim_t>(highest + 8));
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fds.push_back(fd);
        try {
            (void)LoadChart(g_, "good.txt");
        } catch (const GameExit& e) {
            exited = true;
            code = e.code;
        }
        // Closed inside the scope, before the limit is restored, so the checks below have
        // descriptors to work with.
        for (const int fd : fds) close(fd);
    }
    EXPECT_TRUE(exited);
    EXPECT_EQ(code, 1);
    ASSERT_EQ(platform_.boxes.size(), 1u);
    EXPECT_EQ(platform_.boxes[0].text, "起動時にエラーが発生しました。終了します。");
    EXPECT_EQ(platform_.boxes[0].caption, "エラー");
    EXPECT_EQ(platform_.boxes[0].icon, MessageIcon::Exclamation);
    // The exit path leaves this result instead of the `00000` a refusal leaves.
    EXPECT_EQ(g_.play.StageResult, "-1FAILED");
    ExpectSameChart(g_.chart, before);
}

}  // namespace
}  // namespace korv
