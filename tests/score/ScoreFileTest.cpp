/*
 * Checks the score object in memory and in its stored form. Round trips save a score with SaveEnf
 * into a CEnfWriter, load the bytes through Loaded into a second document and compare the two.
 * Files of earlier versions, and damaged ones, come from OldFile, which writes the records field
 * by field; its order of fields has to agree with what ReadRecords expects, or the later fields of
 * a record are read from the wrong place. Some tests also look at fixed byte positions, counted
 * from the six-byte file header and the ten-byte record header.
 */
#include "score/Score.h"

#include <set>

#include <gtest/gtest.h>

#include "notation/TimeSignatureChunk.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "tests/score/ScoreFixture.h"

namespace {

// The tables every score record carries between the default tempo and the current part: instrument templates,
// text styles, document settings (here two empty sets, whose form no version changed) and drum patterns.
void WriteDefaultTables(CEnfWriter& writer)
{
    // The tables follow in the order in which SaveEnf puts them, which a test below rebuilds to
    // find its byte offsets. The two zero words are the two empty sets, in the place where
    // WriteSets would write the document's settings.
    CInstrumentTemplateTable::Empty().Write(writer);
    CETextStyleMgr().Write(writer);
    writer.WriteU32(0);
    writer.WriteU32(0);
    CDrumPatternList().Write(writer);
}

using namespace scoretest;

// Reads a whole file image (header and records) into the score of a fresh document.
struct Loaded {
    // The score is attached to the document before the reader runs, because the records are read
    // into document.GetScore(). When the header is refused, ReadRecords is not called, so ok is
    // false and error stays empty.
    explicit Loaded(const CEnfWriter& bytes)
    {
        document.SetScore(std::make_unique<CScore>());
        CEnfReader reader(bytes, &document);
        ok = reader.ReadFileHeader() && document.GetScore()->ReadRecords(reader, &error);
    }
    CScore& Score() { return *document.GetScore(); }

