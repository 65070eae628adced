/*
 * Maps a clef type to glyph, draw step, reference step and bottom pitch through one ten-row table,
 * and keeps the lists of measures and events the clef governs. AddMeasure and AddEvent fill those
 * lists; UnhookAll empties them and tells those listed, both before the clef moves to another
 * measure and when it is destroyed. Undoable edits are operations added to a transaction, whereas
 * Read writes the type directly. BuildLayout and Draw pick the large or small glyph by the same
 * line-start flag.
 */
#include "notation/ClefChunk.h"

#include <algorithm>
#include <iterator>
#include <array>

#include "notation/StepMath.h"
#include "notation/VeBaseChunk.h"
#include "render/ScorePainter.h"
#include "score/LoadTeardown.h"
#include "score/Measure.h"
#include "score/System.h"
#include "notation/PaletteAnswers.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SignatureOperations.h"

namespace {
constexpr std::int32_t kDeleteClefStep = 44071;
constexpr std::int32_t kFirstClefTool = 16447;
constexpr std::int32_t kLastClefTool = 16455;
constexpr std::int32_t kPercussionClefTool = 16553;

// Per type 1..10: glyph kind, the step it is drawn at, the reference step and the pitch of the bottom line.
struct TClefRow {
    int glyph;
    std::int32_t drawStep;
    std::int32_t reference;
    int bottomPitch;
};
// Two steps make one line distance, and 32768 is the bottom line. Outside the percussion row,
// reference and bottomPitch must agree: for the bass clef GetStepIndex(32768) is 32768 - 32778 +
// 35 = 25, degree 4 (G) of octave 3, and 3 × 12 + 7 = 43.
constexpr std::array<TClefRow, 10> kClefs = {{
    {1, 32770, 32766, 64},   // treble
    {2, 32774, 32778, 43},   // bass
    {4, 32770, 32770, 57},   // mezzo-soprano
    {4, 32772, 32772, 53},   // alto
    {4, 32774, 32774, 50},   // tenor
    {6, 32770, 32759, 76},   // treble, octave up
    {7, 32770, 32773, 52},   // treble, octave down
    {8, 32774, 32771, 55},   // bass, octave up
    {9, 32774, 32785, 31},   // bass, octave down
    {10, 32772, 32766, -1},  // percussion: notes follow the percussion map, the reference is the treble's
}};

const TClefRow& Row(std::uint8_t type)
{
    // Read stores the type byte unchecked, so the index is held to 0..9 here: type 0 or 11 lands
    // on the treble row.
    return kClefs[(type >= 1 && type <= 10 ? type : 1) - 1];
}

int ColumnOf(const CMeasure* measure)
{
    // A measure without a system counts as column -1 and sorts before column 0.
    return measure->GetSystem() ? measure->GetSystem()->GetIndex() : -1;
}

// Adds a measure to a list kept in column order. A clef in force over a staff gains its measures from left to
// right, so the common case appends in constant time; any other place finds the order again. (A check of the
// whole list after each added measure made a staff's chain quadratic in its measures.)
void AddInColumnOrder(std::vector<CMeasure*>& measures, CMeasure* measure)
{
    // In a sorted list a measure to the right of the last one cannot be listed yet, so the
    // duplicate search is skipped. Equal columns fail this strict test, so adding the last measure
    // again reaches the search and is dropped.
    if (measures.empty() || ColumnOf(measures.back()) < ColumnOf(measure)) {
        measures.push_back(measure);
        return;
    }
    if (std::find(measures.begin(), measures.end(), measure) != measures.end())
        return;
    measures.push_back(measure);
    const auto byColumn = [](const CMeasure* a, const CMeasure* b) { return ColumnOf(a) < ColumnOf(b); };
    // Adding column 7 to 2, 5, 9 gives 2, 5, 9, 7, which is sorted into 2, 5, 7, 9.
    if (!std::is_sorted(measures.begin(), measures.end(), byColumn))
        std::stable_sort(measures.begin(), measures.end(), byColumn);
}
}  // namespace

CClefChunk::CClefChunk(std::uint32_t id, std::uint8_t type) : CMeasureChunk(MakeTag("clef"), id), m_type(type) {}

CClefChunk::~CClefChunk()
{
    if (CLoadTeardown::Active())
        return;  // a refused load frees its linked objects in any order
    UnhookAll();
}

