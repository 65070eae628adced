// The insertion routines of notes, note heads, rests and dots: each opens one undo step, makes its changes through
// the model's undoable operations, applies automatic beaming and spacing by the mode word and ends the step on
// every path it opened it on.

#include "editor/ScoreEditor.h"

#include "editor/ClickTools.h"
#include "editor/StepScope.h"
#include "editor/PaletteSet.h"
#include "notation/BeamChunkData.h"
#include "notation/DurationChunkFactory.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "undo/NoteOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/VerticalEventOperations.h"

namespace {

// Step names.
constexpr std::int32_t kInsertNoteAtPointStep = 44009;
constexpr std::int32_t kInsertNoteInEventStep = 44010;
constexpr std::int32_t kChangeNoteStep = 44158;
constexpr std::int32_t kAddNoteheadStep = 44007;
constexpr std::int32_t kFlipStemsStep = 44092;
constexpr std::int32_t kInsertRestAtPointStep = 44013;
constexpr std::int32_t kInsertRestInEventStep = 44014;
constexpr std::int32_t kChangeRestStep = 44159;
constexpr std::int32_t kChangeDotsStep = 44085;
constexpr std::int32_t kInsertAccidentalStep = 44046;

// The middle line of the staff as a step code without the staff bits.
constexpr std::int32_t kMiddleLine = 0x8004;
// The length of a stem that a note without one gets when it becomes a note with a stem: seven steps up.
constexpr std::int32_t kStemLength = 1792;

// The mask drops the staff bits, so steps of different staves compare alike. The middle line
// itself does not count as above: 0x8004 gives false, 0x8005 gives true.
bool IsAboveMiddle(std::int32_t step)
{
    return (step & 0xFFFF) > kMiddleLine;
}

// Codes 1 (2/1) and 2 (1/1) have no stem.
bool HasNoStem(int code)
{
    return code <= 2;
}


} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Notes

void CScoreEditor::InsertNoteAt(std::int32_t x, int code, std::int32_t step, int dots, bool rightPress, bool grace,
                                bool hidden)
{
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertNoteAtPointStep);
    if (!m_staff)
        return;
    // The head is centred under the pointer: the event stands a head width (less for a grace note) to its left.
    const std::int32_t spacing = m_staff->GetLineSpacing();
    // Multiplying before dividing keeps the integer result exact to one unit. With a spacing of
    // 256 the shift is 288 for a normal head and 144 for a grace note.
    const std::int32_t shifted = x - (grace ? spacing * 9 / 16 : spacing * 9 / 8);
    std::int32_t position = 0;
    CMeasure* measure = MeasureAtX(shifted, false, position);
    if (!measure)
        return;
    // Runs once a measure is known but before the event is created, so a click outside the
    // measures changes none of them.
    PrepareMeasureForEvent(measure);
    // A position of 0 or less is raised to 1, so a clicked event does not stand on the measure's
    // very start.
    CVerticalEventChunk* event = CreateVerticalEventWithUndo(transaction, measure, std::max(position, 1));
    if (!event)
        return;
    // The grace state has to be settled before the note goes in, because InsertNoteInEvent reads
    // it from the event to choose the stem length.
    if (grace != event->IsGrace())
        event->SetGraceWithUndo(transaction, grace);
    InsertNoteInEvent(event, code, step, dots, rightPress, hidden);
}

void CScoreEditor::PrepareMeasureForEvent(CMeasure* measure)
{
    // A measure that gets an event is shown, and a repeat-last sign or a multiple-measure rest gives way.
    COperationTransaction& transaction = Transaction();
    if (!measure->IsVisible())
        measure->ShowHideWithUndo(transaction, true);
    if (measure->IsRepeatLast())
        measure->SetRepeatLastWithUndo(transaction, false);
    // The multiple-measure rest is reset just where the system spans more than one measure, so an
    // ordinary measure gets no needless undo operation.
    if (CSystem* system = measure->GetSystem(); system && system->GetMeasureCount() > 1)
        system->SetMultiMeasureRestWithUndo(transaction, 0);
}

