// Tempo change lines ("acc-"), written dynamics lines ("cre-") and hairpins ("dyn-"): their defaults, records in
// this and older file versions, value changes with undo, and the hairpin's layout and handles.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notation/AccelerandoChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "notation/MarkerBoundedCreate.h"
#include "score/Staff.h"
#include "core/SettingsOwners.h"
#include "tests/notation/NotationFixture.h"

using namespace notationtest;

namespace {

// Publishes the application's settings for the test's lifetime, with the velocities and tempo values of new lines
// at their defaults (the profile keeps what an earlier test changed).
class PublishedSettings {
public:
    PublishedSettings()
    {
        app.DefineSets();
        for (const auto& [id, value] : {std::pair{1025, 50}, {1026, 105}, {1047, 100}, {1048, 150}, {1049, 100},
                                        {1050, 35}, {1051, 100}, {1052, 35}})
            app.SetSettingInt(id, value);
        SetAppProperties(&app);
    }
    // The body runs before `app` is destroyed, so the global pointer is cleared while its target
    // still exists.
    ~PublishedSettings() { SetAppProperties(nullptr); }
    // A copy's destructor would clear the pointer while the original is still published, so
    // copying is ruled out.
    PublishedSettings(const PublishedSettings&) = delete;
    PublishedSettings& operator=(const PublishedSettings&) = delete;

    CAppSettingsOwner app;
};

// Everything a tempo or dynamics change holds, with its markers and pieces, without ids.
std::string Describe(const CLongChunkData& data)
{
    // Each dynamic_cast adds the values of one class, so a hairpin, which is also a dynamics
    // change, gets both its velocities and its opening. A single text keeps a mismatch readable
    // and lets tests compare the complete state in one step.
    std::string out = TagToString(data.GetTag()) + " kind " + std::to_string(data.GetKind());
    if (const auto* tempo = dynamic_cast<const CTempoChunkData*>(&data))
        out += " pitch " + std::to_string(tempo->GetBasePitch()) + " values " +
               std::to_string(tempo->GetBeginValue()) + "->" + std::to_string(tempo->GetEndValue());
    if (const auto* dynamics = dynamic_cast<const CDynamicsChunkData*>(&data))
        out += " pitch " + std::to_string(dynamics->GetBasePitch()) + " voice " +
               std::to_string(dynamics->GetVoice()) + " velocities " + std::to_string(dynamics->GetBeginVelocity()) +
               "->" + std::to_string(dynamics->GetEndVelocity());
    if (const auto* wedge = dynamic_cast<const CHairpinChunkData*>(&data))
        out += " opening " + std::to_string(wedge->GetOpening());
    out += data.IsHidden() ? " hidden" : "";
    for (const CLongChunkEnd* marker : {data.GetBeginMarker(), data.GetEndMarker()}) {
        out += " | ";
        // A marker that is missing or lies in no measure is written as "none"; the column is read
        // through the measure, so both have to be there.
        if (marker && marker->GetMeasure())
            out += TagToString(marker->GetTag()) + " col " +
                   std::to_string(marker->GetMeasure()->GetSystem()->GetIndex()) + " @" +
                   std::to_string(marker->GetPosition());
        else
            out += "none";
    }
    out += " | pieces " + std::to_string(data.GetSegments().size());
    return out;
}

// One line for each object, staff by staff. With no objects the text is empty, which is how the
// deletion test recognises a cleared part.
std::string Describe(const CPart& part)
{
    std::string out;
    const CSystemManager& grid = *part.GetSystemManager();
    for (int s = 0; s < grid.GetStaffCount(); ++s) {
        for (int i = 0; i < grid.GetStaff(s)->GetSpanningCount(); ++i)
            out += "staff " + std::to_string(s) + ' ' + Describe(*grid.GetStaff(s)->GetSpanning(i)) + '\n';
    }
    return out;
}

class ChangeLines : public ::testing::Test {
protected:
    // Two staves of three columns.
    ChangeLines() : doc(2, 3) {}