    CModelDocument document;
    bool ok = false;
    std::string error;
};

std::vector<std::uint8_t> Bytes(const CEnfWriter& writer)
{
    return {writer.GetBuffer(), writer.GetBuffer() + writer.GetLength()};
}

std::vector<std::uint8_t> TemplateBytes(const CPageTemplates& templates)
{
    CEnfWriter writer;
    templates.WriteSettings(writer);
    return Bytes(writer);
}

TEST(Score, ANewScoreHasItsDefaults)
{
    CScore score;
    int beat = 0, dots = 0, rate = 0;
    score.GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(std::vector<int>({beat, dots, rate}), std::vector<int>({4, 0, 120}));
    EXPECT_EQ(score.GetChangeCounter(), 1u);
    EXPECT_EQ(score.GetLayoutMode(), CScore::kVertical);
    EXPECT_EQ(score.GetPartCount(), 0);
    EXPECT_EQ(score.GetTitle(), "");
    EXPECT_EQ(score.GetComposer(), "");
    EXPECT_FALSE(score.GetParam(0));
    for (int port = 0; port < CScore::kPortCount; ++port) {
        EXPECT_EQ(score.GetPortVolumeLeft(port), 0xCCCC);
        EXPECT_EQ(score.GetPortVolumeRight(port), 0xCCCC);
    }
    EXPECT_EQ(score.GetTag(), MakeTag("scor"));
    EXPECT_EQ(score.GetId(), 0u);
}

TEST(Score, TheDocumentOwnsItsScoreAndServesItsLookUps)
{
    CModelDocument document;
    EXPECT_FALSE(document.HasScore());
    document.SetScore(std::make_unique<CScore>());
    CScore* first = document.GetScore();
    EXPECT_TRUE(document.HasScore());
    EXPECT_EQ(document.GetScorePathRoot(), first);
    EXPECT_EQ(first->GetDocument(), &document);
    // Compares addresses, not values: score and document must share one counter, so that ids
    // handed out through either cannot collide.
    EXPECT_EQ(&first->GetIdCounter(), &document.GetObjectIdCounter());
    // The document owns its score, so first must not be used after this line; the checks that
    // follow ask the document again.
    document.SetScore(std::make_unique<CScore>());
    EXPECT_EQ(document.GetScorePathRoot(), document.GetScore());
    document.SetScore(nullptr);
    EXPECT_FALSE(document.HasScore());
    EXPECT_EQ(document.GetScorePathRoot(), nullptr);
}

TEST(Score, TheChangeCounterSkipsZero)
{
    CScore score;
    score.SetChangeCounter(0xFFFFFFFF);
    // Adding 1 to 0xFFFFFFFF wraps a 32-bit counter to 0, so the step has to go on to 1.
    score.BumpChangeCounter();
    EXPECT_EQ(score.GetChangeCounter(), 1u);
    score.SetLayoutMode(CScore::kLongView);
    EXPECT_EQ(score.GetChangeCounter(), 2u);
}

TEST(Score, PartsAreNumberedAndFoundById)
{
    ScoreDocument doc;
    CPart* second = doc.AddPart(1, 1);
    // This part is built on the stack and not added to the score, so neither the search by pointer
    // nor the search by id may find it.
    CPart stranger(4242);
    EXPECT_EQ(doc.Score().IndexOfPart(&stranger), -1);
    EXPECT_EQ(doc.Score().IndexOfPart(second), 1);
    EXPECT_EQ(second->GetIndex(), 1);
    EXPECT_EQ(doc.Score().FindPartById(second->GetId()), second);
    EXPECT_EQ(doc.Score().FindPartById(4242), nullptr);
    // Removing part 0 moves the later part down, so an index kept from before is stale, while the
    // part's own GetIndex follows. Index 3 is out of range, and that removal is refused instead of
    // falling back on the last part.
    ASSERT_TRUE(doc.Score().RemovePartAt(0));
    EXPECT_EQ(second->GetIndex(), 0);
    EXPECT_FALSE(doc.Score().RemovePartAt(3));
}

// A score of two parts with something other than the default in every stored field.
struct RichScore : ScoreDocument {
    // The staff and column fields are set on staff 1 and column 1, not on the first ones, so a
    // mix-up of indices when saving or loading would show.
    RichScore() : ScoreDocument(2, 3)
    {
        CScore& score = Score();
        score.SetTitle("Sérénade");
        score.SetComposer("Anon.");
        score.SetDefaultTempo(8, 1, 72);
        score.SetParam(0, true);
        score.SetPortVolumes(3, 1000, 2000);
        second = AddPart(1, 1);
        score.SetCurrentPart(second);

        part->SetName("Strings");
        part->SetParam(CPart::kShowTitle, 1);
        part->SetParam(CPart::kTitleOffset, -480);
        part->SetParam(CPart::kComposerOffset, 960);
        CPageTemplates formats(1, 1);
        formats.SetMode(CPageTemplates::kFacingWithHeader);
        part->SetPageTemplates(formats);
        // Pages 0 and 2 get an image and page 1 does not, so the stored list has to keep its page
        // numbers across the gap.
        part->SetPageImage(0, "scan.tif", 1);
        part->SetPageImage(2, "scan.tif", 3);

        CStaff* staff = Grid().GetStaff(1);
        staff->SetName("Cello");
        staff->SetAbbreviation("Vc.");
        staff->SetOssiaKind(CStaff::kOssiaBelow);
        staff->SetTemplateIndex(42);
        staff->SetConnectionFlags(0x107);

        CSystem* column = Grid().GetSystem(1);
        column->SetWidth(12345);
        column->SetMeasureCount(4);
        column->SetParam(CSystem::kLineMargin, -200);
        column->SetParam(CSystem::kLeftIndent, 11);
        column->SetParam(CSystem::kRightIndent, 22);
        column->SetParam(CSystem::kNameOffset, -33);
        column->SetParam(CSystem::kSpaceAbove, 44);
        column->SetParam(CSystem::kTimeLock, 0);
        column->GetEndBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kRightRepeat);
        // A page break on the end barline of column 1 is what makes column 2 report
        // HasPageBreakBefore after loading.
        column->GetEndBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
        column->GetEndBarline()->SetParam(CBarlineChunk::kParamRepeatCount, 3);
        column->GetEndBarline()->SetEndingNumber(2);
        column->GetEndBarline()->SetEndingClosed(true);
        CMeasure* measure = column->GetMeasure(1);
        measure->SetParam(CMeasure::kSpaceAbove, 3000);
        measure->SetParam(CMeasure::kStaffSpacing, 700);
        measure->SetParam(CMeasure::kLyricsPosition, 0x08800000);
        measure->SetVisible(false);
        measure->SetRepeatLast(true);

