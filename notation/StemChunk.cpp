/*
 * Holds a chord's notes in order of position and derives from them the bounds, the head sides and
 * the stem length that the rest of the layout reads. A change to the notes or the stored length
 * ends in ComputeNoteLayout, which places the heads, or puts that off, and has the owning event
 * lay out its columns. Edits with undo go through a transaction, while the plain setters change
 * the fields directly. Loading takes two passes: Read stores ids and Link gathers note pointers,
 * then AdoptLoadedChildren takes ownership and sorts.
 */
#include "notation/StemChunk.h"

#include <algorithm>
#include <utility>

#include "notation/BeamChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/ClefChunk.h"
#include "notation/DeferredHeadLayouts.h"
#include "notation/DurationChunkFactory.h"
#include "notation/DynamicsChunkData.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemPlacementChanges.h"
#include "notation/StepMath.h"
#include "notation/TieChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "score/LoadTeardown.h"
#include "score/LoadedIndex.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/PropertiesOwner.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "undo/DurationOperations.h"
#include "undo/NoteOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StemOperations.h"
#include "core/StableSort.h"

namespace {
constexpr std::int32_t kChangeArticulationStep = 44041;
constexpr std::int32_t kDeleteArticulationStep = 44042;
constexpr std::int32_t kDeleteNoteStep = 44048;
// Lengths count 256 to a step, so this is 7 * 256; a positive length points up and a negative one
// down.
constexpr std::int32_t kDefaultLength = 1792;  // seven steps up
// Files of version 513 and later hold articulation byte 9; 517 and later bytes 13 and 14; 519 and later the
// half-beam direction.
constexpr std::uint16_t kSforzandoVersion = 513;
constexpr std::uint16_t kOrnamentAccidentalVersion = 517;
constexpr std::uint16_t kHalfBeamVersion = 519;
// The order of the articulation bytes in the record.
constexpr int kRecordOrder[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 10, 11, 13, 14};
// Rows of the pending link ids: Read puts the note ids in row 2 and the beam and tremolo ids in
// row 1, and Link looks a note up in row 2.
constexpr std::size_t kNoteRow = 2;
constexpr std::size_t kLinkRow = 1;
// The document option that lets chords of opposite stems share a head on the same place.
constexpr std::int32_t kShareHeadsOption = 8225;
}  // namespace

// ---- articulations ----

void CStemArticulations::Init()
{
    // Bytes 10 to 12 are options, not marks, so a fresh record shows no marks and yet need not be
    // all zero.
    bytes.fill(0);
    bytes[10] = static_cast<std::int8_t>(AppProperties().GetSettingInt(1068));
    bytes[11] = static_cast<std::int8_t>(AppProperties().GetSettingInt(1064));
    bytes[12] = static_cast<std::int8_t>(AppProperties().GetSettingInt(1065));
}

// The sign gives the side: negative stands above the chord, positive below. Byte 7 has no side and
// is not tested, and byte 9 counts as above whenever it is set.
bool CStemArticulations::HasMarksAbove() const
{
    for (int i : {0, 1, 2, 3, 4, 5, 6, 8}) {
        if (bytes[static_cast<std::size_t>(i)] < 0)
            return true;
    }
    return bytes[9] != 0;
}

// Stops at byte 6 because ChangeArticulationWithUndo gives bytes 8 and 9 no form below the chord.
bool CStemArticulations::HasMarksBelow() const
{
    for (int i = 0; i <= 6; ++i) {
        if (bytes[static_cast<std::size_t>(i)] > 0)
            return true;
    }
    return false;
}

// Bytes 8 and 9 are cleared without a look at the sign, as they exist above the chord alone. Byte
// 7, the options in 10 to 12 and bytes 13 and 14 stay as they are.
void CStemArticulations::ClearMarksAbove()
{
    for (int i = 0; i <= 6; ++i) {
        if (bytes[static_cast<std::size_t>(i)] < 0)
            bytes[static_cast<std::size_t>(i)] = 0;
    }
    bytes[8] = 0;
    bytes[9] = 0;
}

void CStemArticulations::ClearMarksBelow()
{
    for (int i = 0; i <= 6; ++i) {
        if (bytes[static_cast<std::size_t>(i)] > 0)
            bytes[static_cast<std::size_t>(i)] = 0;
    }
}

