// Pedal lines with their steps and ossias: the controller values of the steps, the order of the steps, the pieces
// between steps and markers, snapping and swapping of ossia markers, the records inside the staff's list of
// spanning objects, deletion and creation with undo, and drawing through the score painter.

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "notation/LongChunkDataFactory.h"
#include "notation/LongPedalChunk.h"
#include "notation/LongPedalChunkData.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/OssiaChunk.h"
#include "notation/OssiaChunkData.h"
#include "tests/notation/MarkFixture.h"
#include "tests/notation/SpanKindsSupport.h"
#include "undo/OperationTransaction.h"

using namespace notationtest;

namespace {

using Events = std::vector<std::pair<int, int>>;  // (voice, value) of each controller event

// Keeps the events in the order the step sends them, so comparing two lists checks the sequence of
// pedal movements as well as the values.
Events EventsOf(const CLongPedalStepChunk& step)
{
    Events events;
    for (int i = 0; i < step.GetEventCount(); ++i)
        events.emplace_back(step.GetEventVoice(i), step.GetEventValue(i));
    return events;
}

// Builds pedal lines and ossias straight into the document, without undo, so a test's own edit is
// the only step it has to account for. State() is the text that the undo and round trip checks
// compare.
class PedalDocument : public MarkDocument {
public:
    CLongPedalStepChunk* AddStep(int column, std::int32_t position)
    {
        // The position is set before AddChunk, so the step enters the measure's chunks at its
        // final place. It belongs to no line until AddStep of a line takes it.
        auto* step = new CLongPedalStepChunk(NewId());
        step->SetPosition(position);
        At(column).AddChunk(step);
        return step;
    }
    // A pedal line with steps at (column, position), its pieces built.
    CLongPedalChunkData* AddLine(std::int32_t kind, const std::vector<std::pair<int, std::int32_t>>& steps)
    {
        auto* line = new CLongPedalChunkData(NewId(), kind);
        // Ties the line to the staff, through whose spanning objects State(), FindLongChunkById
        // and the deletion of unused lines reach it.
        line->SetStaff(&Staff());
        for (const auto& [column, position] : steps)
            EXPECT_TRUE(line->AddStep(AddStep(column, position)));
        // Built last, because the pieces run from the first step to the last and need the complete
        // list of steps.
        line->BuildSegments(&Score().GetIdCounter());
        return line;
    }
    COssiaChunkData* AddOssia(int a, std::int32_t pa, int b, std::int32_t pb)
    {
        return AddMark(std::make_unique<COssiaChunkData>(NewId()), a, pa, b, pb);
    }

    // The marks' state, then each pedal line's kind, word, height and steps, and each piece's span and steps.
    std::string State(bool withIds = true) { return PedalState(*part, withIds); }
    // Static and given the part, so that it can also describe a part read back from a file.
    // Without ids, two documents compare equal when only their numbering differs.
    static std::string PedalState(CPart& part, bool withIds)
    {
        std::string out = MarksState(part, withIds);
        CStaff& staff = *part.GetSystemManager()->GetStaff(0);
        for (int i = 0; i < staff.GetSpanningCount(); ++i) {
            const CLongChunkData* data = staff.GetSpanning(i);
            std::ostringstream line;
            line << TagToString(data->GetTag());
            // Only pedal lines have kind, word, height and steps to print; an ossia goes straight
            // on to its pieces.
            if (const auto* pedal = dynamic_cast<const CLongPedalChunkData*>(data)) {
                line << " kind " << pedal->GetKind() << " word " << pedal->GetBasePitch() << " height "
                     << pedal->GetMainValue() << " total " << pedal->GetTotalLength() << " steps";
                // Each step is written as system index@position. A step that does not point back
                // to this line gets " unlinked", so a link restored on one side only after undo or
                // loading changes the text.
                for (const CLongPedalStepChunk* step : pedal->GetSteps())
                    line << ' ' << step->GetMeasure()->GetSystem()->GetIndex() << '@' << step->GetPosition()
                         << (step->GetLine() == pedal ? "" : " unlinked");
            }
            for (const CLongChunk* piece : data->GetSegments()) {
                line << " | " << piece->GetBeginX() << '-' << piece->GetEndX() << '/' << piece->GetLengthBefore()
                     << '/' << piece->GetLengthAfter();
                if (const auto* pedalPiece = dynamic_cast<const CLongPedalChunk*>(piece))
                    line << " steps " << pedalPiece->GetSteps().size();
            }
            out += line.str() + '\n';
        }
        return out;
    }
    template <class Edit>
    std::string CheckUndoRedo(Edit edit, std::int32_t step = 44000)
    {
        // The snapshot is this class's State(), so pedal steps and pieces are compared too. The
        // answer is the state after the edit, and the edit is still applied when the call returns.
        return CheckStateUndoRedo(*this, [this] { return State(); }, edit, step);
    }
};

// Pairs run voice by voice, 0 to 3. A first step sends 0 and then 127, so the pedal goes down from
// a known released state.
const Events kFirstStep = {{0, 0}, {0, 127}, {1, 0}, {1, 127}, {2, 0}, {2, 127}, {3, 0}, {3, 127}};
// A middle step sends 0 twice before 127 in each voice: it releases the pedal and presses it again
// at the same step.
const Events kMiddleStep = {{0, 0}, {0, 0}, {0, 127}, {1, 0}, {1, 0}, {1, 127},
                            {2, 0}, {2, 0}, {2, 127}, {3, 0}, {3, 0}, {3, 127}};
// A last step sends only the release, one 0 for each of the four voices.
const Events kLastStep = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};