        // fetch_add returns the value before the addition, so 1 is added again to get the new
        // value: a counter of 20 becomes 21 and the id is 21. The counter thus holds the last id
        // given out, which the id check of the round trip relies on.
        Grid().NewTimeSignature(Score().GetIdCounter().fetch_add(1) + 1, Grid().GetSystem(0))->SetValues(3, 4, false);
        Grid().NewTimeSignature(Score().GetIdCounter().fetch_add(1) + 1, Grid().GetSystem(2))->SetValues(6, 8, true);
        // Linking has to wait until both signatures exist: column 1 has none of its own and gets
        // the 3/4 of column 0, while column 2 starts 6/8.
        Grid().LinkTimeSignatures();
    }
    CPart* second = nullptr;
};

TEST(ScoreFile, AScoreRoundTripsThroughTheStream)
{
    RichScore rich;
    CEnfWriter writer;
    rich.Score().SaveEnf(writer, false);
    ASSERT_FALSE(writer.HasOverflow());
    Loaded loaded(writer);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    CScore& back = loaded.Score();

    EXPECT_EQ(back.GetTitle(), "Sérénade");
    EXPECT_EQ(back.GetComposer(), "Anon.");
    int beat = 0, dots = 0, rate = 0;
    back.GetDefaultTempo(beat, dots, rate);
    EXPECT_EQ(std::vector<int>({beat, dots, rate}), std::vector<int>({8, 1, 72}));
    EXPECT_TRUE(back.GetParam(0));
    EXPECT_EQ(back.GetPortVolumeLeft(3), 1000);
    EXPECT_EQ(back.GetPortVolumeRight(3), 2000);
    EXPECT_EQ(back.GetPortVolumeLeft(4), 0xCCCC);
    ASSERT_EQ(back.GetPartCount(), 2);
    EXPECT_EQ(back.GetCurrentPart(), back.GetPart(1));

    for (int i = 0; i < 2; ++i) {
        const CPart& original = *rich.Score().GetPart(i);
        const CPart& copy = *back.GetPart(i);
        // With false the ids are left out of the comparison, as the cloning test shows by finding
        // two parts equal whose ids differ.
        const GridShot shot = Shoot(copy, false);
        EXPECT_TRUE(shot.whole) << shot;
        EXPECT_EQ(shot, Shoot(original, false)) << shot;
        EXPECT_EQ(copy.GetName(), original.GetName());
        for (int kind = 0; kind < 4; ++kind)
            EXPECT_EQ(copy.GetParam(kind), original.GetParam(kind)) << kind;
        EXPECT_EQ(TemplateBytes(copy.GetPageTemplates()), TemplateBytes(original.GetPageTemplates()));
        EXPECT_EQ(copy.GetPageImages(), original.GetPageImages());
        EXPECT_EQ(copy.GetScore(), &back);
    }
    const CSystemManager& grid = *back.GetPart(0)->GetSystemManager();
    const CStaff* staff = grid.GetStaff(1);
    EXPECT_EQ(staff->CopyAbbreviation(), "Vc.");
    EXPECT_EQ(staff->GetTemplateIndex(), 42);
    EXPECT_EQ(staff->GetConnectionFlags(), 0x107u);
    const CSystem* column = grid.GetSystem(1);
    EXPECT_EQ(column->GetParam(CSystem::kLineMargin), -200);
    const CBarlineChunk* end = column->GetEndBarline();
    EXPECT_EQ(end->GetKind(), CBarlineChunk::kRightRepeat);
    EXPECT_EQ(end->GetBreakKind(), CBarlineChunk::kBreakPage);
    EXPECT_EQ(end->GetParam(CBarlineChunk::kParamRepeatCount), 3);
    EXPECT_EQ(end->GetEndingNumber(), 2);
    EXPECT_TRUE(end->IsEndingClosed());
    EXPECT_EQ(end->GetPart(), back.GetPart(0));
    EXPECT_TRUE(grid.GetSystem(2)->HasPageBreakBefore());
    const CTimeSignatureChunk* threeFour = grid.GetSystem(0)->GetTimeSignature();
    ASSERT_NE(threeFour, nullptr);
    EXPECT_EQ(threeFour->GetNumerator(), 3);
    EXPECT_FALSE(threeFour->HasCourtesy());
    // Compares pointers: column 1 has to share the signature object of column 0, not hold an equal
    // one.
    EXPECT_EQ(column->GetTimeSignature(), threeFour);
    ASSERT_NE(grid.GetSystem(2)->GetTimeSignature(), nullptr);
    EXPECT_TRUE(grid.GetSystem(2)->TimeSignatureStartsHere());
    EXPECT_EQ(grid.GetSystem(2)->GetTimeSignature()->GetDenominator(), 8);
    const CMeasure* measure = column->GetMeasure(1);
    EXPECT_EQ(measure->GetParam(CMeasure::kSpaceAbove), 3000);
    // RichScore does not set this parameter, so it has to come back as the default although the
    // ones checked beside it were changed.
    EXPECT_EQ(measure->GetParam(CMeasure::kSpaceBelow), CMeasure::kDefaultSpace);
    EXPECT_EQ(measure->GetParam(CMeasure::kStaffSpacing), 700);
    EXPECT_EQ(measure->GetParam(CMeasure::kLyricsPosition), 0x08800000);
    EXPECT_FALSE(measure->IsVisible());
    EXPECT_TRUE(measure->IsRepeatLast());

    // Every loaded object has a fresh id of the new document, none twice.
    CScoreObjectList all;
    back.Collect(all);
    // The set drops duplicates, so equal sizes mean that no id occurs twice. The upper bound
    // matters for later edits: the counter must already have reached the highest loaded id, or a
    // new object could get one in use.
    std::set<std::uint32_t> ids;
    for (const CScoreObject* object : all) {
        EXPECT_NE(object->GetId(), 0u);
        EXPECT_LE(object->GetId(), loaded.document.GetObjectIdCounter().load());
        ids.insert(object->GetId());
    }
    EXPECT_EQ(ids.size(), all.size());

    // Saving the copy gives the same bytes apart from the ids: the same length.
    CEnfWriter again;
    // Ids are written as four bytes whatever their value, so different ids cannot change the
    // length.
    back.SaveEnf(again, false);
    EXPECT_EQ(again.GetLength(), writer.GetLength());
}