// The side is dropped: a mark gives the same twin above or below. The order of the tests is the
// order of the result, so a record with byte 0 at -1 and byte 9 at 2 gives the accent twin 4 first
// and then the staccato twin 1. Byte 8 gives no twin.
std::vector<CArticulationTwin> ArticulationTwins(const CStemArticulations& record)
{
    const auto& b = record.bytes;
    std::vector<CArticulationTwin> twins;
    if (b[1])
        twins.push_back({EArticulationTwin::kAccent, 6});
    if (b[2])
        twins.push_back({EArticulationTwin::kAccent, 5});
    if (b[9] == 1)
        twins.push_back({EArticulationTwin::kAccent, 3});
    if (b[9] > 1)
        twins.push_back({EArticulationTwin::kAccent, 4});
    if (b[0])
        twins.push_back({EArticulationTwin::kStaccatoTenuto, 1});
    if (b[4])
        twins.push_back({EArticulationTwin::kStaccatoTenuto, 0});
    if (b[5])
        twins.push_back({EArticulationTwin::kMordent, 0});
    if (b[6])
        twins.push_back({EArticulationTwin::kMordent, 1});
    if (b[7])
        twins.push_back({EArticulationTwin::kTremolo, 0});
    if (b[3])
        twins.push_back({EArticulationTwin::kTurn, 0});
    return twins;
}

// ---- the chord ----

CStemChunk::CStemChunk(std::uint32_t id, std::int32_t code, std::int32_t dots)
    : CDurationChunk(MakeTag("stem"), id, code, dots), m_length(code >= 3 ? kDefaultLength : 0)
{
    m_marks.Init();
}

// The entry in the deferred list has to go before the early return below, since it would otherwise
// point at a freed chord even during a teardown. The links to other objects are undone only
// outside a teardown, when those objects can still be called.
CStemChunk::~CStemChunk()
{
    if (m_headsPending)
        CDeferredHeadLayouts::Forget(this);
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    LeaveMarks();
    for (CDynamicsChunkData* line : m_dynamicsLinks)
        line->RemoveStem(this);
    // The beam and tremolo only forget the stem: nothing is rebuilt while the score may be going away.
    if (m_beam)
        m_beam->ForgetStem(this);
    if (m_beamSegment)
        m_beamSegment->RemoveSegmentStem(this);
    if (m_tremolo)
        m_tremolo->RemoveStem(this);
    // The loop runs over a local list, so nothing RemoveStem does to m_slurs can disturb it.
    const std::vector<CSlurChunkData*> slurs = m_slurs.Take();
    for (CSlurChunkData* slur : slurs)
        slur->RemoveStem(this);
}

// Links both sides: the slur enters the chord's list first and is then told of the stem. Null is
// ignored.
void CStemChunk::AddSlur(CSlurChunkData* slur)
{
    if (!slur)
        return;
    m_slurs.push_back(slur);
    slur->AddStem(this);
}

// The slur is told only when it was listed here, so a second call for the same slur does nothing.
void CStemChunk::RemoveSlur(CSlurChunkData* slur)
{
    if (m_slurs.EraseValue(slur) > 0)
        slur->RemoveStem(this);
}


// A line that is already linked is ignored, which keeps both lists free of a second entry from
// this call.
void CStemChunk::AddDynamicsLink(CDynamicsChunkData* line)
{
    if (!line || std::find(m_dynamicsLinks.begin(), m_dynamicsLinks.end(), line) != m_dynamicsLinks.end())
        return;
    m_dynamicsLinks.push_back(line);
    line->AddStem(this);
}

void CStemChunk::RemoveDynamicsLink(CDynamicsChunkData* line)
{
    if (m_dynamicsLinks.EraseValue(line) > 0)
        line->RemoveStem(this);
}

// Index 0 is the lowest note, since the notes stand in order of position; an index out of range
// gives null.
CNoteChunk* CStemChunk::GetNote(int n) const
{
    return n >= 0 && n < GetNoteCount() ? m_notes[static_cast<std::size_t>(n)].get() : nullptr;
}

// The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
CNoteChunk* CStemChunk::AddNote(std::uint32_t id, std::int32_t word)
{
    auto note = std::make_unique<CNoteChunk>(id, word, CNoteChunk::kNone);
    CNoteChunk* raw = note.get();
    return InsertNote(std::move(note)) ? raw : nullptr;
}

bool CStemChunk::InsertNote(std::unique_ptr<CNoteChunk> note)
{
    // A listed note names this stem: only such a note is looked for among the chord's.
    if (!note || (note->GetStem() == this &&
                  std::any_of(m_notes.begin(), m_notes.end(), [&](const auto& own) { return own == note; })))
        return false;
    note->StoreStem(this);
    // The notes stand in order of their places (every change sorts them): the new one goes after those at or
    // below its place, where sorting would put it, without going over the chord again.
    const std::int32_t word = note->GetPosition();
    // With notes at 2, 4 and 6, a new note at 4 lands at index 2, after the old 4.
    const auto place = std::upper_bound(m_notes.begin(), m_notes.end(), word,
                                        [](std::int32_t w, const auto& own) { return w < own->GetPosition(); });
    m_notes.insert(place, std::move(note));
    // No sort runs on this path, so the bounds are refreshed here; LengthToTip and CanShareHeads
    // measure from them.
    m_lowest = m_notes.front()->GetPosition();
    m_highest = m_notes.back()->GetPosition();
    ComputeNoteLayout();
    return true;
}

