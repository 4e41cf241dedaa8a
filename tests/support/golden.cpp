/*
 * Compares a test's screenshot with its reviewed PNG. Both files are decoded, their sizes must
 * match, and then every pixel is compared and the differences counted. A missing golden or any
 * differing pixel fails the test and keeps a copy of the shot named "new-" plus the golden's file
 * name, ready for review and adoption.
 */
#include "support/golden.h"

#include <gtest/gtest.h>

#include "gfx/picture_decoder.h"
#include "support/build_paths.h"

namespace korv::test {

namespace fs = std::filesystem;

void ExpectSameAsGolden(const fs::path& shot, const fs::path& golden) {
    SCOPED_TRACE(golden.filename().string());
    DecodedPicture actual, expected;
    int number = 0;
    std::string why;
    ASSERT_TRUE(DecodePicture(shot.string(), PictureKind::Png, kBlack, actual, number, why))
        << shot << ": " << why;
    // An unreadable golden still keeps the new picture, which is what a first run without any
    // golden needs.
    if (!DecodePicture(golden.string(), PictureKind::Png, kBlack, expected, number, why)) {
        ADD_FAILURE() << golden << ": " << why << "; the new picture is "
                      << KeepForReview(shot, "new-" + golden.filename().string());
        return;
    }
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    int differ = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i)
        differ += actual.pixels[i] != expected.pixels[i];
    if (differ != 0)
        ADD_FAILURE() << differ << " pixels differ; the new picture is "
                      << KeepForReview(shot, "new-" + golden.filename().string());
}

}  // namespace korv::test
