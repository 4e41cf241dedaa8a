#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace korv::contentgen {

// Raised for anything wrong with a source or an output; the message is
// meant to be shown to the person editing the content as-is.
class ContentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Field {
    std::string key;
    std::string value;
    mutable bool used = false;
};

// One item of a source: `kind key=value key="text with spaces" ...`,
// possibly continued on indented lines.
// Every getter marks its field as used so that Finish() can reject typos,
// which would otherwise be silently ignored and leave a default in place.
class Record {
  public:
    Record(std::string origin, int line, std::string kind, std::vector<Field> fields);

    const std::string& kind() const { return kind_; }
    bool Has(const std::string& key) const;

    std::string Text(const std::string& key) const;
    double Number(const std::string& key, double min, double max) const;
    double NumberOr(const std::string& key, double fallback, double min, double max) const;
    int Integer(const std::string& key, int min, int max) const;
    int IntegerOr(const std::string& key, int fallback, int min, int max) const;
    std::string Choice(const std::string& key, const std::vector<std::string>& allowed) const;
    std::string ChoiceOr(const std::string& key, const std::string& fallback,
                         const std::vector<std::string>& allowed) const;

    // Throws if a field was given that no getter asked for.
    void Finish() const;

    [[noreturn]] void Fail(const std::string& message) const;

  private:
    const Field* Find(const std::string& key) const;
    const Field& Require(const std::string& key) const;

    std::string origin_;
    int line_;
    std::string kind_;
    std::vector<Field> fields_;
};

struct SourceFile {
    std::string origin;  // path as shown in messages
    std::vector<Record> records;

    // Records of one kind, in file order.
    std::vector<const Record*> All(const std::string& kind) const;
    // The single record of a kind; a missing or repeated one is an error.
    const Record& Only(const std::string& kind) const;
    // Rejects kinds this file's reader does not know.
    void AllowKinds(const std::vector<std::string>& kinds) const;
};

SourceFile ReadSourceFile(const std::filesystem::path& path);
SourceFile ParseSourceText(const std::string& origin, const std::string& text);

}  // namespace korv::contentgen