// Hands ownership to the caller, with the note's link to this stem cleared; a note of another
// chord gives null and changes nothing. Dropping the result destroys the note.
std::unique_ptr<CNoteChunk> CStemChunk::RemoveNote(CNoteChunk* note)
{
    const auto at = std::find_if(m_notes.begin(), m_notes.end(), [note](const auto& own) { return own.get() == note; });
    if (at == m_notes.end())
        return nullptr;
    std::unique_ptr<CNoteChunk> taken = std::move(*at);
    m_notes.erase(at);
    taken->StoreStem(nullptr);
    ResortNotes();
    return taken;
}

// The sort is stable, so notes at one place keep their order, and ResortMovedNote reproduces that
// result without a full sort. An empty chord keeps the bounds of its last note.
void CStemChunk::SortNotes()
{
    StableSortShort(m_notes.begin(), m_notes.end(),
                    [](const auto& a, const auto& b) { return a->GetPosition() < b->GetPosition(); });
    if (!m_notes.empty()) {
        m_lowest = m_notes.front()->GetPosition();
        m_highest = m_notes.back()->GetPosition();
    }
}

void CStemChunk::ResortNotes()
{
    SortNotes();
    ComputeNoteLayout();
}

// Call this after the note has taken its new position, with the old one in `from`; the other notes
// must still be in order. Only the moved note changes its place in the list, by one rotation.
void CStemChunk::ResortMovedNote(const CNoteChunk& note, std::int32_t from)
{
    const std::int32_t to = note.GetPosition();
    // The chord's places with the moved note at its old one stand in order: halving finds the first note at or
    // above `from`, and the moved note among the few at that place.
    const auto placeOf = [&note, from](const std::unique_ptr<CNoteChunk>& own) {
        return own.get() == &note ? from : own->GetPosition();
    };
    auto at = std::partition_point(m_notes.begin(), m_notes.end(),
                                   [&](const auto& own) { return placeOf(own) < from; });
    while (at != m_notes.end() && at->get() != &note && placeOf(*at) == from)
        ++at;
    if (at == m_notes.end() || at->get() != &note) {
        ResortNotes();  // not where the order puts it: the whole chord is sorted
        return;
    }
    // A stable sort keeps the note before the others at its new place when it moved up (they all stood above it)
    // and after them when it moved down.
    if (to > from) {
        // With places 1, 3, 5, 7 and the 3 moved to 6, the list reads 1, 6, 5, 7. The search from
        // the 5 stops at the 7, and the rotation gives 1, 5, 6, 7.
        const auto end = std::partition_point(std::next(at), m_notes.end(),
                                              [to](const auto& own) { return own->GetPosition() < to; });
        std::rotate(at, std::next(at), end);
    } else if (to < from) {
        // With places 1, 3, 5, 7 and the 7 moved to 2, the search stops at the 3, and the rotation
        // puts the 2 before it: 1, 2, 3, 5.
        const auto begin = std::partition_point(m_notes.begin(), at,
                                                [to](const auto& own) { return own->GetPosition() <= to; });
        std::rotate(begin, at, std::next(at));
    }
    m_lowest = m_notes.front()->GetPosition();
    m_highest = m_notes.back()->GetPosition();
    ComputeNoteLayout();
}

// Null starts the walk at the lowest note; the highest note, or one not in the chord, ends it with
// null.
CNoteChunk* CStemChunk::GetNextNote(const CNoteChunk* note) const
{
    if (!note)
        return GetNote(0);
    // Written as i + 1 < size because the size is unsigned: size - 1 would wrap round on an empty
    // chord.
    for (std::size_t i = 0; i + 1 < m_notes.size(); ++i) {
        if (m_notes[i].get() == note)
            return m_notes[i + 1].get();
    }
    return nullptr;
}

// The whole word has to match, staff part included; among notes at the same position the first in
// chord order is returned.
CNoteChunk* CStemChunk::FindNoteAtPosition(std::int32_t word) const
{
    for (const auto& note : m_notes) {
        if (note->GetPosition() == word)
            return note.get();
    }
    return nullptr;
}

// The placing of the heads may have been put off by ComputeNoteLayout, so it is finished before
// the sides are read. A chord with displaced heads can answer true here and in HasRightHeads; one
// without notes answers false in both.
bool CStemChunk::HasLeftHeads() const
{
    FinishHeadLayout();
    return std::any_of(m_notes.begin(), m_notes.end(), [](const auto& note) { return note->IsLeftColumn(); });
}

bool CStemChunk::HasRightHeads() const
{
    FinishHeadLayout();
    return std::any_of(m_notes.begin(), m_notes.end(), [](const auto& note) { return !note->IsLeftColumn(); });
}

