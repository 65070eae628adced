/*
 * Checks how a staff is read from its file record and written back, and how it finds its ossia
 * staves, names, transposition and measures. WriteStaff builds a record by hand in the layout of a
 * chosen version, and ReadStaff turns it into a staff through the same factory a load uses, so the
 * two must agree on the order of fields. The remaining tests work on a score document, with edits
 * between Begin and End of its transaction and Undo to check the way back.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "ScoreFixture.h"
#include "midi/MidiInstrument.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace scoretest;

namespace {

// Holds the values of one voice block as they are written. The defaults describe a voice with
// nothing of its own.
struct Voice {
    std::uint32_t port = 0;
    std::uint8_t channel = 0, lock = 0;
    // The value 100 stands for no transposition of its own, so the voice follows the template.
    std::int32_t transposition = 100;
    // Program 255 likewise means that the template's program applies. In presence, bit 1 says a
    // volume follows and bit 2 a pan.
    std::uint8_t program = 255, presence = 0, volume = 0, pan = 0, mute = 0, solo = 0;
};

// A "staf" record of the given version with the given measure ids.
void WriteStaff(CEnfWriter& w, std::uint16_t version, const std::array<Voice, 4>& voices, std::uint8_t ossia = 0,
                const std::vector<std::uint32_t>& measures = {40})
{
    // The magic number and version form the file header, which ReadStaff consumes before it asks
    // for records.
    w.WriteU32(kEnfMagic);
    w.WriteU16(version);
    w.BeginRecord(MakeTag("staf"), 20);
    w.WriteU32(10);
    w.WriteU32(3);
    w.WriteStdString("Flute");
    w.WriteStdString("Fl.");
    w.WriteU32(0x31);
    w.WriteU32(7);
    w.WriteU8(ossia);
    // Records before 521 have no voice blocks. From 527 each block also holds volume, pan, mute
    // and solo, and from 530 a presence byte decides whether volume and pan are there.
    if (version >= 521) {
        for (const Voice& v : voices) {
            w.WriteU32(v.port);
            w.WriteU8(v.channel);
            w.WriteU8(v.lock);
            w.WriteU32(static_cast<std::uint32_t>(v.transposition));
            w.WriteU8(v.program);
            if (version >= 527) {
                if (version >= 530)
                    w.WriteU8(v.presence);
                // Versions 527 to 529 store volume and pan in every block. In 530 a voice with
                // presence 1 stores its volume but no pan, so its block is one byte shorter than
                // one with both.
                if (version < 530 || (v.presence & 1))
                    w.WriteU8(v.volume);
                if (version < 530 || (v.presence & 2))
                    w.WriteU8(v.pan);
                w.WriteU8(v.mute);
                w.WriteU8(v.solo);
            }
        }
    }
    // The ids are preceded by their count, which the staff uses for its number of places even when
    // measures are not loaded yet.
    w.WriteU16(static_cast<std::uint16_t>(measures.size()));
    for (const std::uint32_t id : measures)
        w.WriteU32(id);
    w.WriteU16(0);
    w.EndRecord();
}

// Reads the header and then the records, and answers the first object as a staff the caller owns.
// A bad status or an empty list gives null. The cast relies on the first record being a "staf"
// record, as WriteStaff and CStaff::Write produce.
std::unique_ptr<CStaff> ReadStaff(const CEnfWriter& w, CEnfRecordStatus* status = nullptr)
{
    CEnfReader reader(w, nullptr);
    reader.ReadFileHeader();
    CLoadedList list;
    const CEnfRecordStatus result = CreateEnfObjects(list, reader);
    // The status is handed out before the early return, so a caller can see why no staff came
    // back.
    if (status)
        *status = result;
    if (!result.Ok() || list.empty())
        return nullptr;
    return std::unique_ptr<CStaff>(static_cast<CStaff*>(list.front().release()));
}

}  // namespace

TEST(Staff, VoiceBlocksAreReadInEveryVersionAndWrittenBack)
{
    std::array<Voice, 4> voices;
    // The four voices carry the presence values 3, 0, 1 and 2, so every combination of volume and
    // pan occurs once.
    voices[0] = {3, 9, 1, -2, 40, 3, 90, 20, 1, 0};
    voices[1] = {1, 2, 0, 100, 255, 0, 0, 0, 0, 1};
    voices[2] = {0, 15, 0, 5, 0, 1, 77, 0, 0, 0};
    voices[3] = {2, 4, 1, 100, 73, 2, 0, 100, 0, 0};
    struct Case {
        std::uint16_t version;
        bool blocks, mix, presence;
    };
    // The versions lie on both sides of each change in the layout: 520 and 521, 526 and 527, 529
    // and 530.
    for (const Case c : {Case{520, false, false, false}, Case{521, true, false, false}, Case{526, true, false, false},
                         Case{527, true, true, false}, Case{529, true, true, false}, Case{530, true, true, true}}) {
        CEnfWriter w;
        WriteStaff(w, c.version, voices);
        auto staff = ReadStaff(w);
        ASSERT_NE(staff, nullptr) << c.version;
        EXPECT_EQ(staff->CopyName(), "Flute") << "the fields after the voice blocks, " << c.version;
        EXPECT_EQ(staff->GetTemplateIndex(), 7);
        // The measure count is stored behind the voice blocks, so a block read with the wrong
        // length would spoil it.
        EXPECT_EQ(staff->GetMeasureCount(), 1) << c.version;
        for (int v = 0; v < 4; ++v) {
            const Voice& want = voices[static_cast<std::size_t>(v)];
            const CMidiInstrument* got = staff->FindInstrument(v);
            if (!c.blocks) {
                // Without voice blocks no instruments are created, and FindInstrument answers null
                // instead of one with defaults.
                EXPECT_EQ(got, nullptr) << c.version;
                continue;
            }
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->GetStaff(), staff.get());
            EXPECT_EQ(got->GetVoice(), v);
            EXPECT_EQ(got->GetPort(), static_cast<std::int32_t>(want.port)) << c.version << " voice " << v;
            EXPECT_EQ(got->GetChannel(), want.channel);
            EXPECT_EQ(got->IsLocked(), want.lock != 0);
            EXPECT_EQ(got->GetStoredTransposition(), want.transposition);
            EXPECT_EQ(got->GetStoredProgram(), want.program);
            EXPECT_EQ(staff->VoiceFollowsTemplateProgram(v), want.program == 255);
            // Before 527 nothing is set, and up to 529 both values count as set because they are
            // always stored. Voice 1 has presence 0, yet at 527 its volume 0 counts as set; at 530
            // it does not.
            const int presence = !c.mix ? 0 : c.presence ? want.presence : 3;
            EXPECT_EQ(got->IsVolumeSet(), (presence & 1) != 0) << c.version << " voice " << v;
            EXPECT_EQ(got->IsPanSet(), (presence & 2) != 0);
            // An unset volume is not compared with the record, since nothing was stored for it.
            if (presence & 1) {
                EXPECT_EQ(got->GetChannelVolume(), want.volume);
            }
            if (presence & 2) {
                EXPECT_EQ(got->GetPan(), want.pan);
            }
            EXPECT_EQ(got->IsMuted(), c.mix && want.mute);
            EXPECT_EQ(got->IsSolo(), c.mix && want.solo);
        }
        if (c.version != 530)
            continue;
        // Written back in the current form, the blocks come back unchanged.
        CEnfWriter again;
        // WriteStaff wrote the header itself, but CStaff::Write produces only the record, so the
        // header has to come first here.
        again.WriteFileHeader();
        staff->Write(again, 0);
        auto back = ReadStaff(again);
        ASSERT_NE(back, nullptr);
        for (int v = 0; v < 4; ++v) {
            const CMidiInstrument& a = *staff->FindInstrument(v);
            const CMidiInstrument& b = *back->FindInstrument(v);
            EXPECT_EQ(a.GetPort(), b.GetPort());
            EXPECT_EQ(a.GetChannel(), b.GetChannel());
            EXPECT_EQ(a.IsLocked(), b.IsLocked());
            EXPECT_EQ(a.GetStoredTransposition(), b.GetStoredTransposition());
            EXPECT_EQ(a.GetStoredProgram(), b.GetStoredProgram());
            EXPECT_EQ(a.IsVolumeSet(), b.IsVolumeSet());
            EXPECT_EQ(a.IsPanSet(), b.IsPanSet());
            // Volume and pan are compared even for voices that have none set, so both staves must
            // answer the same fallback.
            EXPECT_EQ(a.GetChannelVolume(), b.GetChannelVolume());
            EXPECT_EQ(a.GetPan(), b.GetPan());
            EXPECT_EQ(a.IsMuted(), b.IsMuted());
            EXPECT_EQ(a.IsSolo(), b.IsSolo());
        }
    }
}

TEST(Staff, AnUnknownOssiaKindMarksTheRecordDamaged)
{
    CEnfWriter w;
    // Kind 7 is the only odd value in an otherwise valid record, so the failure can come from
    // nothing else.
    WriteStaff(w, 530, {}, 7);
    CEnfRecordStatus status;
    EXPECT_EQ(ReadStaff(w, &status), nullptr);
    EXPECT_EQ(status.error, EnfRecordError::BodyPastRecord);
}

TEST(Staff, OssiaStavesAreCountedAndFoundFromTheirMainStaff)
{
    ScoreDocument doc(1, 2);
    CStaff* main = doc.Grid().GetStaff(0);
    doc.Transaction().Begin(44112);
    // The first two calls create the nearest staff on each side of the main staff, and the next
    // two add index 1 to each side.
    CStaff* below0 = main->GetOrCreateOssiaBelow(doc.Transaction(), 0, main);
    CStaff* above0 = main->GetOrCreateOssiaAbove(doc.Transaction(), 0, main);
    CStaff* above1 = main->GetOrCreateOssiaAbove(doc.Transaction(), 1, main);
    CStaff* below1 = main->GetOrCreateOssiaBelow(doc.Transaction(), 1, main);
    // Indexes 0 and 1 are in use below, so 5 would leave a gap; nothing is created and null is
    // answered.
    EXPECT_EQ(main->GetOrCreateOssiaBelow(doc.Transaction(), 5, main), nullptr);
    doc.Transaction().End();
    ASSERT_TRUE(below0 && above0 && above1 && below1);
    // Staff order: above0 is pushed up by above1, which goes directly above the main staff.
    EXPECT_EQ(doc.Grid().GetStaff(0), above0);
    EXPECT_EQ(doc.Grid().GetStaff(1), above1);
    EXPECT_EQ(doc.Grid().GetStaff(2), main);
    EXPECT_EQ(doc.Grid().GetStaff(3), below0);
    EXPECT_EQ(doc.Grid().GetStaff(4), below1);
    EXPECT_EQ(main->CountOssiaAbove(), 2);
    EXPECT_EQ(main->CountOssiaBelow(), 2);
    // Staves above are counted from the top down and those below from the main staff down, so both
    // indexes follow the order on the page.
    EXPECT_EQ(main->GetOssiaAbove(0), above0) << "the topmost";
    EXPECT_EQ(main->GetOssiaBelow(0), below0) << "the nearest";
    EXPECT_EQ(main->GetOssiaAbove(2), nullptr);
    // The count is -1 for an ossia staff, which keeps "not a main staff" apart from a main staff
    // with 0 ossia staves.
    EXPECT_EQ(below0->CountOssiaAbove(), -1);
    EXPECT_EQ(below0->GetOssiaBelow(0), nullptr);
    EXPECT_EQ(below0->GetOrCreateOssiaBelow(doc.Transaction(), 0, main), nullptr);
    // The transaction has ended by now, but finding an existing staff records nothing and so needs
    // none open.
    EXPECT_EQ(main->GetOrCreateOssiaAbove(doc.Transaction(), 1, main), above1) << "an existing one is answered";
    // Only main staves are counted, so this staff has index 0 although two ossia staves put it at
    // place 2 of the grid.
    EXPECT_EQ(main->GetNonOssiaIndex(), 0);
    EXPECT_EQ(below0->GetNonOssiaIndex(), -1);
    EXPECT_EQ(main->GetPrevStaff(), above1);
    EXPECT_EQ(main->GetNextStaff(), below0);
    EXPECT_EQ(below1->GetNextStaff(), nullptr);
    EXPECT_EQ(above0->GetName(), "Ossia (top)");
    EXPECT_EQ(below0->GetName(), "Ossia (bottom)");
    EXPECT_EQ(below0->GetAbbreviation(), "");
    for (int k = 0; k < 2; ++k)
        ASSERT_NE(below1->GetMeasure(k), nullptr) << "the new staff has its measures";
    EXPECT_TRUE(Shoot(*doc.part).whole) << Shoot(*doc.part);
    // All four staves were created in one transaction, so one Undo removes them together.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(doc.Grid().GetStaffCount(), 1);
}

TEST(Staff, NamesFollowTheTemplateUnlessTheStaffHasItsOwn)
{
    ScoreDocument doc(1, 1);
    CStaff* staff = doc.Grid().GetStaff(0);
    const CInstrumentTemplateTable& templates = *staff->GetInstrumentTemplates();
    staff->SetTemplateIndex(1);
    const std::string templateName = templates.GetName(1);
    EXPECT_EQ(staff->GetName(), templateName);
    doc.Transaction().Begin(44000);
    // The name differs from the template's and is stored, while the abbreviation equals the
    // template's and is stored empty. GetName answers the template's text for an empty name,
    // CopyName only what is stored.
    staff->SetNamesWithUndo(doc.Transaction(), "Solo", templates.GetAbbreviation(1));
    doc.Transaction().End();
    EXPECT_EQ(staff->GetName(), "Solo");
    EXPECT_EQ(staff->CopyAbbreviation(), "") << "the template's abbreviation is stored empty";
    doc.Transaction().Begin(44000);
    // Passing the template's own name clears the staff's name again, so the staff would follow a
    // later change of template.
    staff->SetNamesWithUndo(doc.Transaction(), templateName, "S.");
    doc.Transaction().End();
    EXPECT_EQ(staff->CopyName(), "");
    EXPECT_EQ(staff->GetName(), templateName);
    EXPECT_EQ(staff->GetAbbreviation(), "S.");
    // This takes back only the second naming, so the name from the first one returns.
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(staff->CopyName(), "Solo");
    doc.Transaction().Begin(44000);
    staff->SetTemplateWithUndo(doc.Transaction(), 0);
    doc.Transaction().End();
    EXPECT_EQ(staff->GetTemplateIndex(), 0);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(staff->GetTemplateIndex(), 1);
    CStaff loose(99);
    EXPECT_EQ(loose.GetName(), "") << "a staff outside a part has no template name";
}

TEST(Staff, WithoutATemplateEntryTheStaffHasNoTemplateNamesAndKeepsItsOwn)
{
    // An empty template table, and an index past the end of the table (as a file or an older table may leave it).
    for (const bool emptyTable : {true, false}) {
        ScoreDocument doc(1, 1);
        CStaff& staff = *doc.Grid().GetStaff(0);
        if (emptyTable)
            doc.Score().SetInstrumentTemplates(CInstrumentTemplateTable::Empty());
        else
            staff.SetTemplateIndex(doc.Score().GetInstrumentTemplates().GetCount() + 3);
        EXPECT_EQ(staff.GetTemplateEntry(), nullptr) << emptyTable;
        EXPECT_EQ(staff.GetName(), "") << emptyTable;
        EXPECT_EQ(staff.GetAbbreviation(), "") << emptyTable;
        // With no template to compare with, both texts are stored as given. The edit is still
        // applied after the check, which the next lines and the Undo below depend on.
        doc.CheckUndoRedo([&] { staff.SetNamesWithUndo(doc.Transaction(), "Flute", "Fl."); });
        EXPECT_EQ(staff.GetName(), "Flute") << emptyTable;
        EXPECT_EQ(staff.GetAbbreviation(), "Fl.") << emptyTable;
        EXPECT_EQ(staff.CopyAbbreviation(), "Fl.") << "stored as the staff's own: " << emptyTable;
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(staff.GetName(), "") << emptyTable;
        EXPECT_EQ(staff.GetAbbreviation(), "") << emptyTable;
    }
}

TEST(Staff, VoiceInstrumentsTransposeByTheirTemplateUnlessTheyHaveTheirOwnTransposition)
{
    ScoreDocument doc(1, 1);
    CInstrumentTemplateTable table = CInstrumentTemplateTable::Empty();
    // Add answers the index of the new entry; the cases below use 0 and 1 and would mean nothing
    // with other indexes.
    ASSERT_EQ(table.Add(), 0);
    ASSERT_EQ(table.Add(), 1);
    table.GetEntry(1).transposition = -3;
    doc.Score().SetInstrumentTemplates(table);
    CStaff& staff = *doc.Grid().GetStaff(0);
    struct Case {
        int templateIndex;
        int own;  // 100: follow the template
        int expected;
    };
    // Entry 0 transposes by 0 and entry 1 by -3. An own value of 0 overrides the -3, so 0 is a
    // real transposition and only 100 means following. Indexes 2 and -1 have no entry and give 0.
    const Case cases[] = {{0, 100, 0}, {1, 100, -3}, {1, 5, 5}, {1, 0, 0}, {2, 100, 0}, {-1, 100, 0}};
    for (const Case& c : cases) {
        staff.SetTemplateIndex(c.templateIndex);
        CMidiInstrument* voice = staff.GetInstrument(1);
        ASSERT_NE(voice, nullptr);
        voice->SetTransposition(c.own);
        EXPECT_EQ(voice->GetTransposition(), c.expected) << c.templateIndex << " " << c.own;
    }
    CMidiInstrument loose;
    EXPECT_EQ(loose.GetTransposition(), 0) << "an instrument without staff follows no template";
}

// Each measure a load links takes every place of the record that names it, in whatever order the measures come;
// a place whose measure was not loaded stays empty.
TEST(Staff, LinkedMeasuresTakeEveryPlaceTheRecordNamesThemIn)
{
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "linked from the last" : "linked in order");
        CEnfWriter w;
        // Measure 41 is named at places 0 and 3, so linking it once has to fill both, and 43 has
        // no measure to link.
        WriteStaff(w, 530, {}, 0, {41, 40, 43, 41, 42});
        std::unique_ptr<CStaff> staff = ReadStaff(w);
        ASSERT_NE(staff, nullptr);
        ASSERT_EQ(staff->GetMeasureCount(), 5);
        // The measures are matched by the id given here, not by the order in which Link receives
        // them.
        CMeasure a(40), b(41), c(42);
        std::vector<CMeasure*> measures{&a, &b, &c};
        if (reversed)
            std::reverse(measures.begin(), measures.end());
        for (CMeasure* measure : measures)
            staff->Link(measure);
        EXPECT_EQ(staff->GetMeasure(0), &b);
        EXPECT_EQ(staff->GetMeasure(1), &a);
        EXPECT_EQ(staff->GetMeasure(2), nullptr) << "measure 43 was not loaded";
        EXPECT_EQ(staff->GetMeasure(3), &b);
        EXPECT_EQ(staff->GetMeasure(4), &c);
    }
}

TEST(Staff, MeasureHelpersWalkTheVector)
{
    ScoreDocument doc(1, 3);
    CStaff* staff = doc.Grid().GetStaff(0);
    CMeasure* first = staff->GetMeasure(0);
    // Null stands for the position before the first measure, so a loop can start with it and end
    // when null comes back.
    EXPECT_EQ(staff->GetMeasureAfter(nullptr), first);
    EXPECT_EQ(staff->GetMeasureAfter(first), staff->GetMeasure(1));
    EXPECT_EQ(staff->GetMeasureAfter(staff->GetMeasure(2)), nullptr);
    EXPECT_EQ(staff->IndexOfMeasure(staff->GetMeasure(2)), 2);
    EXPECT_EQ(staff->IndexOfMeasure(nullptr), -1);
    staff->SetAllMeasureParam(CMeasure::kStaffSpacing, 500);
    // This parameter is not one that can be set for the whole staff: the call changes nothing, and
    // the measures keep their default.
    staff->SetAllMeasureParam(CMeasure::kLyricsPosition, 5);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(staff->GetMeasure(k)->GetParam(CMeasure::kStaffSpacing), 500);
        EXPECT_EQ(staff->GetMeasure(k)->GetParam(CMeasure::kLyricsPosition), CMeasure::kDefaultLyricsPosition);
    }
    EXPECT_TRUE(staff->HasVisibleMeasure());
    for (int k = 0; k < 3; ++k)
        staff->GetMeasure(k)->SetVisible(false);
    EXPECT_FALSE(staff->HasVisibleMeasure());
    // Completeness is independent of visibility, so the staff still answers true with every
    // measure hidden.
    EXPECT_TRUE(staff->AllMeasuresComplete());
    doc.Transaction().Begin(44000);
    staff->SetMeasureParamsWithUndo(doc.Transaction(), 1, 2, 3);
    doc.Transaction().End();
    // The second of the three values is the space below, and it reaches the last measure as well.
    EXPECT_EQ(staff->GetMeasure(2)->GetParam(CMeasure::kSpaceBelow), 2);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(staff->GetMeasure(2)->GetParam(CMeasure::kSpaceBelow), 2286);
}