TEST(PedalLine, StepsDriveTheSustainPedalByTheirPlaceInTheLine)
{
    struct Case {
        std::vector<std::pair<int, std::int32_t>> steps;
        std::vector<Events> events;
    };
    // Two steps have no middle one; the second case adds a middle step in the same measure as the
    // first. The number of expected event lists must match the number of steps, as both are
    // indexed together.
    for (const Case& c : {Case{{{0, 4000}, {1, 8000}}, {kFirstStep, kLastStep}},
                          Case{{{0, 4000}, {0, 20000}, {2, 100}}, {kFirstStep, kMiddleStep, kLastStep}}}) {
        SCOPED_TRACE(c.steps.size());
        PedalDocument doc;
        CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kNotched, c.steps);
        ASSERT_EQ(line->GetSteps().size(), c.events.size());
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            const CLongPedalStepChunk& step = *line->GetSteps()[i];
            // Controller 64 is the MIDI sustain pedal, where 0 means up and 127 down.
            EXPECT_EQ(step.GetController(), 64);
            EXPECT_EQ(EventsOf(step), c.events[i]) << "step " << i;
            EXPECT_EQ(step.GetEventTime(0), step.GetTime());
        }
    }
    // What a step sends depends on its place in a line, so one that belongs to no line has nothing
    // to send.
    PedalDocument doc;
    EXPECT_EQ(doc.AddStep(0, 100)->GetEventCount(), 0) << "a step without a line sends nothing";
}

TEST(PedalLine, AnEarlierStepBecomesFirstAndTheFormerFirstAMiddleStep)
{
    PedalDocument doc;
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kNotched, {{1, 6000}, {2, 3000}});
    CLongPedalStepChunk* former = line->GetSteps().front();
    // At 2000 in measure 1 this step comes before the line's first step at 6000 in the same
    // measure, so it has to be sorted in at the front, not appended.
    CLongPedalStepChunk* earlier = doc.AddStep(1, 2000);
    ASSERT_TRUE(AssociateLongChunkData(line, earlier));
    EXPECT_FALSE(line->AddStep(earlier)) << "a step is listed once";
    ASSERT_EQ(line->GetSteps().size(), 3u);
    EXPECT_EQ(line->GetSteps().front(), earlier);
    EXPECT_TRUE(earlier->IsFirstStep());
    EXPECT_EQ(EventsOf(*earlier), kFirstStep);
    // Nothing was set on the former first step: its events follow from its place in the list, so
    // inserting a step before it is enough to change them.
    EXPECT_EQ(EventsOf(*former), kMiddleStep);
    // One in an earlier column comes first whatever its position.
    CLongPedalStepChunk* column0 = doc.AddStep(0, 30000);
    // Position 30000 is larger than 2000 and 6000, but the column is compared first, and column 0
    // wins.
    ASSERT_TRUE(line->AddStep(column0));
    EXPECT_EQ(line->GetSteps().front(), column0);
    line->BuildSegments(&doc.Score().GetIdCounter());
    ASSERT_EQ(line->GetSegments().size(), 3u);
    // There is one piece for each of the three columns. The middle one covers column 1 and holds
    // both of its steps, at 2000 and 6000.
    EXPECT_EQ(static_cast<CLongPedalChunk*>(line->GetSegments()[1])->GetSteps().size(), 2u);
}

