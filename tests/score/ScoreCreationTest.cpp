// New scores from the new-score dialog's records, a part inserted from them, page formats given to every part,
// and the finishing pass over a score assembled from recognised pages.

#include <cstdlib>

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "score/NewScoreRecord.h"
#include "core/Progress.h"
#include "tests/score/EditFixture.h"
#include "tests/support/TestFolders.h"
#include "undo/OperationTransaction.h"

namespace {

using namespace edittest;

// Two templates: a solo part whose staff asks for a bass clef and a key of two flats, and a piano whose second
// staff asks for a tenor clef.
constexpr const char* kTemplates = "2\n"
                                   "Type00 Solo 2 3 1 4\n"
                                   "  50 60 7 400 410 000307 2 -2\n"
                                   "Type01 Piano 6 6 2 4\n"
                                   "  50 50 0 317 317 000307 1 0\n"
                                   "  50 50 1 400 400 000507 4 0\n";

// Sets the number of staves in both the system set-up and the header, but leaves the staff entries
// of the set-up unfilled. BuildNewScore takes those from a template, so a test can see in the
// record afterwards which one was used.
CNewScoreRecord CustomRecord(int staves)
{
    CNewScoreRecord record;
    record.templates.Parse(kTemplates);
    record.choice = CNewScoreRecord::kCustomChoice;
    record.system.staffCount = static_cast<std::uint16_t>(staves);
    record.header.m_title = "Étude";
    record.header.m_composer = "Anon.";
    record.header.m_partName = "Flute";
    record.header.m_systemType = CNewScoreRecord::kCustomChoice;
    record.header.m_stavesPerSystem = staves;
    record.header.m_numberOfSystems = 2;
    record.header.m_measuresPerSystem = 3;
    record.header.m_staffSpacing = 100;
    record.header.m_systemSpacing = 140;
    record.header.m_lineSpacing = 50;
    record.header.m_tempoBeat = 8;
    record.header.m_tempoDots = 1;
    record.header.m_tempoRate = 90;
    return record;
}

// A page format that no default has.
CPageLayout OddLayout(const std::string& name)
{
    CPageLayout layout;
    layout.leftMargin = 1234;
    layout.topMargin = 2345;
    layout.name = name;
    return layout;
}

// An empty document whose score is new, as the document makes it before building.
struct NewDocument {
    NewDocument()
    {
        document.SetScore(std::make_unique<CScore>());
        document.CreateTransaction();
    }
    CScore& Score() { return *document.GetScore(); }
    CModelDocument document;
};

// Points the program folder elsewhere for one test.
class ProgramFolder {
public:
    explicit ProgramFolder(const std::filesystem::path& folder)
    {
        ::setenv("PARLIVENTO_DATA", folder.c_str(), 1);
    }
    // Removes the variable and does not bring back an earlier value, so two of these objects must
    // not overlap.
    ~ProgramFolder() { ::unsetenv("PARLIVENTO_DATA"); }
};

TEST(ScoreCreation, CustomSetUpOfOneStaffIsBuiltFromTheFirstTemplate)
{
    NewDocument doc;
    CNewScoreRecord record = CustomRecord(1);
    ASSERT_TRUE(doc.Score().BuildNewScore(&doc.document, record));

    EXPECT_EQ(doc.Score().GetDocument(), &doc.document);
    // BuildNewScore writes into the record it is given. CustomRecord left this entry unset, and 7
    // is the third figure of the Solo staff line, so finding it here shows which template filled
    // the set-up.
    EXPECT_EQ(record.system.staves[0].staffNumber, 7) << "the set-up took template 0";
    EXPECT_EQ(record.header.m_firstTable[0], 2);
    EXPECT_EQ(record.header.m_secondTable[0], -2);
    // The set-up has one staff, so entry 0 takes the template's clef 2 and key -2, while entry 1
    // has to read 1 and 0.
    EXPECT_EQ(record.header.m_firstTable[1], 1) << "the tables are reset beyond the set-up's staves";
    EXPECT_EQ(record.header.m_secondTable[1], 0);

    ASSERT_EQ(doc.Score().GetPartCount(), 1);
    const CPart& part = *doc.Score().GetPart(0);
    EXPECT_EQ(part.GetName(), "Flute");
    const CSystemManager& grid = *part.GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 1);
    // A CSystem in this grid is one column of measures, not a line of music on the page, hence 2 x
    // 3 = 6.
    EXPECT_EQ(grid.GetSystemCount(), 6) << "two systems of three measures";
    EXPECT_EQ(grid.GetStaff(0)->GetTemplateIndex(), 7);
    // The template text 000307 is read as hexadecimal; read as decimal it would give 0x133.
    EXPECT_EQ(grid.GetStaff(0)->GetConnectionFlags(), 0x307u);
    const CClefChunk* clef = grid.GetStaff(0)->GetMeasure(0)->GetStartClef();
    ASSERT_NE(clef, nullptr);
    EXPECT_EQ(clef->GetType(), CClefChunk::kBass);