    CStaff& Staff(int s = 0) { return *doc.Grid().GetStaff(s); }
    // The part's change lines with their pieces rebuilt, as the layout after an edit leaves them.
    std::string State()
    {
        // The text counts pieces, and an edit, undo or redo may leave them out of date, so they
        // are rebuilt before each description. Calling State() therefore touches the document's
        // pieces.
        for (int s = 0; s < doc.Grid().GetStaffCount(); ++s)
            Staff(s).BuildSpanningSegments();
        return Describe(*doc.part);
    }
    // Runs `edit` as one step and compares the whole state after it, after undo and after redo.
    template <class Edit>
    std::string CheckUndoRedo(Edit edit)
    {
        const std::string before = State();
        // An outer step around the edit: what the edit records, even through several setters, has
        // to come back with the single Undo below.
        doc.Transaction().Begin(44000);
        edit();
        doc.Transaction().End();
        const std::string after = State();
        EXPECT_NE(after, before) << "the edit changed nothing";
        EXPECT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(State(), before) << "after undo";
        EXPECT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(State(), after) << "after redo";
        // The edit is in force again here because of the redo; a test that wants the earlier state
        // back undoes once more.
        return after;
    }
    // Makes an object the way an insert command does, in a step of its own.
    template <class Create>
    auto Make(Create create)
    {
        doc.Transaction().Begin(44000);
        auto* data = create(doc.Transaction());
        doc.Transaction().End();
        EXPECT_NE(data, nullptr);
        return data;
    }

    // Declared before the document, so the settings are published first and withdrawn last.
    PublishedSettings settings;
    NotationDocument doc;
};

// Given to FillListBox, which then lists the names of the steps that can be undone; the tests read
// the newest from the front.
constexpr int kUndoCommand = 57643;

// Reads `records` as the records of a file of `version`.
CEnfRecordStatus ReadAsVersion(const CEnfWriter& records, std::uint16_t version, CLoadedList& list)
{
    // Puts a file header in front of the bare records: four bytes of signature, then two of
    // version. The version decides whether the reader expects the voice byte in a dynamics record.
    CEnfWriter file;
    file.WriteU32(0x454E4620);  // "ENF "
    file.WriteU16(version);
    for (std::size_t i = 0; i < records.GetLength(); ++i)
        file.WriteU8(records.GetBuffer()[i]);
    CEnfReader reader(file, nullptr);
    reader.ReadFileHeader();
    return CreateEnfObjects(list, reader);
}

}  // namespace

