// The windows' titles carry the project's version: its major and minor number,
// as CMake wrote them into the generated header, in the fixed words around them.
#include <gtest/gtest.h>

#include <string>

#include "app/version_titles.h"
#include "app/window_texts.h"
#include "util/version.h"

namespace {

std::string majorDotMinor() {
    return std::to_string(SOLVANE_VERSION_MAJOR) + "." + std::to_string(SOLVANE_VERSION_MINOR);
}

TEST(VersionTitles, NameTheMajorAndMinorNumberOfTheProjectsVersion) {
    EXPECT_EQ(std::string(SOLVANE_VERSION_MAJOR_MINOR), majorDotMinor());
    EXPECT_EQ(std::string(SOLVANE_VERSION_TEXT),
              majorDotMinor() + "." + std::to_string(SOLVANE_VERSION_PATCH));
    EXPECT_EQ(std::string(kMainCaption),
              "Solvane Uploader " + majorDotMinor() + ". (www.solvane.example)");
    EXPECT_EQ(std::string(kAboutTitle), "Solvane Uploader v. " + majorDotMinor() + ".");
}

// The words of every 1.3.x release, letter for letter.
TEST(VersionTitles, AreTheWordsOfReleaseOneThree) {
    if (SOLVANE_VERSION_MAJOR != 1 || SOLVANE_VERSION_MINOR != 3) {
        GTEST_SKIP() << "the project's version is " SOLVANE_VERSION_TEXT ", not 1.3.x";
    }
    EXPECT_STREQ(SOLVANE_PROGRAM_TITLE, "Solvane Uploader 1.3.");
    EXPECT_STREQ(kMainCaption, "Solvane Uploader 1.3. (www.solvane.example)");
    EXPECT_STREQ(kAboutTitle, "Solvane Uploader v. 1.3.");
}

}  // namespace
