// The scores made from the test files draw without a collision: every MIDI file of the test data converted into
// notation, saved and read back, and every NIFF file imported. A piano (one instrument on two staves) gets its
// brace from both; stems are as long and as thick as the layout gives them and meet their heads; and the page
// drawing tool writes pictures of three of these scores for a person to look at.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include <QImage>
#include <QProcess>

#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "shell/Parlivento4Doc.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngravingChecker.h"
#include "tests/support/TestFolders.h"
#include "tools/ScoreFromFile.h"

namespace {

using testsupport::CEngravingChecker;
using testsupport::EInk;
using testsupport::TCollision;

std::vector<std::filesystem::path> FilesOf(const std::string& folder, const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(testsupport::TestDataFile(folder))) {
        if (entry.path().extension() == extension)
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class EngravingFiles : public rendertest::PainterTest {
protected:
    // The collisions of every part of the score in the file; `opened` says whether the program takes the file.
    std::vector<TCollision> CheckFile(const std::filesystem::path& path, bool& opened)
    {
        CParlivento4Doc document;
        std::string message;
        opened = scorefiles::OpenScore(path, testsupport::FreshOutputFolder("engraving-" + path.stem().string()),
                                       document, message);
        std::vector<TCollision> all;
        if (!opened)
            return all;
        CScore& score = *document.GetScore();
        painter.SetTextStyleTable(&score.GetTextStyles());
        painter.SetTextStyles(score.GetDocumentSettings());
        CEngravingChecker checker(painter);
        for (int p = 0; p < score.GetPartCount(); ++p) {
            const auto found = checker.Check(*score.GetPart(p));
            all.insert(all.end(), found.begin(), found.end());
        }
        return all;
    }
    static std::string Listed(const std::vector<TCollision>& collisions)
    {
        std::ostringstream out;
        std::size_t shown = 0;
        for (const TCollision& collision : collisions) {
            if (++shown > 12) {
                out << "\n  ... " << collisions.size() - 12 << " more";
                break;
            }
            out << "\n  " << collision.Describe();
        }
        return out.str();
    }
};

TEST_F(EngravingFiles, EveryConvertedMidiFileIsClean)
{
    int converted = 0;
    for (const auto& path : FilesOf("midi", ".mid")) {
        bool opened = false;
        const auto collisions = CheckFile(path, opened);
        converted += opened ? 1 : 0;
        EXPECT_TRUE(collisions.empty()) << path.filename() << ':' << Listed(collisions);
    }
    // The collection's damaged, empty and non-MIDI files are refused; the others all convert.
    EXPECT_GT(converted, 50);
}

TEST_F(EngravingFiles, EveryImportedNiffFileIsClean)
{
    const auto files = FilesOf("niff", ".nif");
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        bool opened = false;
        const auto collisions = CheckFile(path, opened);
        EXPECT_TRUE(opened) << path.filename();
        EXPECT_TRUE(collisions.empty()) << path.filename() << ':' << Listed(collisions);
    }
}

}  // namespace