TEST(PedalLine, ASingleStepIsNotInUseAndAGoneStepLeavesTheLine)
{
    PedalDocument doc;
    // A line needs two steps to be in use. With one step it still exists and sends a first step's
    // events, but it counts as unused.
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kPlain, {{0, 6000}});
    EXPECT_FALSE(line->IsInUse());
    EXPECT_EQ(EventsOf(*line->GetSteps().front()), kFirstStep) << "a single step counts as first";
    CLongPedalStepChunk* second = doc.AddStep(1, 100);
    ASSERT_TRUE(line->AddStep(second));
    EXPECT_TRUE(line->IsInUse());
    // Taking the step out of its measure also takes it off the line's list, which drops the line
    // from two steps to one and so out of use.
    second->DetachFromMeasure(second->GetMeasure(), true, nullptr);
    EXPECT_EQ(line->GetSteps().size(), 1u);
    EXPECT_FALSE(line->IsInUse());
    doc.Transaction().Begin(44000);
    // Removes the spanning objects that are not in use, as one undo step. `line` is gone from the
    // staff after this and is not used again.
    doc.Staff().DeleteUnusedSpanningWithUndo(doc.Transaction());
    doc.Transaction().End();
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
}

TEST(PedalLine, PiecesRunFromTheFirstStepToTheLastStep)
{
    PedalDocument doc;
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kNotched, {{0, 16384}, {1, 8000}, {2, 16384}});
    const auto& pieces = line->GetSegments();
    ASSERT_EQ(pieces.size(), 3u);
    // A step's x is cut to a whole number before the comparison, because the ends of a piece are
    // whole numbers.
    EXPECT_EQ(pieces.front()->GetBeginX(), static_cast<std::int32_t>(line->GetSteps().front()->GetX()));
    EXPECT_EQ(pieces.back()->GetEndX(), static_cast<std::int32_t>(line->GetSteps().back()->GetX()));
    std::int32_t total = 0;
    for (const CLongChunk* piece : pieces) {
        // Three tags belong together: "ped-" for the line, "ped~" for its pieces and "ped^" for
        // its steps.
        EXPECT_EQ(piece->GetTag(), MakeTag("ped~"));
        EXPECT_EQ(static_cast<const CLongPedalChunk*>(piece)->GetSteps().size(), 1u);
        total += piece->GetEndX() - piece->GetBeginX();
    }
    // The total is the sum of the piece widths, so it counts only the stretches between the first
    // and the last step.
    EXPECT_EQ(line->GetTotalLength(), total);
}

TEST(PedalLine, CreateAndDeleteWithUndo)
{
    PedalDocument doc;
    std::uint32_t id = 0;
    const std::string created = doc.CheckUndoRedo(
        [&] {
            CLongPedalChunkData* line = CreatePedalLineWithUndo(doc.Transaction(), CLongPedalChunkData::kNotched,
                                                                &doc.At(0), 3000, &doc.At(1), 9000);
            ASSERT_NE(line, nullptr);
            // The id is kept, not the pointer, because undo and redo take the line out and bring
            // it back; the later edit looks it up again.
            id = line->GetId();
            // Added after both end steps but standing between them, so the line has to sort it in.
            EXPECT_NE(CreatePedalStepWithUndo(doc.Transaction(), &doc.At(0), 20000, line), nullptr);
            line->SetBasePitchWithUndo(doc.Transaction(), 0x87FE000);
            line->SetMainValueWithUndo(doc.Transaction(), 1000);
        },
        CLongPedalChunkData::kInsertStep);
    ASSERT_NE(created.find("ped- kind 8 word " + std::to_string(0x87FE000) + " height 1000"), std::string::npos)
        << created;
    // The order is 0@3000, 0@20000, 1@9000 although 20000 was added last. The closing " |" makes
    // sure that no step follows and that none is marked unlinked.
    ASSERT_NE(created.find("steps 0@3000 0@20000 1@9000 |"), std::string::npos) << created;
    doc.CheckUndoRedo([&] {
        auto* line = dynamic_cast<CLongPedalChunkData*>(doc.Staff().FindLongChunkById(id));
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->DeleteWithUndo(doc.Transaction()));
    });
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    EXPECT_EQ(doc.At(0).FindFirstChunkOfType(MakeTag("ped^")), nullptr) << "the steps went with the line";
}