TEST_F(ChangeLines, NewObjectsStartFromTheirKindsSettings)
{
    settings.app.SetSettingInt(1026, 110);  // a changed loud velocity is what a new line takes
    struct Case {
        std::uint32_t tag;
        std::int32_t kind;
        std::string expected;
    };
    const Case cases[] = {
        {MakeTag("cre-"), 1, "cre- kind 1 pitch 142610432 voice -1 velocities 50->110"},
        {MakeTag("cre-"), 2, "cre- kind 2 pitch 142610432 voice -1 velocities 110->50"},
        {MakeTag("cre-"), 0, "cre- kind 1 pitch 142610432 voice -1 velocities 50->105"},
        {MakeTag("dyn-"), 2, "dyn- kind 2 pitch 142611200 voice -1 velocities 110->50 opening 512"},
        {MakeTag("dyn-"), 7, "dyn- kind 1 pitch 142611200 voice -1 velocities 50->105 opening 512"},
        {MakeTag("acc-"), 3, "acc- kind 3 pitch 142610432 values 100->150"},
        {MakeTag("acc-"), 4, "acc- kind 4 pitch 142610432 values 100->35"},
        {MakeTag("acc-"), 9, "acc- kind 9 pitch 142610432 values 100->35"},
        {MakeTag("acc-"), 0, "acc- kind 3 pitch 142610432 values 100->150"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::uint32_t id = doc.NewId();
        ASSERT_TRUE(CreateLongChunkData(&Staff(), c.tag, id, c.kind));
        const std::string described = Describe(*Staff().FindLongChunkById(id));
        // Cuts the text before the first " |", since no markers are attached to these objects.
        EXPECT_EQ(described.substr(0, described.find(" |")), c.expected);
    }
}

TEST_F(ChangeLines, DecrescendoRunsFromTheLoudToTheSoftSetting)
{
    // Built directly, without staff or markers. The same two settings give 50 to 105 for a
    // crescendo; the kind decides which comes first.
    CCrescendoChunkData line(doc.NewId(), CDynamicsChunkData::kDecrescendo);
    EXPECT_EQ(line.GetBeginVelocity(), 105);
    EXPECT_EQ(line.GetEndVelocity(), 50);
}

TEST_F(ChangeLines, StaffSavedAndReadBackKeepsEveryLineAndHairpin)
{
    auto* accel = Make([&](COperationTransaction& t) {
        return CreateAccelerandoData(t, &doc.At(0), 1000, &doc.At(2), 20000, CAccelerandoChunkData::kRitardando);
    });
    auto* line = Make([&](COperationTransaction& t) {
        return CreateCrescendoData(t, &doc.At(1), 0, &doc.At(1), 32768, CDynamicsChunkData::kDecrescendo);
    });
    auto* wedge = Make([&](COperationTransaction& t) {
        return CreateHairpinData(t, &doc.At(0, 1), 500, &doc.At(1, 1), 600, CDynamicsChunkData::kCrescendo);
    });
    ASSERT_TRUE(accel && line && wedge);
    // The fields set here get values unlike their defaults, so one that was not saved would show
    // up as a difference after reading.
    accel->SetBasePitch(0x87FF000);
    accel->SetBeginValue(90);
    accel->SetEndValue(-20);  // stored as a signed 16-bit value
    accel->SetHidden(true);
    line->SetVoice(2);
    line->SetBasePitch(0x8800200);
    line->SetBeginVelocity(127);
    line->SetEndVelocity(3);
    wedge->SetOpening(300);
    wedge->SetVoice(0);
    const std::string before = State();
    // Pins the text itself, so the comparison after reading cannot succeed with values that were
    // never set. 0x87FF000 appears as 142602240 and 0x8800200 as 142606848.
    ASSERT_EQ(before,
              "staff 0 acc- kind 9 pitch 142602240 values 90->-20 hidden | acc[ col 0 @1000 | acc] col 2 @20000 "
              "| pieces 3\n"
              "staff 0 cre- kind 2 pitch 142606848 voice 2 velocities 127->3 | cre[ col 1 @0 | cre] col 1 @32768 "
              "| pieces 1\n"
              "staff 1 dyn- kind 1 pitch 142611200 voice 0 velocities 50->105 opening 300 | dyn[ col 0 @500 | dyn] "
              "col 1 @600 | pieces 2\n");

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded, VoiceRegistry()));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    CPart& part = *loaded.GetScore()->GetPart(0);
    // State() works on the fixture's own document, so the loaded part's pieces are rebuilt by hand
    // before it is described.
    for (int s = 0; s < part.GetSystemManager()->GetStaffCount(); ++s)
        part.GetSystemManager()->GetStaff(s)->BuildSpanningSegments();
    EXPECT_EQ(Describe(part), before);
}