// Run this after any change to the notes, the stem's length or its direction. The event is asked
// for its columns even when the heads are put off, because the query methods finish the heads on
// demand.
void CStemChunk::ComputeNoteLayout()
{
    CStemPlacementChanges::Add();
    if (!CDeferredHeadLayouts::Active())
        PlaceHeads();
    else if (!m_headsPending) {
        // The flag keeps the chord from being queued twice, however many changes come before the
        // heads are placed.
        m_headsPending = true;
        CDeferredHeadLayouts::Defer(this);
    }
    if (CVerticalEventChunk* event = GetOwnerEvent())
        event->LayoutColumns();
}

void CStemChunk::PlaceHeads()
{
    // Placing the heads now settles a request that was put off, so the flag is cleared and the
    // entry taken off the list while deferral is still active.
    if (m_headsPending) {
        m_headsPending = false;
        if (CDeferredHeadLayouts::Active())
            CDeferredHeadLayouts::Forget(this);
    }
    m_hasSeconds = false;
    // Chords with a duration code below 3 have no stem and are placed like those with a stem down:
    // from the top, on the right.
    const bool up = GetDurationCode() >= 3 && GetStemLength() > 0;
    std::int32_t previous = 0;
    bool previousDisplaced = false;
    // Heads a second apart alternate sides, starting on the normal side from the end nearest the stem's base.
    auto place = [&](CNoteChunk& note, bool normalLeft) {
        // A difference of 0 counts as close too, so two notes on one place stand side by side.
        const bool close = previous != 0 && std::abs(note.GetPosition() - previous) <= 1;
        // For a stem up with notes at 4, 5 and 6, the 4 goes left, the 5 is close to it and goes
        // right, and the 6 returns to the left because the head before it was displaced.
        const bool normal = !close || previousDisplaced;
        note.SetLeftColumn(normal ? normalLeft : !normalLeft);
        if (!normal)
            m_hasSeconds = true;
        previousDisplaced = !normal;
        previous = note.GetPosition();
    };
    if (up) {
        for (auto& note : m_notes)
            place(*note, true);
    } else {
        for (auto it = m_notes.rbegin(); it != m_notes.rend(); ++it)
            place(**it, false);
    }
}

// An accidental does not change the sides of the heads, so PlaceHeads is not needed, only the
// event's columns.
void CStemChunk::AccidentalChanged()
{
    CStemPlacementChanges::Add();
    if (CVerticalEventChunk* event = GetOwnerEvent())
        event->LayoutColumns();
}

bool CStemChunk::CanShareHeads(const CStemChunk& other) const
{
    // Needs one stem up and one not up; a stemless chord has length 0 and counts here as not up.
    if ((GetStemLength() > 0) == (other.GetStemLength() > 0))
        return false;
    // The notes of each chord that reach no higher than the other chord's highest note, from the lowest.
    auto reaching = [](const CStemChunk& chord, std::int32_t limit) {
        std::vector<const CNoteChunk*> notes;
        for (const auto& note : chord.m_notes) {
            if (note->GetPosition() <= limit)
                notes.push_back(note.get());
        }
        return notes;
    };
    const auto mine = reaching(*this, other.m_highest);
    const auto theirs = reaching(other, m_highest);
    if (mine.empty() || theirs.empty())
        return false;
    const CMeasure* measure = GetMeasure();
    const CPart* part = measure ? measure->GetPart() : nullptr;
    const CScore* score = part ? part->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    // Sharing is allowed when the chord is not attached to a score or the score has no settings.
    const bool allowed = !settings || settings->GetOptionInt(kShareHeadsOption) != 0;
    const std::size_t pairs = std::min(mine.size(), theirs.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const std::int32_t a = GetDurationCode();
        const std::int32_t b = other.GetDurationCode();
        // With equal dots, codes 4 and 5 may share and so may 3 and 3, but 3 and 4 may not, nor
        // may any code below 3.
        const bool compatible = allowed && a >= 3 && b >= 3 && ((a != 3 && b != 3) || a == b) &&
                                GetDots() == other.GetDots();
        if (!compatible)
            return false;
    }
    return true;
}

// ---- length ----

void CStemChunk::SetStoredLength(std::int32_t length)
{
    m_length = length;
    ComputeNoteLayout();
}

// The length a beam tip gave takes precedence while the chord is in a beam. The stored length is
// left alone meanwhile and counts again once StoreBeam clears the other.
std::int32_t CStemChunk::GetStemLength() const
{
    if (GetDurationCode() <= 2)
        return 0;
    return m_beam && m_beamLength != kNoBeamLength ? m_beamLength : m_length;
}

// Changes the stored length; in a beam with a tip set, GetStemLength goes on answering the beam's
// length.
void CStemChunk::SetStemLengthWithUndo(COperationTransaction& transaction, std::int32_t length)
{
    if (transaction.RecordsUndo())
        transaction.Add(std::make_unique<COpStemHeight>(this, length));
    else
        SetStoredLength(length);
}