TEST(PedalLine, DeletingAMiddleStepLeavesTheLineAndTheMeasure)
{
    PedalDocument doc;
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kNotched, {{0, 3000}, {0, 9000}, {1, 5000}});
    CLongPedalStepChunk* middle = line->GetSteps()[1];
    doc.CheckUndoRedo([&] { EXPECT_TRUE(middle->DeleteWithUndo(doc.Transaction())); });
    ASSERT_EQ(line->GetSteps().size(), 2u);
    // With the middle step gone the last one keeps its role and still sends only releases.
    EXPECT_EQ(EventsOf(*line->GetSteps().back()), kLastStep);
}

TEST(PedalLine, HandlesOfEndStepsSetTheBaseAndTheHeight)
{
    CEditHandlePool pool;  // outlives the steps, which give their handles back to it
    PedalDocument doc;
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kNotched, {{0, 3000}, {0, 9000}, {0, 20000}});
    auto* piece = static_cast<CLongPedalChunk*>(line->GetSegments().front());
    std::vector<std::int32_t> list;
    CLayoutRect rect;
    // The rectangle starts 1000 to the right of the piece's own begin, so a handle is expected at
    // 1000 plus the x of its step.
    rect.x1 = 1000 + piece->GetBeginX();
    piece->AddHandles(pool, list, rect);
    // Entries 0 to 2 belong to the first step: base, top and, halfway up, the handle that moves
    // the step sideways. Entry 3 is the base handle of the last step.
    ASSERT_EQ(list.size(), 5u);
    const CLongPedalStepChunk* first = line->GetSteps().front();
    EXPECT_EQ(pool[list[0]].x, 1000 + static_cast<std::int32_t>(first->GetX()));
    EXPECT_EQ(pool[list[0]].y, CLongPedalChunkData::kDefaultWord);
    EXPECT_EQ(pool[list[1]].y, CLongPedalChunkData::kDefaultWord + CLongPedalChunkData::kDefaultHeight);
    EXPECT_EQ(pool[list[2]].y, CLongPedalChunkData::kDefaultWord + CLongPedalChunkData::kDefaultHeight / 2);
    EXPECT_EQ(pool[list[2]].kind, CEditHandle::kHorizontal);
    EXPECT_EQ(pool[list[2]].subIndex, CLongPedalStepChunk::kMovesStep);
    const std::string after = doc.CheckUndoRedo([&] {
        CEditHandle& top = pool[list[1]];
        // The x passed in is the step's own, so only the vertical part counts. The top is dragged
        // to 1024 above the base, which makes the height 1024.
        line->GetSteps().front()->MoveHandle(top, static_cast<std::int32_t>(first->GetX()),
                                             CLongPedalChunkData::kDefaultWord + 1024, &doc.Transaction());
        CEditHandle& base = pool[list[3]];
        line->GetSteps().back()->MoveHandle(base, static_cast<std::int32_t>(line->GetSteps().back()->GetX()),
                                            CLongPedalChunkData::kDefaultWord - 512, &doc.Transaction());
    });
    EXPECT_EQ(line->GetBasePitch(), CLongPedalChunkData::kDefaultWord - 512);
    // The height is measured from the base. Lowering the base by 512 therefore moves the whole
    // line down and leaves the height at 1024.
    EXPECT_EQ(line->GetMainValue(), 1024);
}