TEST_F(ChangeLines, OlderFilesHaveNoVoiceByteAndHairpinsReadTheirOpeningEarlier)
{
    // Body offsets: 13 voice (from version 524), then kind, base pitch, begin and end velocity, and the hairpin's
    // opening at 24 (23 without the voice byte).
    struct Case {
        std::uint32_t tag;
        std::uint16_t version;
        int voice;
    };
    const std::uint32_t line = MakeTag("cre-");
    const std::uint32_t hairpinTag = MakeTag("dyn-");
    // No voice is written for version 523, and reading then gives -1, the value new objects start
    // with.
    for (const Case& c :
         {Case{line, 523, -1}, Case{line, 524, 3}, Case{hairpinTag, 523, -1}, Case{hairpinTag, 530, 1}}) {
        SCOPED_TRACE(TagToString(c.tag) + " " + std::to_string(c.version));
        const bool hairpin = c.tag == hairpinTag;
        CEnfWriter records;
        records.BeginRecord(c.tag, 77);
        // Three link words. The second and third are expected below as the second list of pending
        // links, still unresolved because the file holds no other record.
        for (const std::uint32_t word : {11u, 12u, 13u})
            records.WriteU32(word);
        records.WriteU8(1);  // hidden
        if (c.version >= 524)
            records.WriteU8(static_cast<std::uint8_t>(c.voice));
        records.WriteU32(2);  // decrescendo
        records.WriteU32(0x8800600);
        records.WriteU8(99);
        records.WriteU8(44);
        if (hairpin)
            records.WriteU32(700);
        records.EndRecord();
        // Checks the hand-written layout before it is read. The body is 12 bytes of links, 1
        // hidden, 4 kind, 4 pitch and 2 velocities, so 23; the voice makes it 24 and the opening
        // adds 4. A version 530 hairpin is 10 + 24 + 4 = 38 bytes.
        ASSERT_EQ(records.GetLength(), 10u + (c.version >= 524 ? 24u : 23u) + (hairpin ? 4u : 0u));

        CLoadedList list;
        ASSERT_TRUE(ReadAsVersion(records, c.version, list).Ok());
        ASSERT_EQ(list.size(), 1u);
        auto* data = dynamic_cast<CDynamicsChunkData*>(list.front().get());
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->GetTag(), c.tag);
        EXPECT_TRUE(data->IsHidden());
        EXPECT_EQ(data->GetVoice(), c.voice);
        EXPECT_EQ(data->GetKind(), 2);
        EXPECT_EQ(data->GetBasePitch(), 0x8800600);
        EXPECT_EQ(data->GetBeginVelocity(), 99);
        EXPECT_EQ(data->GetEndVelocity(), 44);
        EXPECT_EQ(data->GetPendingLinks()[1], (std::vector<std::uint32_t>{12, 13}));
        if (auto* wedge = dynamic_cast<CHairpinChunkData*>(data)) {
            EXPECT_EQ(wedge->GetOpening(), 700);
        }
    }
}

TEST_F(ChangeLines, RecordCutShortIsRefused)
{
    for (const std::uint32_t tag : {MakeTag("acc-"), MakeTag("cre-"), MakeTag("dyn-")}) {
        SCOPED_TRACE(TagToString(tag));
        CEnfWriter records;
        records.BeginRecord(tag, 5);
        for (const std::uint32_t word : {1u, 2u, 3u})
            records.WriteU32(word);
        // After the 12 link bytes and the hidden flag one byte is left. For the two dynamics tags
        // that is the voice at offset 13, so kind and pitch are missing altogether.
        records.WriteU8(0);
        records.WriteU8(0);  // the kind's fields stop after one byte
        records.EndRecord();
        CLoadedList list;
        EXPECT_FALSE(ReadAsVersion(records, 530, list).Ok());
    }
}

TEST_F(ChangeLines, TempoValuesAndVelocitiesChangeWithUndo)
{
    auto* accel = Make([&](COperationTransaction& t) {
        return CreateAccelerandoData(t, &doc.At(0), 0, &doc.At(1), 100, CAccelerandoChunkData::kAccelerando);
    });
    auto* wedge = Make([&](COperationTransaction& t) {
        return CreateHairpinData(t, &doc.At(1), 0, &doc.At(2), 100, CDynamicsChunkData::kCrescendo);
    });
    ASSERT_TRUE(accel && wedge);
    const std::uint32_t accelId = accel->GetId();
    const std::uint32_t wedgeId = wedge->GetId();
    // Both setters run inside one step, and CheckUndoRedo undoes once, so neither may leave a step
    // of its own behind.
    const std::string after = CheckUndoRedo([&] {
        accel->SetBeginEndValues(doc.Transaction(), 80, 120);
        wedge->SetBeginEndVelocity(doc.Transaction(), 30, 90);
    });
    EXPECT_NE(after.find("acc- kind 3 pitch 142610432 values 80->120"), std::string::npos) << after;
    EXPECT_NE(after.find("velocities 30->90"), std::string::npos) << after;
    // Each setter names its own step.
    auto* line = dynamic_cast<CTempoChunkData*>(Staff().FindLongChunkById(accelId));
    ASSERT_NE(line, nullptr);
    // With no step open around it, the setter makes its own, and its name is then at the front of
    // the undo list.
    line->SetBeginEndValues(doc.Transaction(), 100, 100);
    EXPECT_EQ(doc.Stack().FillListBox(kUndoCommand).front(), "Accelerando/descelerando properties");
    dynamic_cast<CDynamicsChunkData*>(Staff().FindLongChunkById(wedgeId))->SetBeginEndVelocity(doc.Transaction(), 1, 2);
    EXPECT_EQ(doc.Stack().FillListBox(kUndoCommand).front(), "Dynamics properties");
}