// Takes a free voice slot of the event and builds a stem with one head there. With no event or no
// free slot it returns before a step is opened, so nothing is recorded.
void CScoreEditor::InsertNoteInEvent(CVerticalEventChunk* event, int code, std::int32_t step, int dots,
                                     bool rightPress, bool hidden)
{
    if (!event)
        return;
    const int slot = event->GetFreeVoiceSlot();
    if (slot < 0)
        return;
    // The right button and the invert mode cancel each other: either one alone inverts the stem,
    // both together give the normal direction.
    const bool invert = rightPress != ((m_palettes.GetMode() & EditMode::kInvertStem) != 0);
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertNoteInEventStep);
    auto* stem =
        dynamic_cast<CStemChunk*>(CreateDurationChunkWithUndo(transaction, event, slot, kKindStem, code));
    if (!stem)
        return;
    if (hidden)
        stem->HideWithUndo(transaction, true);
    AddNotehead(stem, step);
    if (stem->GetDots() != dots)
        stem->SetDotsWithUndo(transaction, dots, false);
    // A head above the middle line gets a stem down, others get one up, and invert swaps the two.
    // Step 0x8006 gives down, or up when inverted; 0x8004 gives up, or down when inverted.
    const bool down = IsAboveMiddle(step) != invert;
    if (event->IsGrace()) {
        // The sign of the length carries the direction, negative being down. A stored length of
        // 1792 becomes 896 or -896 on a grace note, and codes 1 and 2 get 0.
        const std::int32_t half = HasNoStem(code) ? 0 : stem->GetStoredLength() / 2;
        stem->SetStemLengthWithUndo(transaction, down ? -std::abs(half) : std::abs(half));
    } else if (down != stem->IsStemDown()) {
        stem->FlipWithUndo(transaction, true);
    }
    const int voice = stem->GetVoice() + 1;
    // The parameter encodes voice and direction together: voice 0 is written as 1 with the stem
    // down and as 5 with the stem up.
    stem->SetParam1WithUndo(transaction, down ? voice : voice + 4);
    CMeasure* measure = event->GetMeasure();
    if (measure)
        measure->RefreshVerticalEvents(transaction, false, false);
    // The beam tool joins the stem before automatic beaming, and spacing comes last so that it
    // works on the finished beams.
    ApplyBeamEndTools(stem);
    AutoBeam(measure);
    AutoSpace(measure);
}

// Has three outcomes: a right press flips the stem and ignores the other arguments, a new duration
// or a click on an existing head changes the whole stem, and anything else adds a head.
void CScoreEditor::AddNoteToStem(CStemChunk* stem, int code, std::int32_t step, int dots, bool rightPress,
                                 bool hidden)
{
    if (!stem)
        return;
    COperationTransaction& transaction = Transaction();
    CMeasure* measure = stem->GetMeasure();
    if (rightPress) {
        CStepScope scope(transaction, kFlipStemsStep);
        stem->FlipWithUndo(transaction, false);
        return;
    }
    // A step that already has a head lands here even with the same code, so its dots or hidden
    // state can change without a second head on that step.
    if (code != stem->GetDurationCode() || stem->FindNoteAtPosition(step)) {
        CStepScope scope(transaction, kChangeNoteStep);
        // Kept before the duration changes, because the length and direction tests further down
        // ask what the stem was before.
        const int oldCode = stem->GetDurationCode();
        if (code != oldCode)
            stem->SetDurationWithUndo(transaction, code);
        if (stem->IsHidden() != hidden)
            stem->HideWithUndo(transaction, hidden);
        if (stem->GetDots() != dots)
            stem->SetDotsWithUndo(transaction, dots, false);
        // A note changed from code 2 to 3 gets a stem of 1792, while one changed from 1 to 2 gets
        // 0. A note that had a stem keeps its length.
        if (HasNoStem(oldCode))
            stem->SetStemLengthWithUndo(transaction, HasNoStem(code) ? 0 : kStemLength);
        // The stem leaves its beam before AutoBeam runs, as the beam was made for the former
        // duration or dots.
        if (stem->IsBeamed())
            SplitBeamAround(stem);
        // The direction is chosen anew just for a note that had no stem. One that had a stem keeps
        // its direction, which the user may have flipped.
        if (HasNoStem(oldCode) && stem->IsStemDown() != IsAboveMiddle(step))
            stem->FlipWithUndo(transaction, true);
        if (measure)
            measure->RefreshVerticalEvents(transaction, false, false);
        ApplyBeamEndTools(stem);
        AutoBeam(measure);
        AutoSpace(measure);
        return;
    }
    // The new head shares the stem's dots and hidden state, so those arguments are not used on
    // this path.
    CStepScope scope(transaction, kAddNoteheadStep);
    AddNotehead(stem, step);
    AutoBeam(measure);
    AutoSpace(measure);
}

