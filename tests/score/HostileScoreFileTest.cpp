// Score files a fuzzer made from files the program writes (tests/data/hostile/), loaded the way the document loads
// them: a refused load names the file, leaves the score as it was and frees every object it made (its objects
// are linked to each other in file order, some already under parts, when it is refused); a file that loads lays
// out with its stored positions held within the 32-bit words the layout computes with.
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ScriptedUi.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/EnfStream.h"
#include "core/LogFont.h"
#include "core/textstyles/TextStyles.h"
#include "render/ScorePage.h"
#include "score/PageLayout.h"
#include "shell/Parlivento4Doc.h"
#include "tests/support/TestFolders.h"

namespace {

struct CHostileScore {
    const char* file;
    bool loads;
};

}  // namespace

TEST(HostileScoreFile, EachLoadsOrIsRefusedLeavingTheScoreAsItWas)
{
    const CHostileScore cases[] = {
        {"enf-refused-load-key-signature-use-after-free.enf", false},
        {"enf-half-adopted-part-beam-use-after-free.enf", false},
        {"enf-beam-tip-int-overflow.enf", true},
        {"enf-stem-top-word-int-overflow.enf", true},
        {"old-enf-position-out-of-int-range.enf", true},
        {"old-enf-lyric-font-height-overflow.enf", true},
        {"enf-page-margins-printable-width-overflow.enf", true},
        {"enf-page-margins-printable-height-overflow.enf", true},
    };
    for (const CHostileScore& c : cases) {
        SCOPED_TRACE(c.file);
        platform::ScriptedUi ui;
        platform::UiOverride uiOverride(ui);
        CParlivento4Doc document;
        document.SetScore(std::make_unique<CScore>());
        CScore& score = *document.GetScore();
        score.SetTitle("before");
        const std::uint32_t counter = score.GetIdCounter().load();
        CEnfReader reader(testsupport::TestDataFile(std::string("hostile/") + c.file).string(), &document);
        ASSERT_TRUE(reader.ReadFile());
        const bool loaded = score.LoadEnf(&document, reader);
        ASSERT_EQ(loaded, c.loads) << (ui.Requests().empty() ? "" : ui.Requests().back().message.text);
        if (!loaded) {
            ASSERT_EQ(ui.Requests().size(), 1u);
            EXPECT_NE(ui.Requests()[0].message.text.find(c.file), std::string::npos) << ui.Requests()[0].message.text;
            EXPECT_EQ(score.GetPartCount(), 0);
            EXPECT_EQ(score.GetTitle(), "before");
            EXPECT_EQ(score.GetIdCounter().load(), counter);
            continue;
        }
        EXPECT_GT(score.GetPartCount(), 0);
        // Laid out and recomputed once more, as the document does after an open.
        score.UpdateAllSystems();
        score.Repaginate();
        // What the layout computes with is held within range when read: text style heights (scaled by 127 and
        // more) and the page formats (whose printable width and height subtract the margins).
        const CETextStyleMgr& styles = score.GetTextStyles();
        for (int i = 0; i < styles.GetSize(); ++i)
            EXPECT_LE(std::abs(styles.GetAt(i).font.height), TLogFont::kMaxStyleHeight) << "style " << i;
        for (int p = 0; p < score.GetPartCount(); ++p)
            for (const auto& page : score.GetPart(p)->GetPages()) {
                EXPECT_LE(std::abs(std::int64_t{page->GetPrintableWidth()}), 3 * std::int64_t{CPageLayout::kMaxLength});
                EXPECT_LE(std::abs(std::int64_t{page->GetPrintableHeight()}), 3 * std::int64_t{CPageLayout::kMaxLength});
            }
    }
}
