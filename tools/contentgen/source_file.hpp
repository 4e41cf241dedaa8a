#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace contentgen {

// Raised for anything wrong with a source or an output; the message is
// meant to be shown to the person editing the content as-is.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Rgb {
    float r = 0.0f, g = 0.0f, b = 0.0f;  // 0..1, sRGB-encoded
};

struct GradientStop {
    float at = 0.0f;  // 0..1
    Rgb color;
};
using Gradient = std::vector<GradientStop>;

// Eased between stops so that no visible kink marks a stop.
Rgb sample(const Gradient& g, float t);

struct Field {
    std::string key;
    std::string value;
    mutable bool used = false;
};

// One item of a source: `kind key=value key="text with spaces" ...`,
// possibly continued on indented lines.
// Every getter marks its field as used so that finish() can reject typos,
// which would otherwise be silently ignored and leave a default in place.
class Record {
  public:
    Record(std::string origin, int line, std::string kind, std::vector<Field> fields);

    const std::string& kind() const { return kind_; }
    bool has(const std::string& key) const;

    std::string text(const std::string& key) const;
    double number(const std::string& key, double min, double max) const;
    double number_or(const std::string& key, double fallback, double min, double max) const;
    int integer(const std::string& key, int min, int max) const;
    int integer_or(const std::string& key, int fallback, int min, int max) const;
    Rgb color(const std::string& key) const;
    Rgb color_or(const std::string& key, Rgb fallback) const;
    // "at:#rrggbb at:#rrggbb ...", at least two stops, ascending in 0..1.
    Gradient gradient(const std::string& key) const;
    std::string choice(const std::string& key, const std::vector<std::string>& allowed) const;
    std::string choice_or(const std::string& key, const std::string& fallback,
                          const std::vector<std::string>& allowed) const;

    // Throws if a field was given that no getter asked for.
    void finish() const;

    [[noreturn]] void fail(const std::string& message) const;

  private:
    const Field* find(const std::string& key) const;
    const Field& require(const std::string& key) const;

    std::string origin_;
    int line_;
    std::string kind_;
    std::vector<Field> fields_;
};

struct SourceFile {
    std::string origin;  // path as shown in messages
    std::vector<Record> records;

    // Records of one kind, in file order.
    std::vector<const Record*> all(const std::string& kind) const;
    // The single record of a kind; a missing or repeated one is an error.
    const Record& only(const std::string& kind) const;
    // Rejects kinds this file's reader does not know.
    void allow_kinds(const std::vector<std::string>& kinds) const;
};

SourceFile read_source_file(const std::filesystem::path& path);
SourceFile parse_source_text(const std::string& origin, const std::string& text);

}  // namespace contentgen