// Adds one head to an existing stem and returns it, or null without a stem or when the new head
// cannot be found. Both InsertNoteInEvent and AddNoteToStem come through here with a step of their
// own already open.
CNoteChunk* CScoreEditor::AddNotehead(CStemChunk* stem, std::int32_t step)
{
    if (!stem)
        return nullptr;
    COperationTransaction& transaction = Transaction();
    CNoteChunk* note = nullptr;
    {
        CStepScope scope(transaction, kAddNoteheadStep);
        // The count and the range are read before the insertion, since the new head may become the
        // highest or lowest itself.
        const bool hadNotes = stem->GetNoteCount() > 0;
        const std::int32_t highest = stem->GetHighestWord();
        const std::int32_t lowest = stem->GetLowestWord();
        // The id is drawn first so that the undoable and the direct insertion give the head the
        // same known id, by which it is found again below.
        const std::uint32_t id = transaction.NewObjectId();
        if (transaction.RecordsUndo())
            transaction.Add(std::make_unique<COpNoteHeadIns>(stem, step, id));
        else
            stem->AddNote(id, step);
        note = dynamic_cast<CNoteChunk*>(stem->FindChildById(id));
        // A head inside the former range leaves the stems' fit to the beam as it was. A stem that
        // had no heads has no range to compare with, hence the test of hadNotes.
        if (note && stem->IsBeamed() && hadNotes && (step > highest || step < lowest))
            stem->GetBeam()->FitStems(transaction);
        AutoSpace(stem->GetMeasure());
    }
    if (note)
        note->PreviewPitch();
    return note;
}

// Takes one stem out of its beam and keeps the rest beamed where possible. With A B C D and C
// taken out, the splits give A B, C and D; C leaves its beam, D alone loses its beam, and A B
// stays.
void CScoreEditor::SplitBeamAround(CStemChunk* stem)
{
    CBeamChunkData* beam = stem ? stem->GetBeam() : nullptr;
    if (!beam)
        return;
    COperationTransaction& transaction = Transaction();
    // A copy of the list, because the splits below change the beam's own list while all former
    // members must still be visited at the end.
    const std::vector<CStemChunk*> members = beam->GetStems();
    // The stems before and after keep beams of their own; this one leaves the beam it is left in.
    beam->SplitBeforeStemWithUndo(transaction, stem);
    // The beam is asked for again after each change, since a split may have put the stem into
    // another beam or left it without one.
    if (CBeamChunkData* own = stem->GetBeam())
        own->SplitAfterStemWithUndo(transaction, stem);
    if (CBeamChunkData* own = stem->GetBeam())
        own->DeassociateWithUndo(transaction, stem);
    // A beam over fewer than two stems is no beam.
    for (CStemChunk* other : members)
        if (CBeamChunkData* left = other->GetBeam(); left && left->GetStemCount() < 2)
            left->DeassociateWithUndo(transaction, other);
    // Comes last, when the stems have left their beams, so that spanning chunks which lost their
    // use are removed in the same step.
    if (CMeasure* measure = stem->GetMeasure(); measure && measure->GetStaff())
        measure->GetStaff()->DeleteUnusedSpanningWithUndo(transaction);
}