TEST(PedalLine, APastedLineKeepsItsKindWordAndHeightAndStepsLandWithTheOffset)
{
    PedalDocument doc;
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kPlain, {{0, 3000}, {1, 30000}});
    line->SetBasePitch(0x87FE800);
    line->SetMainValue(1500);
    const std::string after = doc.CheckUndoRedo([&] {
        CPasteMap map;
        // The callback says which measure receives the steps of a copied one: those of column 0 go
        // to column 1, all others get null and are dropped. 4000 is added to each pasted position.
        const std::uint32_t id = line->PasteCopy(&doc.Staff(), doc.Transaction(), map,
                                                 [&doc](const CMeasure* copied) {
                                                     return copied == &doc.At(0) ? &doc.At(1) : nullptr;
                                                 },
                                                 4000);
        EXPECT_NE(id, 0u);
        // The map takes the old id to the new one, so whatever is pasted along can find the copy.
        EXPECT_EQ(map[line->GetId()], id);
    });
    // The step of column 1 had no pasted measure and is left out; the other landed at 3000 + 4000.
    EXPECT_NE(after.find("ped- kind 7 word " + std::to_string(0x87FE800) + " height 1500 total 1 steps 1@7000 |"),
              std::string::npos)
        << after;
}

TEST(Ossia, AMarkerDraggedNearAnEdgeSnapsToIt)
{
    // `begin` picks the marker to drag. Both limits are tried from each side: 983 still snaps to 0
    // while 1700 stays, and 31785 snaps to 32767 while 31000 stays.
    struct Case {
        bool begin;
        std::int32_t dragTo;
        std::int32_t expected;
    };
    // 3 % of the measure is 983; 97 % is 31785.
    for (const Case& c : {Case{true, 983, 0}, Case{true, 1700, 1700}, Case{false, 31785, 32767},
                          Case{false, 31000, 31000}}) {
        SCOPED_TRACE(std::to_string(c.begin) + ' ' + std::to_string(c.dragTo));
        PedalDocument doc;
        COssiaChunkData* ossia = doc.AddOssia(0, 10000, 1, 20000);
        CLongChunkEnd* marker = c.begin ? ossia->GetBeginMarker() : ossia->GetEndMarker();
        // The measures the marker may be dragged over. The position is counted in the marker's own
        // measure, so 31785 means near the right edge of column 1 for the end marker.
        const std::vector<CMeasure*> row = {&doc.At(0), &doc.At(1), &doc.At(2)};
        doc.CheckUndoRedo([&] { marker->MoveToPosition(row, c.dragTo, doc.Transaction()); });
        EXPECT_EQ(marker->GetPosition(), c.expected);
    }
}

TEST(Ossia, MarkersAtTheEdgesCoverTheirWholeMeasures)
{
    PedalDocument doc;
    COssiaChunkData* ossia = doc.AddOssia(0, 0, 1, 32767);
    const auto& pieces = ossia->GetSegments();
    ASSERT_EQ(pieces.size(), 2u);
    // A marker at 0 or 32767 stands for the edge of the measure: the piece begins at 0 and ends at
    // the system's full width, not at the marker's x.
    EXPECT_EQ(pieces.front()->GetBeginX(), 0);
    EXPECT_EQ(pieces.back()->GetEndX(), doc.At(1).GetSystem()->GetWidth());
    // The length after a piece is the width of what follows it, here the second piece, which fills
    // its whole system.
    EXPECT_EQ(pieces.front()->GetLengthAfter(), doc.At(1).GetSystem()->GetWidth());
    // Inside the measure the markers' x counts.
    COssiaChunkData* inner = doc.AddOssia(2, 8192, 2, 16384);
    ASSERT_EQ(inner->GetSegments().size(), 1u);
    EXPECT_EQ(inner->GetSegments()[0]->GetBeginX(), static_cast<std::int32_t>(inner->GetBeginMarker()->GetX()));
    EXPECT_EQ(inner->GetSegments()[0]->GetEndX(), static_cast<std::int32_t>(inner->GetEndMarker()->GetX()));
    EXPECT_GT(inner->GetSegments()[0]->GetBeginX(), 0);
    // An ossia only marks a span and collects no stems or rests as members.
    EXPECT_TRUE(inner->GetMembers().empty());
}