// In a beam only the first stem acts, and it turns the whole beam. A selection holding all the
// beam's stems therefore flips it once, not once per stem. With `force` the stored length changes
// sign even under a beam, for example from 1792 to -1792.
void CStemChunk::FlipWithUndo(COperationTransaction& transaction, bool force)
{
    if (force || !IsBeamed())
        SetStemLengthWithUndo(transaction, -m_length);
    else if (m_beam->GetFirstStem() == this)
        m_beam->FlipWithUndo(transaction);
}

// ---- marks ----

void CStemChunk::SetArticulationsWithUndo(COperationTransaction& transaction, const CStemArticulations& record)
{
    transaction.Add(std::make_unique<COpStemArticulationChg>(this, record));
}

void CStemChunk::ChangeArticulationWithUndo(COperationTransaction& transaction, int kind, bool above)
{
    transaction.Begin(kChangeArticulationStep);
    // Works on a copy, so the chord's own marks stay unchanged until the operation is added, and
    // the whole record goes into a single operation.
    CStemArticulations record = m_marks;
    auto& b = record.bytes;
    const std::int8_t v = above ? -1 : 1;
    switch (kind) {
    case 1: b[0] = v; break;
    case 2: b[4] = v; break;
    case 3: b[1] = v; break;
    case 4: b[2] = v; break;
    // Kinds 5 to 8 become the values 1 to 4 of one byte, so choosing one replaces another.
    case 5: case 6: case 7: case 8: b[7] = static_cast<std::int8_t>(kind - 4); break;
    case 9: b[8] = -1; break;
    case 10: b[8] = -2; break;
    case 11: b[9] = 2; break;
    case 12: b[9] = 1; break;
    // Bytes 3, 5 and 6 exclude one another: setting one clears the other two, along with bytes 13
    // and 14, which belong to the ornament replaced.
    case 13: b[3] = v; b[5] = b[6] = b[13] = b[14] = 0; break;
    case 14: b[5] = v; b[3] = b[6] = b[13] = b[14] = 0; break;
    case 15: b[6] = v; b[3] = b[5] = b[13] = b[14] = 0; break;
    default: break;
    }
    SetArticulationsWithUndo(transaction, record);
    transaction.End();
}

void CStemChunk::ToggleHalfBeamWithUndo(COperationTransaction& transaction)
{
    SetParamWithUndo(transaction, kParamHalfBeam, m_halfBeam == 0 ? 1 : 0);
}

bool CStemChunk::IsGrace() const
{
    return GetOwnerEvent() && GetOwnerEvent()->IsGrace();
}

// ---- accidentals ----

namespace {
// Sets the entry of the step (a step index under the note's clef) when the note carries an accidental.
void ApplyNoteAccidental(const CNoteChunk& note, std::int32_t stepIndex, TAlterations& alterations)
{
    int alteration = 0;
    // The parenthesis bit is masked off, so an accidental in parentheses alters the step like a
    // plain one. A note without an accidental returns early and leaves the step's earlier
    // alteration in force.
    switch (note.GetAccidental() & ~CNoteChunk::kParenthesis) {
    case CNoteChunk::kNatural: alteration = 0; break;
    case CNoteChunk::kFlat: alteration = -1; break;
    case CNoteChunk::kDoubleFlat: alteration = -2; break;
    case CNoteChunk::kSharp: alteration = 1; break;
    case CNoteChunk::kDoubleSharp: alteration = 2; break;
    default: return;
    }
    // Flooring keeps steps below zero in the right place of the octave: index 16 gives octave 2,
    // step 2, entry 16, while -3 gives octave -1, clamped to 0, step 4, entry 4. The clamp keeps
    // the entry within 0 to 76.
    const int octave = std::clamp(FloorDiv(stepIndex, 7), 0, 10);
    alterations[static_cast<std::size_t>(octave * 7 + FloorMod(stepIndex, 7))] = alteration;
}
}  // namespace

void CStemChunk::ApplyAccidentals(TAlterations& alterations, std::int32_t staffPart) const
{
    // Notes can stand on a neighbouring staff, where another clef may apply, so the clef is taken
    // for the requested part and notes of other parts are skipped.
    CVerticalEventChunk* event = GetOwnerEvent();
    const CClefChunk* clef = event ? (staffPart == kStaffPartOwn ? event->GetClef() : event->GetClefForPart(staffPart))
                                   : nullptr;
    if (!clef || clef->IsPercussion())
        return;
    for (const auto& note : m_notes) {
        if (note->GetStaffPart() == staffPart)
            ApplyNoteAccidental(*note, clef->GetStepIndex(note->GetStepCode()), alterations);
    }
}