TEST(ScoreFile, ALineMarginOutsideSixteenBitsDoesNotSurvive)
{
    ScoreDocument doc(1, 1);
    // The margin is stored in 16 bits and read back as signed: 40000 is 0x9C40, whose top bit is
    // set, so it becomes 40000 - 65536 = -25536. Values from -32768 to 32767 survive.
    doc.Grid().GetSystem(0)->SetParam(CSystem::kLineMargin, 40000);
    CEnfWriter writer;
    doc.Score().SaveEnf(writer, false);
    Loaded loaded(writer);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.Score().GetPart(0)->GetSystemManager()->GetSystem(0)->GetParam(CSystem::kLineMargin), -25536);
}

TEST(ScoreFile, ARestrictedSaveWithoutCopySelectedPartsWritesNoPart)
{
    RichScore rich;
    CEnfWriter writer;
    rich.Score().SaveEnf(writer, true);
    const std::vector<std::uint8_t> bytes = Bytes(writer);
    ASSERT_GE(bytes.size(), 18u);
    // The length is stored high byte first at bytes 10 and 11, after the four-byte tag. It counts
    // the record's own header too, so adding the six bytes of the file header gives the size of
    // the whole file.
    const std::size_t recordLength = (std::size_t(bytes[10]) << 8) | bytes[11];
    EXPECT_EQ(bytes.size(), 6 + recordLength) << "the score record is all there is";
    EXPECT_EQ(bytes[16], 0);
    EXPECT_EQ(bytes[17], 0);

    rich.second->SetCopySelected(true);
    CEnfWriter one;
    rich.Score().SaveEnf(one, true);
    Loaded loaded(one);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.Score().GetPartCount(), 1);
    EXPECT_EQ(Shoot(*loaded.Score().GetPart(0), false), Shoot(*rich.second, false));
}

TEST(ScoreFile, SavingWithoutACurrentPartWritesItsDefaults)
{
    ScoreDocument doc;
    CEnfWriter writer;
    doc.Score().SaveEnf(writer, false);
    // header 6, record header 10, part count 2 + one id 4, title 2, composer 2, tempo 5, then the tables.
    CEnfWriter tables;
    doc.Score().GetInstrumentTemplates().Write(tables);
    doc.Score().GetTextStyles().Write(tables);
    doc.Score().GetDocument()->WriteSets(tables);
    doc.Score().GetDrumPatterns().Write(tables);
    const std::vector<std::uint8_t> bytes = Bytes(writer);
    // Without the tables the sum is 31. The 2 + 2 for title and composer holds only while both are
    // empty, and the 4 only for a single part.
    std::size_t at = 6 + 10 + 2 + 4 + 2 + 2 + 5 + tables.GetLength();
    auto u32 = [&bytes](std::size_t i) {
        return (std::uint32_t(bytes[i]) << 24) | (std::uint32_t(bytes[i + 1]) << 16) | (std::uint32_t(bytes[i + 2]) << 8) |
               bytes[i + 3];
    };
    EXPECT_EQ(u32(at), 0u) << "no current part";
    at += 4;
    EXPECT_EQ(bytes[at], 36) << "the drum set's first entry";
    EXPECT_EQ(bytes[at + 24], 81) << "its last entry";
    // After the drum set come 32 ports with a left and a right volume of two bytes each, 128 bytes
    // in all.
    at += CDrumSet::kEntries + 32 * 4;
    EXPECT_EQ(u32(at), 64u) << "drum-track pan";
    EXPECT_EQ(u32(at + 4), 100u) << "drum-track volume";
}