TEST(Ossia, CrossedMarkersInOneMeasureSwapAroundTheirOldPlaces)
{
    struct Case {
        std::int32_t begin;
        std::int32_t end;
        std::int32_t newBegin;
        std::int32_t newEnd;
    };
    // For 20000 and 12000 the markers trade places and move one unit outwards: 12000 - 1 and 20000
    // + 1. Equal positions count as crossed and give 14999 and 15001. The pair 500 and 1000 near
    // the left edge ends at 0 and 1, while 9000 and 10000 are left alone.
    for (const Case& c : {Case{20000, 12000, 11999, 20001}, Case{15000, 15000, 14999, 15001},
                          Case{500, 1000, 0, 1}, Case{9000, 10000, 9000, 10000}}) {
        SCOPED_TRACE(std::to_string(c.begin) + ' ' + std::to_string(c.end));
        PedalDocument doc;
        COssiaChunkData* ossia = doc.AddOssia(1, c.begin, 1, c.end);
        doc.Transaction().Begin(44000);
        // Called directly, because AddOssia sets the markers down without a drag. It changes
        // positions with undo, so it needs the open transaction.
        ossia->AfterMarkerMoved(doc.Transaction());
        doc.Transaction().End();
        EXPECT_EQ(ossia->GetBeginMarker()->GetPosition(), c.newBegin);
        EXPECT_EQ(ossia->GetEndMarker()->GetPosition(), c.newEnd);
    }
}

TEST(Ossia, CreateAndDeleteWithUndoAndToolAnswers)
{
    PedalDocument doc;
    std::uint32_t id = 0;
    doc.CheckUndoRedo(
        [&] {
            COssiaChunkData* ossia = CreateOssiaWithUndo(doc.Transaction(), &doc.At(0), 4000, &doc.At(2), 32767);
            ASSERT_NE(ossia, nullptr);
            id = ossia->GetId();
        },
        COssiaChunkData::kInsertStep);
    // Looked up again by id, since the undo and redo in the check may have left a different object
    // in the staff.
    auto* ossia = dynamic_cast<COssiaChunkData*>(doc.Staff().FindLongChunkById(id));
    ASSERT_NE(ossia, nullptr);
    ossia->BuildSegments(&doc.Score().GetIdCounter());
    ASSERT_EQ(ossia->GetSegments().size(), 3u);
    // The middle one of three pieces has neither marker in its measure, so its answers do not
    // depend on a marker.
    const CLongChunk& piece = *ossia->GetSegments()[1];
    EXPECT_EQ(piece.GetBasePitch(), COssiaChunkData::kHandleWord);
    const CLayoutRect rect;
    EXPECT_TRUE(piece.AcceptsTool(0x100, 0, 0, rect));
    EXPECT_FALSE(piece.AcceptsTool(0x100, 0, 1, rect)) << "never through a handle";
    EXPECT_FALSE(piece.AcceptsTool(0x40, 0, 0, rect));
    doc.CheckUndoRedo(
        [&] {
            EXPECT_TRUE(doc.Staff().FindLongChunkById(id)->DeleteWithUndo(doc.Transaction()));
        },
        COssiaChunkData::kDeleteStep);
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
}

TEST(PedalOssia, BothKindsRoundTripInsideTheStaffsSpanningList)
{
    PedalDocument doc;
    CLongPedalChunkData* line = doc.AddLine(CLongPedalChunkData::kNotched, {{0, 3000}, {1, 12000}, {2, 500}});
    line->SetBasePitch(0x87FE000);
    line->SetMainValue(1800);
    line->SetHidden(true);
    doc.AddLine(CLongPedalChunkData::kPlain, {{1, 20000}, {2, 9000}});
    doc.AddOssia(0, 0, 1, 16000);
    // Brings the part up to date before the snapshot, as the setters above ran after the pieces
    // were built.
    doc.part->Refresh();
    const std::string before = PedalDocument::PedalState(*doc.part, false);
    // Makes sure the snapshot really holds the values set above; otherwise the comparison after
    // loading could pass on two equally empty texts.
    ASSERT_NE(before.find("ped- kind 8 word " + std::to_string(0x87FE000) + " height 1800"), std::string::npos)
        << before;
    ASSERT_NE(before.find("oss- voice -1 | oss[ col 0 @0 | oss] col 1 @16000 | pieces 0 1"), std::string::npos)
        << before;

    CModelDocument loaded;
    ASSERT_TRUE(ReadBack(doc.Score(), loaded));
    ASSERT_EQ(loaded.GetScore()->GetPartCount(), 1);
    CPart& part = *loaded.GetScore()->GetPart(0);
    // Ids are left out on both sides, so kinds, words, steps and pieces have to match but not the
    // numbering.
    EXPECT_EQ(PedalDocument::PedalState(part, false), before);
    auto* read = dynamic_cast<CLongPedalChunkData*>(part.GetSystemManager()->GetStaff(0)->GetSpanning(0));
    ASSERT_NE(read, nullptr);
    // The step's role is worked out from the loaded line, so its events come out right only if
    // steps and line were linked again in the right order.
    EXPECT_EQ(EventsOf(*read->GetSteps()[1]), kMiddleStep);
}