void CStemChunk::ApplyOwnAccidentals(TAlterations& alterations)
{
    // Each note is fetched once, for its step and its accidental both.
    const CVerticalEventChunk* event = GetOwnerEvent();
    const CClefChunk* clef = event ? event->GetClef() : nullptr;
    if (!clef)
        return;
    // Under a percussion clef the step indices are still updated and only the accidentals are left
    // out, so the test sits inside the loop and not before it.
    const bool percussion = clef->IsPercussion();
    for (auto& note : m_notes) {
        if (note->GetStaffPart() != kStaffPartOwn)
            continue;
        const std::int32_t stepIndex = note->UpdateStepIndex(*clef);
        if (!percussion)
            ApplyNoteAccidental(*note, stepIndex, alterations);
    }
}

// ---- edits ----

void CStemChunk::SplitVoicesWithUndo(COperationTransaction& transaction)
{
    CVerticalEventChunk* event = GetOwnerEvent();
    const int count = GetNoteCount();
    // Checked before anything changes: the notes must divide evenly and the event needs a free
    // voice slot for the second chord.
    if (!event || count == 0 || count % 2 != 0 || event->GetFreeVoiceSlot() < 0)
        return;
    if (IsStemDown())
        FlipWithUndo(transaction, false);
    auto* lower = dynamic_cast<CStemChunk*>(
        CreateDurationChunkWithUndo(transaction, event, -1, kKindStem, GetDurationCode()));
    if (!lower)
        return;
    lower->SetDotsWithUndo(transaction, GetDots(), false);
    if (!lower->IsStemDown())
        lower->FlipWithUndo(transaction, false);
    // Index 0 is right on each pass, because moving the lowest note out makes the next one the
    // lowest. From 1, 3, 5, 7 the notes 1 and 3 go to the new chord with its stem down, and 5 and
    // 7 stay.
    for (int i = 0; i < count / 2; ++i) {
        CNoteChunk* note = GetNote(0);
        if (transaction.RecordsUndo())
            transaction.Add(std::make_unique<COpNoteHeadChgStem>(note, lower));
        else
            lower->InsertNote(RemoveNote(note));
    }
}

namespace {
// Whether a note before `note` in its tie chain (following the incoming ties) is selected: that note's shift moves
// this one with it (tied notes keep one position), so shifting it again would move the chain twice.
bool IsEarlierTiedNoteSelected(const CNoteChunk& note)
{
    const CNoteChunk* from = &note;
    // The walk ends at the start of the chain or on coming back to `note`; the step limit ends it
    // if the ties loop without passing through `note`.
    for (int steps = 0; steps < CTieChunkData::kMaxChainLength; ++steps) {
        from = from->GetTiedFromNote();
        if (!from || from == &note)
            return false;
        if (from->IsSelected())
            return true;
    }
    return false;
}
}  // namespace

void CStemChunk::ShiftWithUndo(COperationTransaction& transaction, std::int32_t steps, std::int32_t staves)
{
    // The pointers are copied first because changing a position may re-sort m_notes during the
    // walk.
    std::vector<CNoteChunk*> notes;
    for (auto& note : m_notes)
        notes.push_back(note.get());
    for (CNoteChunk* note : notes) {
        if (IsEarlierTiedNoteSelected(*note))
            continue;
        const std::int32_t part = note->GetStaffPart();
        // Parts count as -1 above, 0 own and 1 below, and the sum is cut to that range. A note on
        // the staff above moved by 1 comes to its own staff; one already below moved by 1 gives 2
        // and stays below.
        const std::int32_t staff = staves + (part == kStaffPartAbove ? -1 : part == kStaffPartBelow ? 1 : 0);
        const std::int32_t flag = staff > 0 ? kStaffPartBelow : staff < 0 ? kStaffPartAbove : kStaffPartOwn;
        note->SetPositionWithUndo(transaction, (note->GetStepCode() + steps) | flag);
    }
}

std::uint32_t CStemChunk::PasteCopy(CVerticalEventChunk* event, int slot, COperationTransaction& transaction,
                                    CPasteMap& map)
{
    if (!event)
        return 0;
    auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot));
    // A chord already in the slot is reused and keeps its duration code, while its length, dots
    // and marks are overwritten. Any other occupant is deleted first to free the slot.
    if (!stem) {
        if (CDurationChunk* occupant = event->GetVoiceChunk(slot))
            occupant->DeleteWithUndo(transaction);
        stem = dynamic_cast<CStemChunk*>(
            CreateDurationChunkWithUndo(transaction, event, slot, kKindStem, GetDurationCode()));
    }
    if (!stem)
        return 0;
    // Records the old id against the new one, so that objects pasted with the same map can find
    // the copy.
    map[GetId()] = stem->GetId();
    // The stored length is copied, not the one a beam gave, since the copy is not in that beam.
    stem->SetStemLengthWithUndo(transaction, GetDurationCode() <= 2 ? 0 : m_length);
    stem->SetParam1WithUndo(transaction, GetColumnOrder());
    stem->SetFermataWithUndo(transaction, GetFermata());
    stem->SetParamWithUndo(transaction, kParamSlowdown, GetFermataSlowdown());
    stem->SetDotsWithUndo(transaction, GetDots(), false);
    stem->SetArticulationsWithUndo(transaction, m_marks);
    for (int i = 0; i < GetNoteCount(); ++i)
        GetNote(i)->PasteCopy(stem, transaction, map, true);
    return stem->GetId();
}