TEST_F(ChangeLines, CreatingWithUndoMakesTheObjectAndItsMarkers)
{
    // The state before is an empty text, so undo has to take the object away, and redo has to
    // bring it back with both markers at the same places.
    const std::string after = CheckUndoRedo([&] {
        EXPECT_NE(CreateHairpinData(doc.Transaction(), &doc.At(0), 100, &doc.At(2), 200, 2), nullptr);
    });
    EXPECT_EQ(after, "staff 0 dyn- kind 2 pitch 142611200 voice -1 velocities 105->50 opening 512 | dyn[ col 0 @100 "
                     "| dyn] col 2 @200 | pieces 3\n");
}

TEST(Hairpin, DraggedOpeningIsTheDistanceFromTheBasePitchAndAtLeast128)
{
    // Works without a document: the result depends on the drag position and the base pitch. It is
    // the larger of 128 and the distance in either direction, so base - 300 gives 300 and base +
    // 127 gives 128.
    CHairpinChunkData wedge(1, CDynamicsChunkData::kCrescendo);
    const std::int32_t base = wedge.GetBasePitch();
    for (const auto& [y, opening] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {base + 300, 300}, {base - 300, 300}, {base + 127, 128}, {base, 128}, {base - 128, 128}})
        EXPECT_EQ(wedge.OpeningForDrag(y), opening) << y - base;
}