// Writes a one-part file in the record forms of an older version, field by field.
struct OldFile {
    // The defaults describe a complete score of one part (id 10), one staff (20), one column (30),
    // one measure (40) and two barlines (60 and 61). A test that wants damage changes a single
    // field and leaves the rest consistent.
    std::uint16_t version = 530;
    std::uint32_t systemMeasureId = 40;  // the measure the column names for staff 0
    std::uint16_t systemCells = 1;
    std::uint32_t endBarlineId = 61;
    std::uint32_t currentPart = 10;
    std::uint32_t timeSignatureId = 0;
    CDrumSet drumSet;

    void WriteTo(CEnfWriter& w) const
    {
        w.WriteU32(kEnfMagic);
        w.WriteU16(version);
        w.BeginRecord(MakeTag("scor"), 0);
        w.WriteU16(1);
        w.WriteU32(10);
        w.WriteStdString("Old");
        w.WriteStdString("Maker");
        w.WriteU16(2);
        w.WriteU8(0);
        w.WriteU16(66);
        WriteDefaultTables(w);
        // This slot exists from version 513 on. A file of version 512 goes straight on to the drum
        // set, so the reader has to leave the current part empty instead of taking the next four
        // bytes for it.
        if (version >= 513)
            w.WriteU32(currentPart);
        drumSet.Write(w);
        if (version >= 528) {
            for (int port = 0; port < 32; ++port) {
                w.WriteU16(500);
                w.WriteU16(600);
            }
        }
        if (version >= 525) {
            w.WriteU32(50);
            w.WriteU32(90);
        }
        if (version >= 516)
            w.WriteU8(1);
        w.EndRecord();

        w.BeginRecord(MakeTag("part"), 10);
        w.WriteStdString("Piano");
        w.WriteU8(1);
        w.WriteU8(0);
        if (version >= 523) {
            w.WriteU32(123);
            w.WriteU32(456);
        }
        if (version >= CPageLayout::kFullFormVersion)
            CPageTemplates(0, 0).WriteSettings(w);
        else
            ShortTemplates(w);
        w.WriteU16(1);
        w.WriteU32(20);
        w.WriteU16(1);
        w.WriteU32(30);
        w.WriteU16(0);
        w.EndRecord();

        w.BeginRecord(MakeTag("staf"), 20);
        w.WriteU32(10);
        w.WriteU32(0);
        w.WriteStdString("RH");
        w.WriteStdString("");
        w.WriteU32(7);
        w.WriteU32(5);
        w.WriteU8(0);
        if (version >= 521) {
            // Four blocks whose size depends on the version: 11 bytes each up to 526 and 15 each
            // from 527 to 529. From 530 an extra byte tells whether the pair 90 and 64 follows, so
            // voice 0 takes 16 bytes and the others 14. A reader that gets a size wrong misreads
            // the staff's list of measures right after the blocks.
            for (int voice = 0; voice < 4; ++voice) {
                w.WriteU32(1);
                w.WriteU8(2);
                w.WriteU8(0);
                w.WriteU32(100);
                w.WriteU8(255);
                if (version >= 527) {
                    if (version >= 530)
                        w.WriteU8(voice == 0 ? 3 : 0);
                    if (version < 530 || voice == 0) {
                        w.WriteU8(90);
                        w.WriteU8(64);
                    }
                    w.WriteU8(0);
                    w.WriteU8(0);
                }
            }
        }
        w.WriteU16(1);
        w.WriteU32(40);
        w.WriteU16(0);
        w.EndRecord();

        // The column names measure 40 and barline 61, whose records come after it, so the loader
        // cannot tie these references up while it reads the column; it has to keep the ids until
        // the objects are there.
        Barline(w, 60, 0, 30);
        w.BeginRecord(MakeTag("syst"), 30);
        w.WriteU32(10);
        w.WriteU32(60);
        w.WriteU32(endBarlineId);
        w.WriteU32(timeSignatureId);
        w.WriteU32(0);
        w.WriteU16(systemCells);
        // The first cell normally names the one measure written; a second cell, s = 1, gives id
        // 42, for which there is no record.
        for (std::uint16_t s = 0; s < systemCells; ++s)
            w.WriteU32(s == 0 ? systemMeasureId : 41 + s);
        w.WriteU32(9000);
        w.WriteU16(0xFF38);  // -200
        for (int i = 0; i < 4; ++i)
            w.WriteU32(0);
        w.WriteU8(1);
        w.EndRecord();
        w.BeginRecord(MakeTag("meas"), 40);
        w.WriteU32(30);
        w.WriteU32(20);
        w.WriteU32(0);
        w.WriteU32(1111);
        w.WriteU32(2222);
        w.WriteU16(333);
        if (version >= 518)
            w.WriteU32(0x08000000);
        w.WriteU16(0xFFFF);
        w.WriteU8(1);
        w.WriteU8(0);
        w.WriteU16(0);
        w.EndRecord();
        // This is the last record of the file, and so the one that the cut-off file breaks in.
        // With id 0 the column names no end barline and no record is written.
        if (endBarlineId != 0)
            Barline(w, endBarlineId, 30, 0);
    }