    EXPECT_EQ(doc.Score().GetTitle(), "Étude");
    EXPECT_EQ(doc.Score().GetComposer(), "Anon.");
    int beat = 0, dots = 0, rate = 0;
    doc.Score().GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(std::make_tuple(beat, dots, rate), std::make_tuple(8, 1, 90));
    EXPECT_FALSE(part.GetPages().empty()) << "the part is laid out";
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 0u) << "building a new score is not a step to undo";
}

TEST(ScoreCreation, CustomSetUpOfTwoStavesTakesThePianoTemplate)
{
    NewDocument doc;
    CNewScoreRecord record = CustomRecord(2);
    ASSERT_TRUE(doc.Score().BuildNewScore(&doc.document, record));
    const CSystemManager& grid = *doc.Score().GetPart(0)->GetSystemManager();
    ASSERT_EQ(grid.GetStaffCount(), 2);
    // In kTemplates only the second Piano staff carries 000507, so this value proves that a staff
    // count of two led to template 1.
    EXPECT_EQ(grid.GetStaff(1)->GetConnectionFlags(), 0x507u);
    // The custom system type gives every staff the clef of the second staff entry.
    for (int s = 0; s < 2; ++s) {
        // Staff 0 has its own entry asking for clef 1, yet it must come out with 4 just as staff 1
        // does.
        const CClefChunk* clef = grid.GetStaff(s)->GetMeasure(0)->GetStartClef();
        ASSERT_NE(clef, nullptr) << s;
        EXPECT_EQ(clef->GetType(), 4) << s;
    }
}

TEST(ScoreCreation, TemplateScoreTakesTheDialogsTitleTempoAndPageFormats)
{
    const std::filesystem::path program = testsupport::FreshOutputFolder("score-creation-templates");
    std::filesystem::create_directories(program / "Templates");
    {
        // One part has two staves and three columns, the other one staff and two columns, whereas
        // the record asks for one staff and six columns. The checks below can therefore tell the
        // file's grid from the dialog's. The file is saved without an extension, under the name
        // that the template list gives below.
        scoretest::ScoreDocument source(2, 3);
        source.AddPart(1, 2);
        source.Score().SetTitle("Template title");
        ASSERT_TRUE(source.Score().SaveEnfFile((program / "Templates" / "Quartet").string()));
    }
    // Declared before the document, so the variable stays set until after the document is
    // destroyed.
    ProgramFolder folder(program);

    NewDocument doc;
    CNewScoreRecord record = CustomRecord(1);
    // The list gives Quartet one staff, while the saved score has two parts with three staves in
    // all; what is built follows the file.
    record.templates.Parse("1\nType00 Quartet 3 3 1 4\n  50 50 0 317 317 000000 1 0\n");
    record.choice = 0;
    record.header.m_title = "Sonata";
    record.pageTemplates.SetAt(CPageTemplates::kFront, OddLayout("front"));
    record.pageTemplates.SetAt(CPageTemplates::kRight, OddLayout("right"));
    record.pageTemplates.SetMode(CPageTemplates::kFacing);
    ASSERT_TRUE(doc.Score().BuildNewScore(&doc.document, record));

    ASSERT_EQ(doc.Score().GetPartCount(), 2) << "the template's parts";
    EXPECT_EQ(doc.Score().GetPart(0)->GetSystemManager()->GetStaffCount(), 2);
    EXPECT_EQ(doc.Score().GetPart(0)->GetSystemManager()->GetSystemCount(), 3);
    EXPECT_EQ(doc.Score().GetPart(1)->GetSystemManager()->GetStaffCount(), 1);
    EXPECT_EQ(doc.Score().GetTitle(), "Sonata");
    int beat = 0, dots = 0, rate = 0;
    doc.Score().GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(std::make_tuple(beat, dots, rate), std::make_tuple(8, 1, 90));
    for (int p = 0; p < 2; ++p) {
        const CPageTemplates& templates = doc.Score().GetPart(p)->GetPageTemplates();
        EXPECT_EQ(templates.GetMode(), CPageTemplates::kFacing) << p;
        EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kFront).leftMargin, 1234) << p;
        EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kRight).name, "right") << p;
    }
    EXPECT_EQ(doc.document.GetUndoStack().GetUndoCount(), 0u);
}