bool CStemChunk::DeleteWithUndo(COperationTransaction& transaction, const CLayoutRect* rect)
{
    // A hit on the marks deletes just those on that side, with the fermata if it stands there, and
    // leaves the chord. If both flags are set, the marks above are taken.
    if (rect && (rect->flags & (kMarksAbove | kMarksBelow))) {
        const bool above = (rect->flags & kMarksAbove) != 0;
        transaction.Begin(kDeleteArticulationStep);
        if ((above && GetFermata() < 0) || (!above && GetFermata() > 0))
            SetFermataWithUndo(transaction, 0);
        CStemArticulations record = m_marks;
        if (above)
            record.ClearMarksAbove();
        else
            record.ClearMarksBelow();
        SetArticulationsWithUndo(transaction, record);
        transaction.End();
        return true;
    }
    transaction.Begin(kDeleteNoteStep);
    bool done = true;
    if (transaction.RecordsUndo()) {
        // The properties are reset by operations of their own, ahead of the one that removes the
        // stem, so their old values are recorded while the chord is still in place.
        CStemArticulations fresh;
        fresh.Init();
        SetArticulationsWithUndo(transaction, fresh);
        SetStemLengthWithUndo(transaction, m_length);
        SetDotsWithUndo(transaction, 0, false);
        SetParam1WithUndo(transaction, 0);
        SetFermataWithUndo(transaction, 0);
        SetParamWithUndo(transaction, kParamSlowdown, 50);
        HideWithUndo(transaction, false);
        while (!m_notes.empty()) {
            const std::size_t before = m_notes.size();
            m_notes.front()->DeleteWithUndo(transaction);
            if (m_notes.size() == before)
                break;  // a note that refuses stops the walk rather than looping
        }
        // The chord has to leave its beam and tremolo before it is removed; a beam left with fewer
        // than two stems is dissolved as well.
        LeaveSpanningWithUndo(transaction);
        done = transaction.Add(std::make_unique<COpStemDel>(this));
    } else {
        // Nothing after this call reads a member of the chord.
        DetachFromEvent(true);
    }
    transaction.End();
    return done;
}

std::int32_t CStemChunk::GetParam(int kind) const
{
    switch (kind) {
    case kParamHalfBeam:
        return m_halfBeam;
    case kParamStaccatoOption:
        // The bytes are signed but the options are answered unsigned, so a stored -56 reads as
        // 200.
        return static_cast<std::uint8_t>(m_marks.bytes[10]);
    case kParamTenutoOption:
        return static_cast<std::uint8_t>(m_marks.bytes[11]);
    case kParamAccentOption:
        return static_cast<std::uint8_t>(m_marks.bytes[12]);
    default:
        return CDurationChunk::GetParam(kind);
    }
}

void CStemChunk::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kParamHalfBeam:
        m_halfBeam = static_cast<std::uint8_t>(value);
        break;
    case kParamStaccatoOption:
    case kParamTenutoOption:
    case kParamAccentOption:
        // The index matches the bytes GetParam reads only while the staccato, tenuto and accent
        // kinds are 6, 7 and 8. This is a plain store: it records no undo and starts no layout.
        m_marks.bytes[static_cast<std::size_t>(kind + 4)] = static_cast<std::int8_t>(value);
        break;
    default:
        CDurationChunk::SetParam(kind, value);
        break;
    }
}

// ---- chunk slots ----

void CStemChunk::Select()
{
    // The notes follow the chord's selection, so checks on single notes, such as the tie check in
    // ShiftWithUndo, see it too.
    CDurationChunk::Select();
    for (auto& note : m_notes)
        note->Select();
}

void CStemChunk::Deselect()
{
    CDurationChunk::Deselect();
    for (auto& note : m_notes)
        note->Deselect();
}

void CStemChunk::SetCopySelected(bool copySelected)
{
    CDurationChunk::SetCopySelected(copySelected);
    for (auto& note : m_notes)
        note->SetCopySelected(copySelected);
}

void CStemChunk::Collect(CScoreObjectList& list)
{
    // The notes come before their chord in the list.
    for (auto& note : m_notes)
        list.push_back(note.get());
    list.push_back(this);
}

CScoreObject* CStemChunk::FindChildById(std::uint32_t id) const
{
    for (const auto& note : m_notes) {
        if (note->GetId() == id)
            return note.get();
    }
    return nullptr;
}