    void Barline(CEnfWriter& w, std::uint32_t id, std::uint32_t left, std::uint32_t right) const
    {
        w.BeginRecord(MakeTag("brln"), id);
        w.WriteU32(3);
        w.WriteU32(left);
        w.WriteU32(right);
        w.WriteU32(10);
        w.WriteU16(0);
        w.WriteU32(0);
        w.WriteU8(0);
        // Files before 518 have no repeat count, and the loader then has to fill in 2. Writing 4
        // lets the test tell a value that was read from one that was filled in.
        if (version >= 518)
            w.WriteU8(4);
        w.WriteU8(0);
        w.WriteU8(0);
        w.EndRecord();
    }

    // The page formats in the short form of files before the full one: 2-byte margins, no adjustments.
    static void ShortTemplates(CEnfWriter& w)
    {
        const CPageTemplates templates(0, 0);
        w.WriteU16(static_cast<std::uint16_t>(templates.GetMode()));
        w.WriteU16(0);
        w.WriteU16(0);
        for (int n = 0; n < 4; ++n) {
            const CPageLayout& layout = templates.GetFixedLayout(n);
            w.WriteU32(static_cast<std::uint32_t>(layout.width));
            w.WriteU32(static_cast<std::uint32_t>(layout.height));
            for (const std::int32_t margin : {layout.topMargin, layout.bottomMargin, layout.leftMargin, layout.rightMargin})
                w.WriteU16(static_cast<std::uint16_t>(margin));
            w.WriteU8(static_cast<std::uint8_t>(layout.paperType));
            w.WriteU8(static_cast<std::uint8_t>(layout.orientation));
            w.WriteStdString(layout.name);
            w.WriteU8(static_cast<std::uint8_t>(layout.slot));
        }
        w.WriteU32(0);
    }
};