void CClefChunk::UnhookAll()
{
    // The lists are emptied before anyone is told, so a ForgetClef that calls back into
    // RemoveMeasure or RemoveEvent cannot disturb the loops below. A measure on both lists is told
    // twice.
    const std::vector<CMeasure*> starts = std::move(m_starts);
    const std::vector<CMeasure*> ends = std::move(m_ends);
    const std::vector<CVeBaseChunk*> events = std::move(m_events);
    m_starts.clear();
    m_ends.clear();
    m_events.clear();
    for (CMeasure* measure : starts)
        measure->ForgetClef(this);
    for (CMeasure* measure : ends)
        measure->ForgetClef(this);
    for (CVeBaseChunk* event : events)
        event->ForgetClef(this);
}

std::uint8_t CClefChunk::GetEffectiveType() const
{
    return m_type >= 1 && m_type <= 10 ? m_type : static_cast<std::uint8_t>(kTreble);
}

std::int32_t CClefChunk::ReferenceStep(std::uint8_t type)
{
    return Row(type).reference;
}

int CClefChunk::BottomLinePitch(std::uint8_t type)
{
    return Row(type).bottomPitch;
}

std::int32_t CClefChunk::GetStepIndex(std::int32_t step) const
{
    return step - ReferenceStep(m_type) + 35;
}

std::int32_t CClefChunk::GetStepCode(std::int32_t degree, std::int32_t octave) const
{
    // Wrapping the degree does not lower the octave: under a treble clef, degree -1 in octave 5
    // gives 32766 + 0 + 6 = 32772, the B of that same octave. A caller going below C has to lower
    // the octave itself.
    return ReferenceStep(m_type) + (octave - 5) * 7 + FloorMod(degree, 7);
}

int CClefChunk::GetGlyphKind() const
{
    return Row(m_type).glyph;
}

std::int32_t CClefChunk::GetDrawStep() const
{
    return Row(m_type).drawStep;
}

std::int32_t CClefChunk::GlyphWidth(std::int32_t spacing, bool small)
{
    // The product comes before the division to lose less: a spacing of 10 gives 17 for the small
    // form, where dividing first would give 14.
    return small ? spacing * 7 / 4 : spacing * 7 / 2;
}

void CClefChunk::AddMeasure(CMeasure* measure, int role)
{
    if (!measure)
        return;
    // A role other than kStart is taken as the end role, as in RemoveMeasure and GetMeasures.
    AddInColumnOrder(role == kStart ? m_starts : m_ends, measure);
}

void CClefChunk::RemoveMeasure(CMeasure* measure, int role)
{
    // Taking one out keeps the order of the rest; searched from the end, where a part freed from its last column
    // finds it at once.
    std::vector<CMeasure*>& list = role == kStart ? m_starts : m_ends;
    // The base() of a reverse iterator lies one past its element, hence the std::next before
    // erasing. One erase is enough, since a measure is listed once per role.
    const auto at = std::find(list.rbegin(), list.rend(), measure);
    if (at != list.rend())
        list.erase(std::next(at).base());
}

void CClefChunk::AddEvent(CVeBaseChunk* event)
{
    if (event && std::find(m_events.begin(), m_events.end(), event) == m_events.end())
        m_events.push_back(event);
}

void CClefChunk::RemoveEvent(const CVeBaseChunk* event)
{
    std::erase(m_events, event);
}

CClefChunk* CClefChunk::InsertWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position,
                                       std::uint32_t id)
{
    if (!measure)
        return nullptr;
    // The lookup below depends on Add having already carried the operation out; the answer is null
    // when the measure then has no clef with this id.
    transaction.Add(std::make_unique<COpClefIns>(measure, position, id));
    return dynamic_cast<CClefChunk*>(measure->FindChunkById(id));
}

void CClefChunk::ChangeTypeWithUndo(COperationTransaction& transaction, std::uint8_t type)
{
    transaction.Add(std::make_unique<COpClefChg>(this, type));
}

bool CClefChunk::CopySelectionState()
{
    SetCopySelected(true);
    return IsSelected();
}

void CClefChunk::Read(CEnfReader& reader)
{
    CMeasureChunk::Read(reader);
    // The type byte and then the hidden flag follow the base part, in the order WriteBody puts
    // them.
    m_type = reader.ReadU8();
    SetHidden(reader.ReadBool());
}

void CClefChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureChunk::WriteBody(writer, mode);
    writer.WriteU8(m_type);
    writer.WriteBool(IsHidden());
}

bool CClefChunk::AttachToMeasure(CMeasure* measure)
{
    if (measure == GetMeasure())
        return false;
    // The old links go before the base class changes the measure. Attaching to the present measure
    // has already returned, so its links stay.
    UnhookAll();
    return CMeasureChunk::AttachToMeasure(measure);
}

void CClefChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t s = context.staffSpacing;
    std::int32_t x = context.x;
    std::int32_t width = GlyphWidth(s, false);
    if (!(context.flags & CLayoutContext::kLineStart)) {
        // The clef at position 0 gets no rectangle when the flag says that the start clef is drawn
        // already. Other clefs off the line start take the small form: with a spacing of 8, 14
        // wide instead of 28.
        if ((context.flags & CLayoutContext::kStartClefDrawn) && GetPosition() == 0)
            return;
        x = static_cast<std::int32_t>(GetX()) + context.x;
        width = GlyphWidth(s, true);
    }
    context.AddRect(this, x, 0x8800900, x + width, 0x87FFF00, x);
}

void CClefChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    if (rect.flags & CLayoutContext::kLineStart)
        return;  // a clef at the start of a line is not dragged
    const std::int32_t index = pool.Allocate();
    pool[index].Bind(rect.refX, 0x800400, kHandlePosition, this, 0);
    list.push_back(index);
}

void CClefChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    painter.PushColour(flags, -1, 0);
    painter.DrawClef(GetGlyphKind(), rect.x1, GetDrawStep(), !(rect.flags & CLayoutContext::kLineStart));
    painter.PopAll(1);
}

bool CClefChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteClefStep);
    if (transaction.RecordsUndo()) {
        // Type and visibility are reset as recorded operations while the clef still exists, so
        // COpClefDel has to come after them.
        ChangeTypeWithUndo(transaction, kTreble);
        HideWithUndo(transaction, false);
    }
    transaction.Add(std::make_unique<COpClefDel>(this));
    transaction.End();
    return true;
}

bool CClefChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    const bool clefTool = toolId >= kFirstClefTool && toolId <= kLastClefTool;
    return AcceptsSymbolTool(modeFlags, toolId, extra, clefTool, false);
}

std::int32_t CClefChunk::GetToolId() const
{
    const std::uint8_t type = GetEffectiveType();
    // Types 1..9 have consecutive tools, so alto (4) gives 16450. Percussion would give 16456,
    // past the last of that run, and has its own number.
    return type == kPercussion ? kPercussionClefTool : kFirstClefTool + type - 1;
}

void CClefChunk::MoveWithUndo(COperationTransaction& transaction, std::int32_t position)
{
    // A change at position 480 dragged to -20 stops at 1, while a clef already at 0 passes its
    // target on unchanged.
    if (GetPosition() != 0 && position < 1)
        position = 1;
    CMeasureChunk::MoveWithUndo(transaction, position);
}

std::uint32_t CClefChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                    const CPasteOptions& options)
{
    const std::uint8_t* bytes = options.bytes;
    if (bytes && !bytes[4] && !(bytes[3] && bytes[1]))
        return 0;
    // The sum is formed in 64 bits so that a large offset cannot overflow it.
    std::int64_t position = static_cast<std::int64_t>(GetPosition()) + options.offset;
    // Each full width moves the target one measure on: kMeasureWidth + 10 becomes 10 in the next
    // measure, while exactly kMeasureWidth stays at the end of this one. Running out of measures
    // ends the paste with 0.
    while (measure && position > kMeasureWidth) {
        measure = measure->GetNextMeasure();
        position -= kMeasureWidth;
    }
    if (!measure)
        return 0;
    const std::uint32_t id = transaction.NewObjectId();
    CClefChunk* clef = InsertWithUndo(transaction, measure, static_cast<std::int32_t>(position), id);
    if (!clef)
        return 0;
    map[GetId()] = id;
    // COpClefIns takes no type, so the copied type follows as a second operation.
    clef->ChangeTypeWithUndo(transaction, m_type);
    return id;
}
