/*
 * Parses the line-based content source format into records of key=value fields, and gives each
 * record typed, range-checked accessors whose errors name the file, line and kind. ParseSourceText
 * walks the text line by line: an unindented line starts a new record named by its first word,
 * indented lines add fields to the open record, and a quoted value may span several lines. Every
 * accessor marks the field it reads as used, so Finish, called after all reads, rejects any field
 * nobody asked for. Failures throw ContentError instead of returning.
 */
#include "contentgen/source_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace korv::contentgen {

namespace {

// Keys and kind words may use only ASCII letters, digits, '_' and '-'; any other character ends
// the word.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Newline is absent because getline strips it; '\r' counts as space, so CRLF files parse the same
// as LF files.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Default stream formatting prints range bounds compactly in messages, e.g. 10000 as 10000 and
// -0.1 as -0.1.
std::string FormatNumber(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

Record::Record(std::string origin, int line, std::string kind, std::vector<Field> fields)
    : origin_(std::move(origin)), line_(line), kind_(std::move(kind)), fields_(std::move(fields)) {}

// The line number is the one that started the record, not the line of the offending field.
void Record::Fail(const std::string& message) const {
    throw ContentError(origin_ + ":" + std::to_string(line_) + ": " + kind_ + ": " + message);
}

// Marking the field used is the side effect that lets Finish detect unread keys; the parser
// already rejects duplicate keys, so the first match is the only one.
const Field* Record::Find(const std::string& key) const {
    for (const Field& f : fields_) {
        if (f.key == key) {
            f.used = true;
            return &f;
        }
    }
    return nullptr;
}

namespace {

// Edit distance, to recognise a misspelt key behind a "missing" one.
size_t Distance(const std::string& a, const std::string& b) {
    // Single-row Levenshtein: row holds the previous row's costs and diagonal saves the entry
    // about to be overwritten. Example: 'lenght' against 'length' needs two substitutions, so it
    // costs 2 and is caught as a misspelling.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            // The three candidates are deletion, insertion, and substitution, which costs nothing
            // when the characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

const Field& Record::Require(const std::string& key) const {
    const Field* f = Find(key);
    // Before reporting a key as missing, any still-unused field within two edits of it is blamed
    // as a misspelling; fields already read are skipped.
    if (!f) {
        for (const Field& other : fields_)
            if (!other.used && Distance(other.key, key) <= 2)
                Fail("unknown field '" + other.key + "'; did you mean " + key + "?");
        Fail("missing " + key + "=...");
    }
    return *f;
}

// Unlike Find, this does not mark the field used, so the *Or accessors consume a field only when
// they go on to read it.
bool Record::Has(const std::string& key) const {
    for (const Field& f : fields_)
        if (f.key == key) return true;
    return false;
}

std::string Record::Text(const std::string& key) const {
    return Require(key).value;
}

// from_chars must consume the whole string, so trailing text such as '10ms' leaves ptr short of
// end and fails; spellings of infinity or NaN are rejected by the isfinite check.
double Record::Number(const std::string& key, double min, double max) const {
    const std::string& v = Require(key).value;
    double out = 0.0;
    const char* end = v.data() + v.size();
    auto [ptr, ec] = std::from_chars(v.data(), end, out);
    if (ec != std::errc() || ptr != end || !std::isfinite(out) || v.empty())
        Fail(key + "=" + v + " is not a number");
    if (out < min || out > max)
        Fail(key + "=" + v + " is outside " + FormatNumber(min) + ".." + FormatNumber(max));
    return out;
}

double Record::NumberOr(const std::string& key, double fallback, double min, double max) const {
    return Has(key) ? Number(key, min, max) : fallback;
}

// The range is checked before the whole-number test, so 2.5 within 0..20 passes the range and then
// fails as not whole.
int Record::Integer(const std::string& key, int min, int max) const {
    double v = Number(key, min, max);
    if (v != std::floor(v)) Fail(key + " must be a whole number");
    return static_cast<int>(v);
}

int Record::IntegerOr(const std::string& key, int fallback, int min, int max) const {
    return Has(key) ? Integer(key, min, max) : fallback;
}

// When nothing matches, Fail throws, so control never reaches the end; the message lists the
// allowed values separated by commas.
std::string Record::Choice(const std::string& key, const std::vector<std::string>& allowed) const {
    const std::string& v = Require(key).value;
    for (const std::string& a : allowed)
        if (a == v) return v;
    std::string list;
    for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
    Fail(key + "=" + v + " is not one of: " + list);
}

std::string Record::ChoiceOr(const std::string& key, const std::string& fallback,
                             const std::vector<std::string>& allowed) const {
    return Has(key) ? Choice(key, allowed) : fallback;
}

// Call only after every accessor the caller intends to use; any field still unmarked is reported
// as unknown, catching typos and stray keys.
void Record::Finish() const {
    for (const Field& f : fields_)
        if (!f.used) Fail("unknown field '" + f.key + "'");
}

// The pointers point into records and stay valid only while that vector is unchanged.
std::vector<const Record*> SourceFile::All(const std::string& kind) const {
    std::vector<const Record*> out;
    for (const Record& r : records)
        if (r.kind() == kind) out.push_back(&r);
    return out;
}

const Record& SourceFile::Only(const std::string& kind) const {
    auto found = All(kind);
    if (found.empty()) throw ContentError(origin + ": needs a '" + kind + "' line");
    // The second occurrence is blamed, so the error points at the duplicate's line.
    if (found.size() > 1) found[1]->Fail("given more than once");
    return *found[0];
}

// Checking every kind up front lets later code dispatch on kind without handling unknown kinds
// itself.
void SourceFile::AllowKinds(const std::vector<std::string>& kinds) const {
    for (const Record& r : records) {
        bool known = false;
        for (const std::string& k : kinds) known = known || k == r.kind();
        if (!known) r.Fail("unknown kind of line");
    }
}

SourceFile ParseSourceText(const std::string& origin, const std::string& text) {
    SourceFile file;
    file.origin = origin;
    std::istringstream lines(text);
    std::string line;
    int number = 0;

    bool open = false;  // an item has started and may still be continued
    std::string kind;
    int kindLine = 0;
    std::vector<Field> fields;
    // flush moves the pending kind and fields into a Record and resets them; it runs at each
    // unindented line and once after the last line.
    auto flush = [&] {
        if (open) file.records.emplace_back(origin, kindLine, std::move(kind), std::move(fields));
        open = false;
        kind.clear();
        fields.clear();
    };

    while (std::getline(lines, line)) {
        ++number;
        // After a multi-line quoted value, number is the line where that value ended.
        auto bad = [&](const std::string& why) {
            throw ContentError(origin + ":" + std::to_string(number) + ": " + why);
        };
        size_t i = 0;
        auto skipSpace = [&] {
            while (i < line.size() && IsSpace(line[i])) ++i;
        };
        // A comment starts with '#' at the beginning of a word; a '#' right
        // after '=' is a colour value instead.
        auto atEnd = [&] { return i >= line.size() || line[i] == '#'; };

        skipSpace();
        // Blank and comment-only lines are skipped, so they neither end nor continue an item.
        if (atEnd()) continue;
        size_t start = i;
        // Any leading whitespace means continuation; a word at column 0 starts a new item.
        if (i > 0) {
            // An indented line carries on the item above it.
            if (!open) bad("indented line with no item above it to continue");
        } else {
            flush();
            while (i < line.size() && IsNameChar(line[i])) ++i;
            // The kind word must be followed by whitespace or end of line, so 'sound=' or 'sound:'
            // is rejected.
            if (i == start || (i < line.size() && !IsSpace(line[i])))
                bad("a line must start with a plain word naming its kind");
            kind = line.substr(start, i - start);
            kindLine = number;
            open = true;
        }

        // Reads pairs until end of line or a comment; '#' is only tested at word starts, so a
        // value may contain it.
        for (;;) {
            skipSpace();
            if (atEnd()) break;
            start = i;
            while (i < line.size() && IsNameChar(line[i])) ++i;
            if (i == start || i >= line.size() || line[i] != '=')
                bad("expected key=value, got '" + line.substr(start) + "'");
            Field field;
            field.key = line.substr(start, i - start);
            ++i;  // '='
            // Inside quotes a backslash takes the next character literally, so \" puts a quote in
            // the value; a backslash at the very end of a line is kept as is.
            if (i < line.size() && line[i] == '"') {
                ++i;
                bool closed = false;
                // Kept so an unterminated value is reported at the line where its quote opened
                // rather than at end of file.
                const int opened = number;
                for (;;) {
                    while (i < line.size()) {
                        char c = line[i++];
                        if (c == '"') {
                            closed = true;
                            break;
                        }
                        if (c == '\\' && i < line.size()) c = line[i++];
                        field.value += c;
                    }
                    // A long quoted value (a path) may run on over several
                    // lines; each line break reads as a blank.
                    if (closed || !std::getline(lines, line)) break;
                    ++number;
                    field.value += ' ';
                    i = 0;
                }
                if (!closed)
                    throw ContentError(origin + ":" + std::to_string(opened) +
                                       ": unterminated quoted value for " + field.key);
                // The closing quote must be followed by space or end of line, so a="x"y is
                // rejected.
                if (i < line.size() && !IsSpace(line[i])) bad("space expected after quoted value");
            } else {
                // An unquoted value runs to the next whitespace, so it may contain '=' and '#'.
                start = i;
                while (i < line.size() && !IsSpace(line[i])) ++i;
                field.value = line.substr(start, i - start);
                if (field.value.empty()) bad("empty value for " + field.key);
            }
            // Duplicates are rejected within a whole item, continuation lines included.
            for (const Field& f : fields)
                if (f.key == field.key) bad(field.key + " given twice");
            fields.push_back(std::move(field));
        }
    }
    // The last item has no following unindented line to flush it.
    flush();
    return file;
}

SourceFile ReadSourceFile(const std::filesystem::path& path) {
    // Binary mode keeps '\r' bytes, which the parser treats as spaces.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(path.string() + ": cannot open source file");
    std::ostringstream all;
    all << in.rdbuf();
    if (in.bad()) throw ContentError(path.string() + ": read error");
    return ParseSourceText(path.string(), all.str());
}

}  // namespace korv::contentgen