TEST_F(ChangeLines, DeletedObjectsComeBackWithAllTheirValues)
{
    struct Case {
        std::uint32_t tag;
        std::int32_t kind;
        const char* step;
    };
    const Case cases[] = {{MakeTag("acc-"), 3, "Delete accelerando"},
                          {MakeTag("acc-"), 9, "Delete descelerando"},
                          {MakeTag("cre-"), 1, "Delete crescendo"},
                          {MakeTag("dyn-"), 2, "Delete decrescendo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(TagToString(c.tag) + std::to_string(c.kind));
        CLongChunkData* data = Make([&](COperationTransaction& t) {
            return CreateMarkerBoundedData(t, c.tag, &doc.At(0), 700, &doc.At(2), 900, c.kind);
        });
        ASSERT_NE(data, nullptr);
        // Values unlike those of a new object of the kind.
        data->SetHidden(true);
        data->SetBasePitch(0x8800A00);
        data->SetVoice(1);
        // On a hairpin the main value is the opening, so it shows up in the text as 333.
        data->SetMainValue(333);
        if (auto* tempo = dynamic_cast<CTempoChunkData*>(data)) {
            tempo->SetBeginValue(70);
            tempo->SetEndValue(130);
        }
        if (auto* dynamics = dynamic_cast<CDynamicsChunkData*>(data)) {
            dynamics->SetBeginVelocity(12);
            dynamics->SetEndVelocity(34);
        }
        const std::string kept = State();
        const std::string after = CheckUndoRedo([&] { EXPECT_TRUE(data->DeleteWithUndo(doc.Transaction())); });
        EXPECT_EQ(after, "");
        // CheckUndoRedo ends with the deletion redone, so this brings the object back once more.
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(State(), kept);
        // Deleted by itself, the deletion names its step; this also clears the staff for the next case.
        ASSERT_EQ(Staff().GetSpanningCount(), 1);
        EXPECT_TRUE(Staff().GetSpanning(0)->DeleteWithUndo(doc.Transaction()));
        EXPECT_EQ(doc.Stack().FillListBox(kUndoCommand).front(), c.step);
        EXPECT_EQ(State(), "");
    }
}

TEST_F(ChangeLines, DraggingAnOpenEndSetsTheOpeningAndMovesItsMarker)
{
    auto* wedge = Make([&](COperationTransaction& t) {
        return CreateHairpinData(t, &doc.At(1), 1000, &doc.At(1), 20000, CDynamicsChunkData::kCrescendo);
    });
    ASSERT_NE(wedge, nullptr);
    Staff().BuildSpanningSegments();
    ASSERT_EQ(wedge->GetSegments().size(), 1u);
    // Kept across the rebuilds inside CheckUndoRedo, so the test relies on a rebuild keeping this
    // piece while its column stays covered.
    CLongChunk& piece = *wedge->GetSegments().front();
    const std::int32_t base = wedge->GetBasePitch();
    const std::int32_t endX = static_cast<std::int32_t>(wedge->GetEndMarker()->GetX());
    for (const auto& [dy, opening] : std::vector<std::pair<std::int32_t, std::int32_t>>{{300, 300}, {-40, 128}}) {
        SCOPED_TRACE(dy);
        CEditHandle handle;
        // 2 stands for the end marker; the flags make it an open corner, whose height sets the
        // opening instead of moving the wedge.
        handle.subIndex = 2 | CHarpinChunk::kSetsOpening | CHarpinChunk::kUpperLine;
        // `dy` is a structured binding; capturing it with an initializer works without compiler
        // support for capturing bindings. A vertical distance of 300 is taken as it is, while 40
        // is raised to 128.
        const std::string after =
            CheckUndoRedo([&, dy = dy] { piece.MoveHandle(handle, endX + 500, base + dy, &doc.Transaction()); });
        // The trailing space ends the number, so 300 cannot match 3000.
        EXPECT_NE(after.find("opening " + std::to_string(opening) + " "), std::string::npos) << after;
        EXPECT_GT(wedge->GetEndMarker()->GetPosition(), 20000) << "the end marker follows the drag to the right";
        EXPECT_EQ(wedge->GetBasePitch(), base) << "an open end leaves the wedge where it is";
        // Returns to the original position and opening, because endX and the limit of 20000 are
        // used again in the next round.
        doc.Stack().Undo();
    }
}

TEST_F(ChangeLines, CopiedPropertiesOfLinesAndHairpins)
{
    // A written line copies its velocities as a hairpin does, so that a pasted line plays as the copied one.
    for (const std::uint32_t tag : {MakeTag("cre-"), MakeTag("dyn-")}) {
        SCOPED_TRACE(TagToString(tag));
        auto* source = static_cast<CDynamicsChunkData*>(Make([&](COperationTransaction& t) {
            return CreateMarkerBoundedData(t, tag, &doc.At(0), 0, &doc.At(0), 100, CDynamicsChunkData::kDecrescendo);
        }));
        auto* target = static_cast<CDynamicsChunkData*>(Make([&](COperationTransaction& t) {
            return CreateMarkerBoundedData(t, tag, &doc.At(1), 0, &doc.At(1), 100, CDynamicsChunkData::kCrescendo);
        }));
        ASSERT_TRUE(source && target);
        // Set directly, so these values belong to no undo step and the undo checked below concerns
        // the target alone.
        source->SetBasePitch(0x8800100);
        source->SetMainValue(900);
        source->SetVoice(3);
        source->SetBeginVelocity(1);
        source->SetEndVelocity(2);
        CheckUndoRedo([&] { target->CopyPropertiesWithUndo(doc.Transaction(), *source); });
        EXPECT_EQ(target->GetBasePitch(), 0x8800100);
        EXPECT_EQ(target->GetVoice(), 3);
        EXPECT_EQ((std::pair{target->GetBeginVelocity(), target->GetEndVelocity()}), (std::pair{1, 2}));
        EXPECT_EQ(target->GetMainValue(), tag == MakeTag("dyn-") ? 900 : 0) << "the hairpin's opening";
        EXPECT_EQ(target->GetKind(), CDynamicsChunkData::kCrescendo) << "the kind stays the target's";
    }
}

TEST(ChangeLinePieces, PaletteToolsAndModes)
{
    // Each data object is declared before its piece, so it outlives the piece that was given its
    // address. No staff is involved.
    CCrescendoChunkData line(1, CDynamicsChunkData::kDecrescendo);
    CCrescendoChunk written(2, &line);
    CHairpinChunkData wedgeData(3, CDynamicsChunkData::kDecrescendo);
    CHarpinChunk wedge(4, &wedgeData);
    CAccelerandoChunkData tempoData(5, CAccelerandoChunkData::kRitardando);
    CAccelerandoChunk tempo(6, &tempoData);
    EXPECT_EQ(written.GetToolId(), 16507);
    EXPECT_EQ(wedge.GetToolId(), 16505);
    EXPECT_EQ(tempo.GetToolId(), 16526);
    struct Case {
        std::uint32_t mode;
        std::int32_t tool;
        std::int32_t extra;
        bool written;
        bool wedge;
        bool tempo;
    };
    // The tools accepted in delete mode need not be those from GetToolId: this decrescendo line
    // reports 16507 but accepts 16506, and the tempo line reports 16526 but accepts 16552. Tool
    // 16504, which the hairpin accepts there, is refused by the same hairpin in insert mode.
    const Case cases[] = {
        {0, 0, 1, true, true, true},               // a plain hit
        {0x40, 0, 0, true, true, true},            // delete by group: tool 0
        {0x40, 16506, 0, true, false, false},      // ... and the kind's own tools
        {0x40, 16504, 0, false, true, false},
        {0x40, 16552, 0, false, false, true},
        {0x100, 16000, 0, true, true, true},       // select mode
        {0x100000, 16000, 0, true, true, true},    // properties
        {0x400, 16000, 0, true, true, false},      // taken by the dynamics pieces only
        {0x10 | 0x10000, 0, 0, true, true, true},  // insert with hidden symbols shown, tool 0
        {0x10 | 0x10000, 16504, 0, false, false, false},
        {0x10, 0, 0, false, false, false},
    };
    const CLayoutRect rect;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << ' ' << std::dec << c.tool);
        EXPECT_EQ(written.AcceptsTool(c.mode, c.tool, c.extra, rect), c.written);
        EXPECT_EQ(wedge.AcceptsTool(c.mode, c.tool, c.extra, rect), c.wedge);
        EXPECT_EQ(tempo.AcceptsTool(c.mode, c.tool, c.extra, rect), c.tempo);
    }
}