TEST(ScoreFile, OlderVersionsReadWithoutTheFieldsTheyLack)
{
    struct Case {
        std::uint16_t version;
        bool currentPart, portVolumes, flag, offsets, lyrics;
        int repeatCount;
    };
    // The versions lie on both sides of the changes: 512 is before the current part of 513, 522
    // just before the offsets of 523, and 527 just before the port volumes of 528. Between them
    // the voice blocks also take each of their forms: none, 11 bytes, 15 bytes, and the mixed form
    // of 530.
    const Case cases[] = {
        {512, false, false, false, false, false, 2},
        {518, true, false, true, false, true, 4},
        {522, true, false, true, false, true, 4},
        {525, true, false, true, true, true, 4},
        {527, true, false, true, true, true, 4},
        {528, true, true, true, true, true, 4},
        {530, true, true, true, true, true, 4},
    };
    for (const Case& c : cases) {
        OldFile file;
        file.version = c.version;
        CEnfWriter bytes;
        file.WriteTo(bytes);
        Loaded loaded(bytes);
        ASSERT_TRUE(loaded.ok) << c.version << ": " << loaded.error;
        CScore& score = loaded.Score();
        EXPECT_EQ(score.GetTitle(), "Old") << c.version;
        int beat = 0, dots = 0, rate = 0;
        score.GetDefaultTempo(beat, dots, rate);
        EXPECT_EQ(rate, 66) << c.version;
        ASSERT_EQ(score.GetPartCount(), 1) << c.version;
        EXPECT_EQ(score.GetCurrentPart() != nullptr, c.currentPart) << c.version;
        EXPECT_EQ(score.GetPortVolumeLeft(0), c.portVolumes ? 500 : 0xCCCC) << c.version;
        EXPECT_EQ(score.GetParam(0), c.flag) << c.version;
        const CPart& part = *score.GetPart(0);
        EXPECT_EQ(part.GetName(), "Piano");
        EXPECT_EQ(part.GetParam(CPart::kShowTitle), 1);
        EXPECT_EQ(part.GetParam(CPart::kTitleOffset), c.offsets ? 123 : 0) << c.version;
        EXPECT_EQ(part.GetParam(CPart::kComposerOffset), c.offsets ? 456 : 0) << c.version;
        const GridShot shot = Shoot(part);
        EXPECT_TRUE(shot.whole) << c.version << " " << shot;
        const CSystemManager& grid = *part.GetSystemManager();
        EXPECT_EQ(grid.GetStaff(0)->GetName(), "RH") << "the fields after the voice blocks, " << c.version;
        EXPECT_EQ(grid.GetStaff(0)->GetTemplateIndex(), 5);
        const CSystem& column = *grid.GetSystem(0);
        EXPECT_EQ(column.GetWidth(), 9000);
        EXPECT_EQ(column.GetParam(CSystem::kLineMargin), -200);
        EXPECT_EQ(column.GetBeginBarline()->GetParam(CBarlineChunk::kParamRepeatCount), c.repeatCount) << c.version;
        const CMeasure& measure = *column.GetMeasure(0);
        EXPECT_EQ(measure.GetParam(CMeasure::kStaffSpacing), 333);
        EXPECT_EQ(measure.GetParam(CMeasure::kLyricsPosition), c.lyrics ? 0x08000000 : CMeasure::kDefaultLyricsPosition)
            << c.version;
    }
}

TEST(ScoreFile, AGridThatADamagedFileLeavesIncompleteFailsTheLoad)
{
    struct Case {
        const char* name;
        OldFile file;
        const char* expected;
    };
    OldFile noMeasure;
    // Measure 40 is still written, so what fails here is the link from the column, not a lack of
    // measure records.
    noMeasure.systemMeasureId = 999;
    OldFile extraCell;
    extraCell.systemCells = 2;
    OldFile noBarline;
    noBarline.endBarlineId = 0;
    OldFile noSignature;
    noSignature.timeSignatureId = 77;
    const Case cases[] = {
        {"the column names a measure that is not there", noMeasure, "lacks a measure"},
        {"the column has more cells than the part has staves", extraCell, "holds 2 measures for 1 staves"},
        {"the column has no end barline", noBarline, "lacks a barline"},
        {"the column names a time signature that is not there", noSignature, "time signature that is missing"},
    };
    for (const Case& c : cases) {
        CEnfWriter bytes;
        c.file.WriteTo(bytes);
        Loaded loaded(bytes);
        EXPECT_FALSE(loaded.ok) << c.name;
        EXPECT_NE(loaded.error.find(c.expected), std::string::npos) << c.name << ": " << loaded.error;
        EXPECT_NE(loaded.error.find("Piano"), std::string::npos) << "names the part: " << loaded.error;
        // A failed load must leave no half-built part behind, even though the part record itself
        // could be read.
        EXPECT_EQ(loaded.Score().GetPartCount(), 0) << c.name;
    }
}

TEST(ScoreFile, DamagedRecordsFailTheLoadWithTheirPlace)
{
    OldFile file;
    CEnfWriter good;
    file.WriteTo(good);
    std::vector<std::uint8_t> bytes = Bytes(good);
    // Cut the file inside its last record.
    CEnfWriter cut;
    // Copies all but the last five bytes. The last record is the end barline, which at version 530
    // has 26 bytes after its header, so the cut falls inside its fields and the error has to name
    // brln.
    for (std::size_t i = 0; i + 5 < bytes.size(); ++i)
        cut.WriteU8(bytes[i]);
    Loaded loaded(cut);
    EXPECT_FALSE(loaded.ok);
    EXPECT_NE(loaded.error.find("brln"), std::string::npos) << loaded.error;
    EXPECT_EQ(loaded.Score().GetPartCount(), 0);

    // The header is in order but a part record comes first, so the refusal has to come from
    // ReadRecords; a refused header would have left the error empty.
    CEnfWriter notScore;
    notScore.WriteU32(kEnfMagic);
    notScore.WriteU16(530);
    notScore.BeginRecord(MakeTag("part"), 1);
    notScore.EndRecord();
    Loaded wrongStart(notScore);
    EXPECT_FALSE(wrongStart.ok);
    EXPECT_NE(wrongStart.error.find("score record"), std::string::npos) << wrongStart.error;
}