class PedalDrawing : public PieceDrawing {
protected:
    PedalDocument doc;
};

TEST_F(PedalDrawing, PlainLinesDrawHooksAndNotchedLinesTheirChanges)
{
    Begin();
    for (const std::int32_t kind : {CLongPedalChunkData::kPlain, CLongPedalChunkData::kNotched}) {
        SCOPED_TRACE(kind);
        // The steps lie in columns 0 and 1, so there are two pieces: the first holds only the
        // first step, the second the middle and the last one.
        CLongPedalChunkData* line = doc.AddLine(kind, {{0, 3000}, {1, 8000}, {1, 20000}});
        ASSERT_EQ(line->GetSegments().size(), 2u);
        for (std::size_t n : {0u, 1u}) {
            auto* piece = static_cast<CLongPedalChunk*>(line->GetSegments()[n]);
            CLayoutRect& rect = LayOut(*piece);
            EXPECT_EQ(rect.x1, kMeasureX + piece->GetBeginX());
            EXPECT_EQ(rect.x2, kMeasureX + piece->GetEndX());
            EXPECT_EQ(piece->GetToolId(), kind == CLongPedalChunkData::kPlain ? 16535 : 16534);
            piece->Draw(painter, rect, 0x08, 0);
            // Drawn() has to hand over the output so far and start afresh, because the comparison
            // below sets this result against what the second drawing alone adds.
            const auto drawn = Drawn();
            EXPECT_FALSE(drawn.empty());
            const std::int32_t word = CLongPedalChunkData::kDefaultWord;
            const std::int32_t top = word + CLongPedalChunkData::kDefaultHeight;
            // The expected output comes from the same painter: the colour is pushed as Draw should
            // do it, the shape drawn by a direct call and the colour popped again, so the two
            // recordings can be compared whole.
            painter.PushColour(0x08, -1, 0);
            if (kind == CLongPedalChunkData::kPlain) {
                painter.DrawPedalHook(rect.x1 - piece->GetLengthBefore(), rect.x1, rect.x2,
                                      rect.x2 + piece->GetLengthAfter(), word, top);
            } else {
                // The middle step (column 1 at 8000) is a change, relative to the piece's left.
                std::vector<std::int32_t> changes;
                // Only a step between the ends counts as a change, so the first piece has none.
                // The x is taken relative to the piece because DrawPedalLine gets the left edge
                // separately.
                if (n == 1)
                    changes.push_back(static_cast<std::int32_t>(line->GetSteps()[1]->GetX()) - piece->GetBeginX());
                painter.DrawPedalLine(rect.x1 - piece->GetLengthBefore(), rect.x1, rect.x2,
                                      rect.x2 + piece->GetLengthAfter(), word, top, changes);
            }
            painter.PopAll(1);
            EXPECT_EQ(drawn, Drawn());
        }
    }
    // Ossia pieces draw nothing.
    COssiaChunkData* ossia = doc.AddOssia(0, 0, 0, 32767);
    ASSERT_EQ(ossia->GetSegments().size(), 1u);
    ossia->GetSegments()[0]->Draw(painter, LayOut(*ossia->GetSegments()[0]), 0x08, 0);
    EXPECT_TRUE(Drawn().empty());
}

}  // namespace