TEST_F(ChangeLines, HairpinKeepsTheSummedWidthOfItsPiecesAtLeastOne)
{
    // Runs from the middle of column 0 to the middle of column 2, so its total has to add up three
    // pieces.
    auto* wide = Make([&](COperationTransaction& t) {
        return CreateHairpinData(t, &doc.At(0), 16384, &doc.At(2), 16384, CDynamicsChunkData::kCrescendo);
    });
    // Both markers at one position give a width of 0, which GetTotalLength has to report as 1.
    auto* point = Make([&](COperationTransaction& t) {
        return CreateHairpinData(t, &doc.At(1), 500, &doc.At(1), 500, CDynamicsChunkData::kCrescendo);
    });
    ASSERT_TRUE(wide && point);
    Staff().BuildSpanningSegments();
    std::int32_t sum = 0;
    for (const CLongChunk* piece : wide->GetSegments())
        sum += piece->GetEndX() - piece->GetBeginX();
    EXPECT_GT(sum, 0);
    EXPECT_EQ(wide->GetTotalLength(), sum);
    EXPECT_EQ(point->GetTotalLength(), 1);
}

TEST_F(ChangeLines, LinesActOnTheEventsAndStemsBetweenTheirMarkers)
{
    // Events at 1000 (before the lines), 5000 and 9000 in column 0 and 3000 in column 1, each with stems in slots 0
    // and 2; the lines run from column 0 at 2000 to column 1 at 4000.
    std::vector<CVerticalEventChunk*> events;
    std::vector<std::vector<CStemChunk*>> stems;
    // Column and position of events 0 to 3. Event 0 comes before the start at 2000 and the others
    // lie between the markers, so it must stay out of both lines.
    for (const auto& [column, position] : {std::pair{0, 1000}, {0, 5000}, {0, 9000}, {1, 3000}}) {
        CVerticalEventChunk* event = doc.AddEvent(column, position);
        events.push_back(event);
        stems.emplace_back();
        // stems[e][0] is the stem in slot 0 of event e and stems[e][1] the one in slot 2.
        for (const int slot : {0, 2}) {
            auto* stem = new CStemChunk(doc.NewId(), 4, 0);
            ASSERT_TRUE(event->AddVoiceChunk(stem, slot));
            stems.back().push_back(stem);
        }
    }
    auto* tempo = Make([&](COperationTransaction& t) {
        return CreateAccelerandoData(t, &doc.At(0), 2000, &doc.At(1), 4000, CAccelerandoChunkData::kAccelerando);
    });
    auto* line = Make([&](COperationTransaction& t) {
        return CreateCrescendoData(t, &doc.At(0), 2000, &doc.At(1), 4000, CDynamicsChunkData::kCrescendo);
    });
    ASSERT_TRUE(tempo && line);
    // Narrows the line to one slot, so it takes one stem from each of the three events between the
    // markers. The tempo line links to whole events instead.
    line->SetVoice(2);
    Staff().BuildSpanningSegments();

    EXPECT_EQ(tempo->GetEvents(), (TArenaVector<CVerticalEventChunk*>{events[1], events[2], events[3]}));
    EXPECT_EQ(line->GetStems(), (std::vector<CStemChunk*>{stems[1][1], stems[2][1], stems[3][1]}))
        << "only the stems in voice slot 2";
    EXPECT_TRUE(line->IsFirstStemEvent(events[1]));
    EXPECT_TRUE(line->IsLastStemEvent(events[3]));
    // The links run both ways: members know their lines, and the stem in slot 0 knows none while
    // the line is bound to slot 2.
    EXPECT_EQ(events[1]->GetTempoLines(), std::vector<CTempoChunkData*>{tempo});
    EXPECT_EQ(stems[1][1]->GetDynamicsLinks(), std::vector<CDynamicsChunkData*>{line});
    EXPECT_TRUE(stems[1][0]->GetDynamicsLinks().empty());

    // All voices, with undo: the members follow the voice.
    CheckUndoRedo([&] { line->SetVoiceWithUndo(doc.Transaction(), -1); });
    EXPECT_EQ(line->GetStems().size(), 6u);
    // Marking goes by the current members: stems[3][0] joined with the change to voice -1, while
    // stems[0][0] lies before the start and stays unmarked.
    line->SetMembersMarked(true);
    EXPECT_TRUE(stems[3][0]->IsMarked());
    EXPECT_FALSE(stems[0][0]->IsMarked());
    line->SetMembersMarked(false);
    EXPECT_FALSE(stems[3][0]->IsMarked());

    // A member that goes away leaves its line; a line that goes away leaves its members.
    events[2]->RemoveVoiceChunk(stems[2][0]);
    // RemoveVoiceChunk leaves the stem to the caller, so it is deleted here. The line must then
    // have dropped it: 6 - 1 = 5.
    delete stems[2][0];
    EXPECT_EQ(line->GetStems().size(), 5u);
    // Taking an event out of its column also ends its membership, so events 2 and 3 remain.
    doc.At(0).RemoveChunk(events[1], true, nullptr);
    EXPECT_EQ(tempo->GetEvents(), (TArenaVector<CVerticalEventChunk*>{events[2], events[3]}));
    doc.Transaction().Begin(44000);
    EXPECT_TRUE(line->DeleteWithUndo(doc.Transaction()));
    EXPECT_TRUE(tempo->DeleteWithUndo(doc.Transaction()));
    doc.Transaction().End();
    // Stem and event are still there after the lines have gone, and their lists of lines must not
    // keep the old pointers.
    EXPECT_TRUE(stems[3][1]->GetDynamicsLinks().empty());
    EXPECT_TRUE(events[3]->GetTempoLines().empty());
}
