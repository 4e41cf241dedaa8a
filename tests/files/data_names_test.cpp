/*
 * Checks which names IsInsideDataDir accepts: relative names stay inside even when they start with
 * dots or end in "...", while the empty name, an absolute path and the cases that step through
 * ".." are refused.
 */
#include "files/data_names.h"

#include <gtest/gtest.h>

#include <utility>

namespace korv {
namespace {

TEST(Folders, NamesInsideTheDataFolder) {
    const std::pair<const char*, bool> cases[] = {
        {"01.sdx", true}, {"songs/tro.png", true}, {"..dots.png", true},      {"a/...", true},
        {"", false},      {"/etc/passwd", false},  {"../outside.mp3", false}, {"a/../../b", false},
        {"a/..", false},  {"..", false},
    };
    for (auto [name, inside] : cases) EXPECT_EQ(IsInsideDataDir(name), inside) << name;
}

}  // namespace
}  // namespace korv
