// The pictures of the user's guide and README: every picture they name is in the checkout as a small PNG the
// program made (scripts/make-pictures.sh makes them all again), and no picture lies in docs/pictures unnamed.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include "tests/support/GuidePictures.h"

namespace {

namespace fs = std::filesystem;

// Holds the guide's pictures to the documents in both directions: each picture named must exist,
// load and stay within its size limits, and each entry of the picture folder must be named by one
// of the two documents. PicturesNamedIn supplies the names as the documents write them, so the
// tests have to resolve them against each document's own folder.
TEST(UserGuide, EveryPictureTheGuideAndReadmeNameIsASmallPng)
{
    for (const char* document : {"docs/manual.md", "README.md"}) {
        const fs::path markdown = testsupport::SourceFile(document);
        ASSERT_TRUE(fs::exists(markdown)) << markdown;
        const std::set<std::string> pictures = testsupport::PicturesNamedIn(markdown);
        EXPECT_FALSE(pictures.empty()) << document << " names no picture";
        for (const std::string& name : pictures) {
            // A name is relative to its document, so pictures/a.png in docs/manual.md means
            // docs/pictures/a.png.
            const fs::path picture = markdown.parent_path() / name;
            ASSERT_TRUE(fs::exists(picture)) << document << " names " << name
                                             << ", which is missing: run scripts/make-pictures.sh";
            const QImage image(QString::fromStdString(picture.string()), "PNG");
            ASSERT_FALSE(image.isNull()) << picture << " is no PNG picture";
            EXPECT_LE(image.width(), 1000) << picture;
            EXPECT_LE(fs::file_size(picture), 100u * 1024) << picture;
        }
    }
}

TEST(UserGuide, EveryPictureOfTheFolderIsNamed)
{
    std::set<std::string> named = testsupport::PicturesNamedIn(testsupport::SourceFile("docs/manual.md"));
    // README names start at the top folder. Taking docs off turns docs/pictures/a.png into
    // pictures/a.png, the form the manual uses and the lookup below builds.
    for (const std::string& name : testsupport::PicturesNamedIn(testsupport::SourceFile("README.md")))
        named.insert(fs::path(name).lexically_relative("docs").string());
    std::uintmax_t bytes = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(testsupport::SourceFile("docs/pictures"))) {
        EXPECT_TRUE(named.count("pictures/" + entry.path().filename().string()))
            << entry.path() << " is named neither by docs/manual.md nor by README.md";
        bytes += entry.file_size();
    }
    // This is tighter than the limit for one picture: six at the full 100 KB already use it up.
    EXPECT_LE(bytes, 600u * 1024) << "the pictures should stay a few hundred kilobytes in all";
}

}  // namespace
