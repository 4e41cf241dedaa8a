// Pictures compared pixel for pixel with reviewed ("golden") ones. When a
// change to the drawing is intended, review the new picture that a failure
// keeps in the build's artifacts folder and copy it over the golden one.
#pragma once

#include <filesystem>

namespace korv::test {

void ExpectSameAsGolden(const std::filesystem::path& shot, const std::filesystem::path& golden);

}  // namespace korv::test
