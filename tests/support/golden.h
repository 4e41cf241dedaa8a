// Pictures compared pixel for pixel with reviewed ("golden") ones. When a
// change to the drawing is intended, review the new picture that a failure
// keeps in the build's artifacts folder and copy it over the golden one.
#pragma once

#include <filesystem>
#include <string>

namespace korv::test {

void ExpectSameAsGolden(const std::filesystem::path& shot, const std::filesystem::path& golden);

// Each test folder keeps its reviewed pictures in golden/ beside its sources;
// the build names that folder to each test (and not to this library).
#ifdef KORVANTHE_TEST_SOURCE_DIR
inline std::filesystem::path Golden(const std::string& name) {
    return std::filesystem::path(KORVANTHE_TEST_SOURCE_DIR) / "golden" / name;
}
#endif

}  // namespace korv::test