// The left and right beam tools take turns: one click joins its stem to the next, the following
// one to the previous. The middle tool stays selected. The else chain matters, as the tool
// selected by one branch must not act again on the same stem.
void CScoreEditor::ApplyBeamEndTools(CStemChunk* stem)
{
    if (!stem)
        return;
    COperationTransaction& transaction = Transaction();
    if (m_palettes.IsToolActive(ClickTool::kLeftBeam)) {
        stem->JoinBeamWithNext(transaction);
        m_palettes.SelectTool(ClickTool::kRightBeam);
    } else if (m_palettes.IsToolActive(ClickTool::kRightBeam)) {
        stem->JoinBeamWithPrevious(transaction);
        m_palettes.SelectTool(ClickTool::kLeftBeam);
    } else if (m_palettes.IsToolActive(ClickTool::kMiddleBeam)) {
        stem->JoinBeamWithNeighbours(transaction);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Rests

void CScoreEditor::InsertRestAt(std::int32_t x, int code, std::int32_t step, int dots, bool hidden)
{
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertRestAtPointStep);
    std::int32_t position = 0;
    // The pointer position is taken as it is, without the head-width shift that InsertNoteAt
    // makes.
    CMeasure* measure = MeasureAtX(x, false, position);
    if (!measure)
        return;
    PrepareMeasureForEvent(measure);
    if (CVerticalEventChunk* event = CreateVerticalEventWithUndo(transaction, measure, std::max(position, 1)))
        InsertRestInEvent(event, code, step, dots, hidden);
}

void CScoreEditor::InsertRestInEvent(CVerticalEventChunk* event, int code, std::int32_t step, int dots, bool hidden)
{
    if (!event)
        return;
    // As with notes, a full event is left alone before any step is opened.
    const int slot = event->GetFreeVoiceSlot();
    if (slot < 0)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertRestInEventStep);
    auto* rest = dynamic_cast<CRestChunk*>(CreateDurationChunkWithUndo(transaction, event, slot, kKindRest, code));
    if (!rest)
        return;
    if (rest->GetDots() != dots)
        rest->SetDotsWithUndo(transaction, dots, false);
    if (hidden)
        rest->HideWithUndo(transaction, true);
    // A rest alone in its event keeps its default height; beside other voices it takes the clicked step.
    if (event->CountVoices(false) > 1)
        rest->SetVerticalPositionWithUndo(transaction, step);
    CMeasure* measure = event->GetMeasure();
    if (measure)
        measure->RefreshVerticalEvents(transaction, false, false);
    AutoBeam(measure);
    AutoSpace(measure);
}

// Each property is written just when it differs, so an unchanged one adds no undo operation.
// Beaming and spacing are applied again in either case.
void CScoreEditor::ChangeRest(CRestChunk* rest, int code, int dots, bool hidden)
{
    if (!rest)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kChangeRestStep);
    if (rest->GetDurationCode() != code)
        rest->SetDurationWithUndo(transaction, code);
    if (rest->GetDots() != dots)
        rest->SetDotsWithUndo(transaction, dots, false);
    if (rest->IsHidden() != hidden)
        rest->HideWithUndo(transaction, hidden);
    CMeasure* measure = rest->GetMeasure();
    if (measure)
        measure->RefreshVerticalEvents(transaction, false, false);
    AutoBeam(measure);
    AutoSpace(measure);
}

// ---------------------------------------------------------------------------------------------------------------
// Dots and accidentals

void CScoreEditor::ChangeDots(CDurationChunk* chunk, int change)
{
    if (!chunk)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kChangeDotsStep);
    // The clamped target decides whether there is anything to do: a chunk without dots and a
    // change of -1 gives 0 again, and the method returns.
    const int target = std::clamp(chunk->GetDots() + change, 0, CDurationChunk::kMaxDots);
    if (target == chunk->GetDots())
        return;
    // With true as last argument the number is a change to the present count; the insertion
    // routines pass false with the full count.
    chunk->SetDotsWithUndo(transaction, change, true);
    AutoBeam(chunk->GetMeasure());
    AutoSpace(chunk->GetMeasure());
}

void CScoreEditor::SetAccidental(CNoteChunk* note, int value)
{
    if (!note)
        return;
    COperationTransaction& transaction = Transaction();
    CStepScope scope(transaction, kInsertAccidentalStep);
    // Setting the accidental that is already there records no change, but the measure is still
    // spaced below.
    if (note->GetAccidental() != value)
        note->SetAccidentalWithUndo(transaction, static_cast<std::uint8_t>(value));
    if (CStemChunk* stem = note->GetStem())
        AutoSpace(stem->GetMeasure());
}