void CStemChunk::Read(CEnfReader& reader)
{
    CDurationChunk::Read(reader);
    const std::uint16_t version = reader.GetVersion();
    std::array<std::uint8_t, 15> raw{};
    for (int i = 0; i <= 8; ++i)
        raw[static_cast<std::size_t>(i)] = reader.ReadU8();
    if (version >= kSforzandoVersion)
        raw[9] = reader.ReadU8();
    // Byte 12 comes before 10 and 11 in the record, as in kRecordOrder; the two orders must change
    // together.
    raw[12] = reader.ReadU8();
    raw[10] = reader.ReadU8();
    raw[11] = reader.ReadU8();
    if (version >= kOrnamentAccidentalVersion) {
        raw[13] = reader.ReadU8();
        raw[14] = reader.ReadU8();
    }
    // All 15 bytes are replaced, including the options Init took from the settings. Bytes that an
    // older file lacks become 0.
    for (std::size_t i = 0; i < raw.size(); ++i)
        m_marks.bytes[i] = static_cast<std::int8_t>(raw[i]);
    m_length = static_cast<std::int32_t>(reader.ReadU32());
    if (version >= kHalfBeamVersion)
        m_halfBeam = reader.ReadU8();
    // Only ids are known at this point, so they wait as pending links until the objects themselves
    // are loaded.
    reader.ReadIntArrayEach([this](std::int32_t id) { AddPendingLink(kNoteRow, static_cast<std::uint32_t>(id)); });
    reader.ReadIntArrayEach([this](std::int32_t id) { AddPendingLink(kLinkRow, static_cast<std::uint32_t>(id)); });
}

void CStemChunk::Link(CScoreObject* object)
{
    const std::uint32_t tag = object->GetTag();
    if (tag == MakeTag("note") && IsLinkIdInRow(kNoteRow, object->GetId())) {
        if (CNoteChunk* note = object->AsNote()) {
            if (!m_pendingNotes) {
                m_pendingNotes = std::make_unique<CPendingNotes>();
                m_pendingNotes->notes.reserve(GetPendingLinks()[kNoteRow].size());  // the chord's room at once
            }
            // Kept as a plain pointer: the loaded index still owns the note until
            // AdoptLoadedChildren takes it.
            m_pendingNotes->notes.push_back(note);
        }
    } else if (tag == MakeTag("bea-") || tag == MakeTag("tre-")) {
        // The beam's and the tremolo's own links name their stems and set both sides, so that a stem never
        // points at a data object that does not list it.
    } else {
        CDurationChunk::Link(object);
    }
}

bool CStemChunk::AdoptLoadedChildren(CLoadedIndex& loaded)
{
    bool whole = true;
    // Moving the list out frees it at the end of the block and leaves nothing to adopt in a second
    // call.
    if (const std::unique_ptr<CPendingNotes> pending = std::move(m_pendingNotes)) {
        m_notes.reserve(m_notes.size() + pending->notes.size());  // the chord's room at once, not note by note
        for (CNoteChunk* note : pending->notes) {
            std::unique_ptr<CNoteChunk> owned = loaded.Take(note);
            if (!owned) {
                whole = false;  // named by another stem as well
                continue;
            }
            owned->StoreStem(this);
            m_notes.push_back(std::move(owned));
        }
    }
    // The notes were appended in file order, so a single sort at the end sets the order, the
    // bounds and the heads.
    ResortNotes();
    // False reports that a listed note could not be taken; the notes that were taken stay in the
    // chord.
    return whole;
}

// The fields must keep the order in which Read takes them. The optional bytes and the half-beam
// direction are written without a version test, and the length is the stored one, not the beam's.
void CStemChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CDurationChunk::WriteBody(writer, mode);
    for (int i : kRecordOrder)
        writer.WriteU8(static_cast<std::uint8_t>(m_marks.bytes[static_cast<std::size_t>(i)]));
    writer.WriteU32(static_cast<std::uint32_t>(m_length));
    writer.WriteU8(m_halfBeam);
    writer.WriteU16(static_cast<std::uint16_t>(m_notes.size()));
    for (const auto& note : m_notes)
        writer.WriteU32(note->GetId());
    // The count has to equal the number of ids that follow, because the reader takes that many: a
    // chord with a beam and no tremolo writes 1 and then the beam's id.
    writer.WriteU16(static_cast<std::uint16_t>((m_beam ? 1 : 0) + (m_tremolo ? 1 : 0)));
    if (m_beam)
        writer.WriteU32(m_beam->GetId());
    if (m_tremolo)
        writer.WriteU32(m_tremolo->GetId());
}

void CStemChunk::SaveChildren(CEnfWriter& writer, int mode) const
{
    // WriteBody stores only the ids of the notes; their contents go out here as records of their
    // own.
    for (const auto& note : m_notes)
        note->SaveRecord(writer, mode);
}
