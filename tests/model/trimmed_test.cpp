/*
 * Checks Trimmed against a table of strings: spaces go from both ends, runs of spaces inside stay,
 * and a leading tab stays as text.
 */
#include "model/trimmed.h"

#include <gtest/gtest.h>

#include <string_view>

namespace korv {
namespace {

TEST(Trimmed, CutsBlanksAtBothEndsOnly) {
    const struct {
        std::string_view text, trimmed;
    } cases[] = {
        {"", ""},       {"   ", ""},         {"S", "S"},      {"  AA ", "AA"},
        {"A B", "A B"}, {" A  B  ", "A  B"}, {"\tA ", "\tA"},  // only blanks are padding
    };
    for (const auto& c : cases) EXPECT_EQ(Trimmed(c.text), c.trimmed) << '"' << c.text << '"';
}

}  // namespace
}  // namespace korv