TEST(Part, CloningGivesFreshIdsAndTheSameStructure)
{
    RichScore rich;
    // The counter before cloning is the highest id handed out so far, so a greater id proves that
    // an object got a new one instead of sharing the original's.
    const std::uint32_t before = rich.Score().GetIdCounter().load();
    std::unique_ptr<CPart> clone = rich.part->Clone(rich.Score());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetScore(), nullptr);
    EXPECT_NE(clone->GetId(), rich.part->GetId());
    EXPECT_EQ(Shoot(*clone, false), Shoot(*rich.part, false));
    EXPECT_TRUE(Shoot(*clone, false).whole);
    EXPECT_EQ(clone->GetName(), "Strings");
    CScoreObjectList all;
    clone->Collect(all);
    for (const CScoreObject* object : all)
        EXPECT_GT(object->GetId(), before) << TagToString(object->GetTag());
    // Until this call the clone belongs to no score. The score takes over ownership, so clone is
    // null after the move and attached is the pointer to use.
    CPart* attached = rich.Score().AddPart(std::move(clone));
    EXPECT_EQ(attached->GetScore(), &rich.Score());
    EXPECT_EQ(attached->GetIndex(), 2);
}

}  // namespace

namespace {

TEST(ScoreFile, TheTablesAndTheDocumentPreferencesTravelInTheScoreRecord)
{
    ScoreDocument doc;
    CScore& score = doc.Score();
    const int templates = score.GetInstrumentTemplates().GetCount();
    score.GetInstrumentTemplates().Add();
    const int style = score.GetTextStyles().AddRecognitionStyle(14, true);
    score.GetDrumPatterns().AddFrom("", 0);
    score.SetStartingMeasureNumber(12);
    EXPECT_EQ(doc.document.GetOptionInt(8242), 12) << "the starting number is a document preference";

    CEnfWriter writer;
    score.SaveEnf(writer, false);
    Loaded loaded(writer);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.Score().GetInstrumentTemplates().GetCount(), templates + 1);
    EXPECT_EQ(loaded.Score().GetTextStyles().FindRecognitionStyle(14, true), style);
    EXPECT_EQ(loaded.Score().GetStartingMeasureNumber(), 12);
    EXPECT_EQ(loaded.document.GetOptionInt(8242), 12);

    // A table cut short stops the load instead of reading the rest of the record out of place.
    CEnfWriter cut;
    const auto bytes = Bytes(writer);
    // The same 31 bytes as in the save test, valid as long as this test sets no title and no
    // composer. Two bytes of the first table are copied after them, and then the input ends.
    const std::size_t tablesStart = 6 + 10 + 2 + 4 + 2 + 2 + 5;
    for (std::size_t i = 0; i < tablesStart + 2; ++i)
        cut.WriteU8(bytes[i]);
    CEnfReader shortReader(cut, nullptr);
    CModelDocument other;
    other.SetScore(std::make_unique<CScore>());
    std::string error;
    ASSERT_TRUE(shortReader.ReadFileHeader());
    EXPECT_FALSE(other.GetScore()->ReadRecords(shortReader, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

TEST(ScoreFile, TheDrumTracksPartSurvivesTheFile)
{
    ScoreDocument doc;
    CPart* drums = doc.AddPart(1, 1);
    // The current part is a different one from the drum part, so a loader that mixed the two up
    // would fail the id check below.
    doc.Score().SetCurrentPart(doc.part);
    CDrumPatternList track;
    track.AddFrom("Rock", 0);
    doc.Score().SetDrumTrack(&track, drums);
    CEnfWriter writer;
    doc.Score().SaveEnf(writer, false);
    Loaded loaded(writer);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_NE(loaded.Score().GetDrumPart(), nullptr);
    EXPECT_EQ(loaded.Score().GetDrumPart()->GetId(), drums->GetId());

    // Without a drum track the record names the current part, and no part plays drums.
    doc.Score().SetDrumTrack(nullptr, nullptr);
    CEnfWriter plain;
    doc.Score().SaveEnf(plain, false);
    Loaded again(plain);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.Score().GetDrumPart(), nullptr);
    ASSERT_NE(again.Score().GetCurrentPart(), nullptr);
    EXPECT_EQ(again.Score().GetCurrentPart()->GetId(), doc.part->GetId());
}

}  // namespace