TEST(ScoreCreation, MissingTemplateScoreBuildsNothing)
{
    const std::filesystem::path program = testsupport::FreshOutputFolder("score-creation-missing");
    ProgramFolder folder(program);
    // The list from CustomRecord has two entries. Choice 0 is in it, but the fresh folder holds no
    // score file for Solo; 3 and -1 are outside the list. All three must fail in the same way.
    for (int choice : {0, 3, -1}) {
        SCOPED_TRACE(choice);
        NewDocument doc;
        CNewScoreRecord record = CustomRecord(1);
        record.choice = choice;
        EXPECT_FALSE(doc.Score().BuildNewScore(&doc.document, record));
        EXPECT_EQ(doc.Score().GetPartCount(), 0);
        EXPECT_EQ(doc.Score().GetTitle(), "") << "nothing of the record was taken";
    }
}

TEST(ScoreCreation, InsertedPartIsOneStepThatUndoRemoves)
{
    EditDocument doc(1, 2);
    CNewScoreRecord record = CustomRecord(2);
    // InsertPartFromTemplateWithUndo is handed the system set-up itself, so the staves have to be
    // copied from template 1, the piano, beforehand. For a custom record BuildNewScore does this
    // filling on its own.
    record.system.CopyFromTemplate(record.templates, 1, 0);
    CPart* inserted = nullptr;
    doc.CheckEdit(
        [&] {
            // Index 1 places the new part behind the one that EditDocument starts with. The
            // returned pointer is later compared with null and not followed; the contents are
            // checked through the score.
            inserted = doc.Score().InsertPartFromTemplateWithUndo(doc.Transaction(), 1, record.system,
                                                                  record.pageTemplates, record.header,
                                                                  record.pageLayout);
        },
        [&] {
            ASSERT_EQ(doc.Score().GetPartCount(), 2);
            const CPart& part = *doc.Score().GetPart(1);
            EXPECT_EQ(part.GetName(), "Flute");
            EXPECT_EQ(part.GetSystemManager()->GetStaffCount(), 2);
            EXPECT_EQ(part.GetSystemManager()->GetSystemCount(), 6);
        });
    EXPECT_NE(inserted, nullptr);
}

// Counts the steps and stages reported.
class CountingProgress : public IProgress {
public:
    // Steps are added up over all stages together, so the total has to be compared with the sum of
    // the stage sizes.
    void Step(int n) override { steps += n; }
    void PushStage(int n) override
    {
        stages.push_back(n);
        ++open;
    }
    int PopStage() override { return --open; }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return false; }
    int steps = 0;
    int open = 0;
    std::vector<int> stages;
};

TEST(ScoreCreation, PageFormatsGoToEveryPartKeepingItsRecognisedPages)
{
    EditDocument doc(1, 2);
    doc.AddPart(2, 1);
    // This is a copy, so the added page reaches the part only through SetPageTemplates. That
    // happens outside CheckEdit and thus belongs to the state before the edit.
    CPageTemplates own = doc.Score().GetPart(1)->GetPageTemplates();
    own.AddPage(OddLayout("scanned"));
    doc.Score().GetPart(1)->SetPageTemplates(own);

    CPageTemplates source;
    source.SetAt(CPageTemplates::kCentre, OddLayout("centre"));
    source.SetMode(CPageTemplates::kCentreOnPage);
    source.SetPaper(CPageLayout::kA4, CPageLayout::kLandscape);
    CountingProgress progress;
    doc.CheckEdit([&] { doc.Score().ApplyPageTemplates(doc.Transaction(), source, true, &progress); },
                  [&] {
                      for (int p = 0; p < 2; ++p) {
                          const CPageTemplates& templates = doc.Score().GetPart(p)->GetPageTemplates();
                          EXPECT_EQ(templates.GetMode(), CPageTemplates::kCentreOnPage) << p;
                          EXPECT_EQ(templates.GetPaperType(), CPageLayout::kA4) << p;
                          EXPECT_EQ(templates.GetOrientation(), CPageLayout::kLandscape) << p;
                          EXPECT_EQ(templates.GetFixedLayout(CPageTemplates::kCentre).name, "centre") << p;
                      }
                      // The source has no pages of its own, so one layout here means that the
                      // part's list of recognised pages was left alone while its fixed formats
                      // were replaced.
                      const auto& scanned = doc.Score().GetPart(1)->GetPageTemplates().Layouts();
                      ASSERT_EQ(scanned.size(), 1u);
                      EXPECT_EQ(scanned[0].leftMargin, 1234) << "the recognised page keeps its format";
                  });
    // One step per part; inside it the part's three (record, change, apply), the last of which the respacer
    // splits into one step per row (one row here).
    EXPECT_EQ(progress.stages, (std::vector<int>{2, 3, 1, 3, 1}));
    // The result is 10, which is also the sum of the stage sizes 2, 3, 1, 3 and 1, as it must be
    // when every stage is stepped to its end.
    EXPECT_EQ(progress.steps, 2 + 2 * (3 + 1));
    EXPECT_EQ(progress.open, 0) << "every stage is closed";
}

TEST(ScoreCreation, FinishingARecognisedScoreInTwoFourSetsTheTempoWithoutUndo)
{
    struct Case {
        std::int32_t numerator, denominator;
        int rate;
    };
    // Starting from 120, 2/4 has to halve the rate to 60 and 3/4 has to leave it alone. The 2/0
    // case shows that a numerator of 2 is not enough by itself; the denominator counts too.
    for (const Case& c : {Case{2, 4, 60}, Case{3, 4, 120}, Case{2, 0, 120}}) {
        SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator);
        EditDocument doc(2, 2);
        {
            // The inner block ends the transaction's life before the finishing pass starts. The
            // undo count is checked for 0 at the end, so inserting the time signature here must
            // leave no step on the stack either.
            COperationTransaction transaction(&doc.document, nullptr, &doc.Score().GetIdCounter());
            transaction.Begin(0);
            CTimeSignatureChunk* time =
                CTimeSignatureChunk::InsertWithUndo(transaction, &doc.Column(0), transaction.NewObjectId());
            ASSERT_NE(time, nullptr);
            time->ChangeWithUndo(transaction, c.numerator, c.denominator, true);
            transaction.End();
        }
        doc.Score().SetDefaultTempo(4, 0, 120);
        doc.Score().FinishRecognisedScore();

        int beat = 0, dots = 0, rate = 0;
        doc.Score().GetDefaultTempo(beat, dots, rate);
        EXPECT_EQ(std::make_tuple(beat, dots, rate), std::make_tuple(4, 0, c.rate));
        EXPECT_EQ(doc.StaffAt(0).GetTemplateIndex(), 0) << "the parts set themselves up";
        EXPECT_EQ(doc.StaffAt(1).GetTemplateIndex(), 0);
        EXPECT_FALSE(doc.part->GetPages().empty());
        EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
    }
}

}  // namespace
