// The recognition builder's creation of score objects from the items the symbol stages located: each operation
// finds the measure under the item through a cursor, turns pixels into score units and measure places, and makes
// one notation object through the model's own creation routines (the builder's transaction records no undo, so
// they change the page score at once). An operation that finds no measure makes nothing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/TypeTags.h"
#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/DurationChunkFactory.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/OssiaChunkData.h"
#include "notation/RestChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TieChunkData.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "recogbuild/RecogBuilder.h"
#include "recognition/StaveTable.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/LongChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {

// Places along a measure run from 0 at the end of its start signs to this value at the right edge
// of its column, whatever the column's width, so a place found here stays proportional when the
// column is later made wider or narrower.
constexpr std::int32_t kFullPlace = 32768;
// The three staff words sit above the staff steps (values around 32768), so one integer carries
// both the step and the staff it counts on. Own staff with the middle line is 32772 + 524288 =
// 557060.
constexpr std::int32_t kOwnStaff = 0x80000;
constexpr std::int32_t kStaffAbove = 0x200000;
constexpr std::int32_t kStaffBelow = 0x10000;
// Marks a vertical word that holds 256ths of a staff step instead of whole steps. ScaleY answers
// about 0x800000 on the bottom line, well below this bit, so the two can be joined with an OR.
constexpr std::int32_t kFinePlace = 0x8000000;
constexpr std::int32_t kPlaceBase = 32640;
// The bottom line is step 32768 and each line or space is one step, so the middle line is four
// steps higher.
constexpr std::int32_t kMiddleLine = 32772;
constexpr std::int32_t kClefInside = 0x80;
// The fine-place mark joined with 0x7FFA00, which is 32762 x 256: six staff steps below the bottom
// line.
constexpr std::int32_t kTupletBelowWord = 0x87FFA00;

bool IsAccidentalCode(int code)
{
    return code == CNoteChunk::kNatural || code == CNoteChunk::kFlat || code == CNoteChunk::kDoubleFlat ||
           code == CNoteChunk::kSharp || code == CNoteChunk::kDoubleSharp;
}

// The x extent of an event's notes and rests as recognition read them (pixels); false when none has a rectangle.
bool EventExtent(const CVerticalEventChunk& event, int& lowest, int& highest)
{
    // The limits start crossed over, lowest above highest, and stay so when no rectangle is taken;
    // the return value is just that test.
    lowest = std::numeric_limits<int>::max();
    highest = std::numeric_limits<int>::min();
    const auto take = [&](const CChunkRef& ref) {
        if (ref.IsEmpty())
            return;
        lowest = std::min<int>(lowest, ref.left);
        highest = std::max<int>(highest, ref.right);
    };
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        CDurationChunk* chunk = event.GetVoiceChunk(slot);
        if (!chunk)
            continue;
        // A rest carries its rectangle itself (see CreateRest) while a chord's rectangles are on
        // its notes (see CreateNote), so both the voice chunk and the notes of a stem are asked.
        take(chunk->GetSourceRect());
        if (auto* stem = dynamic_cast<CStemChunk*>(chunk))
            for (int n = 0; n < stem->GetNoteCount(); ++n)
                take(stem->GetNote(n)->GetSourceRect());
    }
    return lowest <= highest;
}

}  // namespace

// A measure without recorded start signs answers 0, so its places are counted over the full column
// width.
std::int32_t CRecogBuilder::GetLeadingSpace(const CMeasure* measure) const
{
    const auto found = m_leads.find(measure);
    return found == m_leads.end() ? 0 : found->second;
}

// The end only grows: clef, key and time signature may be reported in any order and the one
// reaching furthest right decides. MeasurePlace reads the value at the moment of the call, so the
// start signs of a measure have to be created before its notes and rests; a later raise does not
// move places already handed out.
void CRecogBuilder::RaiseLeadingSpace(const CMeasure* measure, std::int32_t end)
{
    std::int32_t& lead = m_leads[measure];
    lead = std::max(lead, end);
}

// With start signs ending at 1000 and a column 5000 wide, offset 3000 gives 2000 x 32768 / 4000 =
// 16384, the middle. The result is not limited: an offset inside the start signs gives a negative
// place and one past the column's end more than 32768, so callers clamp where they need the range.
std::int32_t CRecogBuilder::MeasurePlace(const CMeasure& measure, std::int32_t offset) const
{
    const std::int32_t s = GetLeadingSpace(&measure);
    const std::int32_t w = measure.GetSystem() ? measure.GetSystem()->GetWidth() : 0;
    if (w <= s)
        return 0;
    // The product is taken in double because in 32 bits it would overflow from a distance of 65536
    // units, a little over seven inches.
    return static_cast<std::int32_t>(static_cast<double>(offset - s) * kFullPlace / static_cast<double>(w - s));
}

std::int32_t CRecogBuilder::ScaleY(int k, int y) const
{
    const TStaveEntry* entry = GetCurrentStaff(k);
    return entry ? ScaleRectY(entry->rect, y) : 0;
}

// The rectangle stays in page pixels and carries the page index as its tag. FindNoteNear,
// EventExtent and GetEventNotesRect work on these rectangles, not on the score positions.
CChunkRef CRecogBuilder::SourceRect(const TShortRect& rect) const
{
    CChunkRef ref;
    ref.CopyWithTag(static_cast<std::int16_t>(m_pageIndex), rect.left, rect.top, rect.right, rect.bottom);
    return ref;
}

// The answer is 0 whether or not a clef was made, so a caller cannot learn the outcome from it.
int CRecogBuilder::CreateClef(int k, const TShortRect& rect, int code)
{
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, ToUnits(rect.left), o);
    const int type = code & ~kClefInside;
    if (!measure || type < CClefChunk::kTreble || type > CClefChunk::kPercussion)
        return 0;
    // The place is taken before this clef's own width is added to the leading space; afterwards
    // the same offset would give a smaller place.
    const std::int32_t p = MeasurePlace(*measure, o);
    // On a staff that is not a main staff, such as an ossia, a clef past the middle of the measure
    // counts as standing inside it even without the bit in the code.
    if (measure->GetStaff() && !measure->GetStaff()->IsMainStaff() && p > kFullPlace / 2)
        code |= kClefInside;
    std::int32_t place = 0;
    // An inside clef takes its place from its left edge and leaves the leading space alone. An
    // opening clef stays at place 0 and pushes the start-signs end to its right edge.
    if (code & kClefInside)
        place = std::clamp(p, 0, kFullPlace);
    else
        RaiseLeadingSpace(measure, o + ToUnits(rect.right) - ToUnits(rect.left));
    COperationTransaction& transaction = *m_transaction;
    // Place 0 holds one clef: a start clef already there changes its type instead of getting a
    // second one beside it. This also applies to an inside clef whose place was clamped to 0.
    CClefChunk* clef = place == 0 ? measure->FindClefAtStart() : nullptr;
    if (!clef)
        clef = CClefChunk::InsertWithUndo(transaction, measure, place, transaction.NewObjectId());
    if (clef)
        clef->ChangeTypeWithUndo(transaction, static_cast<std::uint8_t>(type));
    return 0;
}

CKeySignatureChunk* CRecogBuilder::CreateKeySignature(int k, const TShortRect& rect, int kind, int count)
{
    const std::int32_t middle = (ToUnits(rect.left) + ToUnits(rect.right)) / 2;
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, middle, o);
    if (!measure || count < 0 || count > 7)
        return nullptr;
    COperationTransaction& transaction = *m_transaction;
    // A signature that already starts in this measure is changed in place, so reading the same
    // measure twice leaves one signature, with the last values.
    CKeySignatureChunk* key = measure->KeySignatureStartsHere()
                                  ? measure->GetKeySignature()
                                  : CKeySignatureChunk::InsertWithUndo(transaction, transaction.NewObjectId(), measure);
    if (!key)
        return nullptr;
    key->ChangeWithUndo(transaction, static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(kind), 0);
    // The offset belongs to the middle of the rectangle, so half the width is added to reach its
    // right edge. With edges at 1000 and 2000 units and an offset of 700 for the middle at 1500,
    // the start signs end at 1200.
    RaiseLeadingSpace(measure, o + ToUnits(rect.right) - middle);
    return key;
}

CTimeSignatureChunk* CRecogBuilder::CreateTimeSignature(int k, const TShortRect& rect, int a, int b)
{
    const CStaveGroup* group = GetCurrentSystem(k);
    if (!group || group->GetCount() == 0)
        return nullptr;
    const TShortRect& line = group->GetRect();
    // Pixels from the line's left edge to the signature's right edge; GetSystemAt counts from the
    // page system's left edge, not the page's.
    const int d = rect.right - line.left;
    std::int32_t o = 0;
    CSystem* column = GetSystemAt(k, ToUnits(d), o);
    if (!column)
        return nullptr;
    // A signature in the second half of a column right of the line's middle would open the next column.
    if (o > column->GetWidth() / 2 && d > (line.right - line.left) / 2)
        return nullptr;
    // A quarter of the first stave's height must remain to the right of the signature. With a
    // stave 40 pixels high and a line ending at 1000, a right edge of 990 passes and 991 is
    // refused.
    const TShortRect& first = group->GetEntry(0)->rect;
    if (line.right < rect.right + (first.bottom - first.top) / 4)
        return nullptr;
    // A single printed number moves into the numerator with denominator 0: a = 3, b = 4 gives 3
    // and 4, while a = 0, b = 2 gives 2 and 0.
    const std::int32_t numerator = a != 0 ? a : b;
    const std::int32_t denominator = a != 0 ? b : 0;
    if (!CTimeSignatureChunk::AreValid(numerator, denominator))
        return nullptr;
    COperationTransaction& transaction = *m_transaction;
    CTimeSignatureChunk* signature = column->GetTimeSignature();
    // The column can report a signature that began in an earlier column. Changing that one would
    // alter the music before this column, so a new one is inserted unless it starts right here.
    if (!signature || !signature->StartsIn(column))
        signature = CTimeSignatureChunk::InsertWithUndo(transaction, column, transaction.NewObjectId());
    if (!signature)
        return nullptr;
    signature->ChangeWithUndo(transaction, numerator, denominator, true);
    // The signature belongs to the column, so the measures of all its staves give up the same
    // room, not just the measure of cursor k's staff.
    for (int s = 0; s < column->GetSlotCount(); ++s)
        if (const CMeasure* measure = column->GetMeasure(s))
            RaiseLeadingSpace(measure, o);
    return signature;
}

CStemChunk* CRecogBuilder::CreateChordEvent(int k, int x, int code, int dots, bool flag, CBeamChunkData* beam)
{
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, ToUnits(x), o);
    if (!measure || !CDurationChunk::IsValidCode(code))
        return nullptr;
    // Offset 500 is placed from 499 with the flag and from 501 without it. An event left of the
    // start-signs end would get a negative place and is put at 0.
    const std::int32_t place = std::max(MeasurePlace(*measure, o + (flag ? 0 : 2) - 1), 0);
    COperationTransaction& transaction = *m_transaction;
    CVerticalEventChunk* event = CreateVerticalEventWithUndo(transaction, measure, place);
    auto* stem = dynamic_cast<CStemChunk*>(CreateDurationChunkWithUndo(transaction, event, -1, kKindStem, code));
    if (!stem)
        return nullptr;
    stem->SetDots(std::clamp(dots, 0, CDurationChunk::kMaxDots));
    // Set only once the stem exists. After a null answer the previous stem is still current, and
    // notes created then would join that one, so a caller must look at the answer before calling
    // CreateNote.
    m_currentStem = stem;
    if (beam)
        beam->AddStem(stem);
    return stem;
}

CNoteChunk* CRecogBuilder::CreateNote(int a, int head, int b, const TShortRect& rect)
{
    if (!m_currentStem)
        return nullptr;
    // Only the sign of b matters; its size is not used.
    const std::int32_t staff = b < 0 ? kStaffAbove : b == 0 ? kOwnStaff : kStaffBelow;
    CNoteChunk* note = m_currentStem->AddNote(m_transaction->NewObjectId(), (a + kPlaceBase) + staff);
    if (!note)
        return nullptr;
    note->SetAccidental(static_cast<std::uint8_t>(IsAccidentalCode(head) ? head : 0));
    // Without this rectangle the note cannot be found again by the tie search or counted in the
    // extent of its event.
    note->SetSourceRect(SourceRect(rect));
    return note;
}

void CRecogBuilder::SetStemLength(int k, CStemChunk* stem, bool up, const TShortRect& rect)
{
    if (!stem || !GetCurrentStaff(k))
        return;
    // The height is measured in fine places, 256 a staff step: a rectangle as high as the stave
    // spans eight steps, which is 2048. ScaleY answers 0 without a stave entry, hence the check
    // before it.
    const std::int32_t length = std::abs(ScaleY(k, rect.top) - ScaleY(k, rect.bottom));
    // The sign carries the direction, positive for up and negative for down. The note layout is
    // computed again after it so that it follows the new stem.
    stem->SetStoredLength(up ? length : -length);
    stem->ComputeNoteLayout();
}

CRestChunk* CRecogBuilder::CreateRest(int k, int x, int code, int dots, const TShortRect& rect)
{
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, ToUnits(x), o);
    if (!measure || !CDurationChunk::IsValidCode(code))
        return nullptr;
    // Whole and half rests hang from or sit on a line: their bottom tells the place; the others their middle.
    const int h = code < 4 ? rect.bottom : (rect.top + rect.bottom) / 2;
    // Fine places become whole steps, rounded up from a fraction of 137/256 on, since 137 + 119 =
    // 256.
    std::int32_t l = (ScaleY(k, h) + 119) >> 8;
    // A rest read within one step of the middle line is put on it: 32771 and 32773 both become
    // 32772.
    if (l >= kMiddleLine - 1 && l <= kMiddleLine + 1)
        l = kMiddleLine;
    std::int32_t vertical = l;
    if (code >= 4) {
        // Steps 32770 to 32774 stay as they are after the snap above, and the rests outside move
        // one step further from the middle: 32769 becomes 32768, and 32775 becomes 32776.
        const std::int32_t m = l < 32770 ? l - 1 : l;
        vertical = m > 32774 ? m + 1 : m;
    }
    COperationTransaction& transaction = *m_transaction;
    CVerticalEventChunk* event =
        CreateVerticalEventWithUndo(transaction, measure, std::max(MeasurePlace(*measure, o), 0));
    auto* rest = dynamic_cast<CRestChunk*>(CreateDurationChunkWithUndo(transaction, event, -1, kKindRest, code));
    if (!rest)
        return nullptr;
    rest->SetDots(std::clamp(dots, 0, CDurationChunk::kMaxDots));
    // The step lies below bit 0x80000, so the OR adds the staff word without changing the step.
    rest->SetVerticalPosition(vertical | kOwnStaff);
    rest->SetSourceRect(SourceRect(rect));
    return rest;
}

void CRecogBuilder::SetRestFermata(int, CRestChunk* rest, int fermata)
{
    if (rest)
        rest->SetFermata(static_cast<std::int8_t>(fermata));
}

void CRecogBuilder::SetStemMarks(int, CStemChunk* stem, const TRecogStemMarks& marks)
{
    if (!stem)
        return;
    // The record's bytes: 0 staccato, 1 accent, 2 strong accent, 4 tenuto, 7 tremolo strokes, 8 bowing.
    CStemArticulations record;
    // The record starts from its initial values and replaces the stem's whole articulation record,
    // so a second call drops the marks of the first instead of adding to them. Bytes not assigned
    // below keep what Init gave them.
    record.Init();
    record.bytes[0] = marks.staccato;
    record.bytes[1] = marks.accent;
    record.bytes[2] = marks.strongAccent;
    record.bytes[4] = marks.tenuto;
    record.bytes[7] = marks.tremolo;
    record.bytes[8] = static_cast<std::int8_t>(marks.bowing);
    stem->SetArticulations(record);
}

void CRecogBuilder::SetStemFermata(int, CStemChunk* stem, int fermata)
{
    if (stem)
        stem->SetFermata(static_cast<std::int8_t>(fermata));
}

void CRecogBuilder::SetStemHookSide(int, CStemChunk* stem, int side)
{
    if (stem)
        stem->SetParam(CStemChunk::kParamHalfBeam, side);
}

CJumpChunk* CRecogBuilder::CreateJump(int k, const TShortRect& rect, int kind)
{
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, (ToUnits(rect.left) + ToUnits(rect.right)) / 2, o);
    CSystem* column = measure ? measure->GetSystem() : nullptr;
    if (!column || kind < 1 || kind > CJumpChunk::kLastKind)
        return nullptr;
    // In a column 4000 wide an offset of 1999 picks the begin barline and 2000 the end barline.
    CBarlineChunk* barline = o < column->GetWidth() / 2 ? column->GetBeginBarline() : column->GetEndBarline();
    if (!barline || barline->HasJumpKind(kind))
        return nullptr;
    // Together with the removal below, this makes the result independent of the reading order:
    // where both a coda and a "to coda" are read on one barline, the "to coda" remains.
    if (kind == CJumpChunk::kCoda && barline->HasJumpKind(CJumpChunk::kToCoda))
        return nullptr;
    const std::uint32_t id = m_transaction->NewObjectId();
    // A "to coda" found where a coda sign was read takes its place.
    if (kind == CJumpChunk::kToCoda)
        if (CJumpChunk* coda = barline->FindJumpOfKind(CJumpChunk::kCoda))
            barline->RemoveJump(coda);
    return barline->AddJump(std::make_unique<CJumpChunk>(id, kind));
}

// Both points must lie in a measure, otherwise the span is not usable. The places come straight
// from MeasurePlace and can lie outside 0 to 32768.
bool CRecogBuilder::MeasuresAt(int k, std::int32_t a1, std::int32_t a2, TMeasureSpan& span) const
{
    std::int32_t o1 = 0;
    std::int32_t o2 = 0;
    span.first = GetMeasureAt(k, a1, o1);
    span.last = GetMeasureAt(k, a2, o2);
    if (!span.first || !span.last)
        return false;
    span.firstPlace = MeasurePlace(*span.first, o1);
    span.lastPlace = MeasurePlace(*span.last, o2);
    return true;
}

CTupletChunkData* CRecogBuilder::CreateTuplet(int k, const TShortRect& rect, int number)
{
    TMeasureSpan span;
    if (!m_insertMode || !MeasuresAt(k, ToUnits(rect.left), ToUnits(rect.right), span))
        return nullptr;
    std::int32_t p1 = span.firstPlace;
    std::int32_t p2 = span.lastPlace;
    CMeasure* measure = span.first;
    if (span.first != span.last) {
        // Across a barline the bracket stays in the measure that holds the larger share of it.
        if (p2 < kFullPlace - p1) {
            p2 = kFullPlace - 1;
        } else {
            measure = span.last;
            p1 = 1;
        }
    }
    // The ends are drawn to one place outside the events found, so those events lie strictly
    // between them. Where no event is found, the end keeps the place read from the page.
    if (const CMeasureChunk* after = measure->FindNearestVerticalEvent(p1, 1))
        p1 = after->GetPosition() - 1;
    if (const CMeasureChunk* before = measure->FindNearestVerticalEvent(p2, -1))
        p2 = before->GetPosition() + 1;
    CTupletChunkData* tuplet = CreateTupletWithUndo(*m_transaction, measure, p1, measure, p2);
    if (!tuplet)
        return nullptr;
    // Two is printed as 2 in the time of 3; any other number is made a triplet, 3 in the time of
    // 2.
    if (number == 2)
        tuplet->SetRatio(2, 3, FormatTupletText(2, 3));
    else
        tuplet->SetRatio(3, 2, FormatTupletText(3, 2));
    // A rectangle with top and bottom exchanged is the caller's sign for a bracket below the
    // staff. The tuplet otherwise uses only its left and right edges, so the exchange affects
    // nothing else.
    if (rect.top > rect.bottom) {
        tuplet->SetEndpoint(0, kTupletBelowWord);
        tuplet->SetEndpoint(1, kTupletBelowWord);
    }
    return tuplet;
}

CNoteChunk* CRecogBuilder::FindNoteNear(const CMeasure* measure, int k, TRecogPoint point) const
{
    const TStaveEntry* entry = GetCurrentStaff(k);
    if (!measure || !entry)
        return nullptr;
    // At least one pixel, so that a very low stave entry still leaves some reach around a head.
    const int space = std::max((entry->rect.bottom - entry->rect.top) / 4, 1);
    CNoteChunk* best = nullptr;
    int bestDistance = std::numeric_limits<int>::max();
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot));
            for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
                CNoteChunk* note = stem->GetNote(n);
                const CChunkRef& head = note->GetSourceRect();
                if (head.IsEmpty())
                    continue;
                // The distance is 0 while the point is within the head's extent: for a head from
                // 100 to 112, x = 105 gives 0 and x = 118 gives 6.
                const int dx = std::max({head.left - point.x, point.x - head.right, 0});
                const int dy = std::max({head.top - point.y, point.y - head.bottom, 0});
                // Both distances must keep within a staff space, and their sum picks the best
                // note. Of two equally near notes the first one met stays.
                if (dx > space || dy > space || dx + dy >= bestDistance)
                    continue;
                best = note;
                bestDistance = dx + dy;
            }
        }
    }
    return best;
}

bool CRecogBuilder::CreateTie(int k, TRecogPoint a, TRecogPoint b, const TShortRect& box, bool up)
{
    const TStaveEntry* entry = GetCurrentStaff(k);
    if (!m_insertMode || !entry)
        return false;
    const int sp = (entry->rect.bottom - entry->rect.top) / 4;
    // A tie is flat. On a stave 40 pixels high the ends may differ by 30 pixels and the arc's box
    // may be 50 high; anything beyond is left for CreateTieOrSlur to make a slur of.
    if (std::abs(a.y - b.y) > 3 * sp || box.bottom - box.top > 5 * sp)
        return false;
    TMeasureSpan span;
    if (!MeasuresAt(k, ToUnits(a.x), ToUnits(b.x), span))
        return false;
    CMeasure* startMeasure = span.first;
    CNoteChunk* start = FindNoteNear(startMeasure, k, a);
    CNoteChunk* end = FindNoteNear(span.last, k, b);
    // A note has one tie on each side, so a note already tied on the side in question no longer
    // counts as an end of this arc.
    if (start && start->GetTieOut())
        start = nullptr;
    if (end && end->GetTieIn())
        end = nullptr;
    // A short arc can find the same note at both ends. If its middle lies left of the head's
    // middle it comes into the note, otherwise it leaves it.
    if (start && start == end) {
        const CChunkRef& head = start->GetSourceRect();
        if ((a.x + b.x) / 2 < (head.left + head.right) / 2)
            start = nullptr;
        else
            end = nullptr;
    }
    if (start && end) {
        // Notes at different staff places cannot be tied; the false answer lets the caller fall
        // back on a slur.
        if (start->GetPosition() != end->GetPosition())
            return false;
        return start->CreateTieWithUndo(*m_transaction, end, false, !up) != nullptr;
    }
    CNoteChunk* alone = start ? start : end;
    if (!alone)
        return false;
    // A tie of one note crosses a line break: from the last column of a line or into the first one, and only
    // from the last event of its measure or to the first.
    CVerticalEventChunk* own = alone->GetOwnerEvent();
    CMeasure* measure = alone->GetStem() ? alone->GetStem()->GetMeasure() : nullptr;
    int lowest = 0;
    int highest = 0;
    if (!own || !measure || !EventExtent(*own, lowest, highest))
        return false;
    const int g = Cursor(k).system;
    CSystemManager& grid = Grid();
    const int index = grid.IndexOfSystem(measure->GetSystem());
    // An event refuses the tie only if it lies entirely beyond the note's event on the page: left
    // of it for a tie coming in, right of it for one going out. Events whose extents overlap, as
    // in a second voice, do not count, nor do events without rectangles.
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        int low = 0;
        int high = 0;
        if (!event || event == own || !EventExtent(*event, low, high))
            continue;
        const bool earlier = event->GetPosition() < own->GetPosition();
        if (end && earlier && high < lowest)
            return false;
        if (start && !earlier && low > highest)
            return false;
    }
    if (end && index != grid.IndexOfSystem(m_systems[static_cast<std::size_t>(g)]))
        return false;
    if (start && index != PageSystemEnd(g) - 1)
        return false;
    CStaff* staff = startMeasure->GetStaff();
    const std::uint32_t id = m_transaction->NewObjectId();
    // The operation takes effect when added, so the new tie can be fetched from the staff by its
    // id right away.
    if (!staff || !m_transaction->Add(std::make_unique<COpLongChunkCreate>(staff, MakeTag("tie-"), id, 0)))
        return false;
    auto* tie = dynamic_cast<CTieChunkData*>(staff->FindLongChunkById(id));
    if (!tie)
        return false;
    // Point 0 is the tie's start and 1 its end; only the side whose note is on this line is set.
    tie->SetNote(start ? 0 : 1, alone);
    tie->SetProperty(CTieChunkData::kDirectionProperty, up ? 0 : 1);
    return true;
}

bool CRecogBuilder::CreateTieOrSlur(int k, TRecogPoint a, TRecogPoint b, const TShortRect& box, bool up,
                                    bool slurAllowed, int& kind)
{
    // The tie comes first because its conditions are the stricter ones; a slur would accept nearly
    // any arc. `kind` is left untouched when nothing is made.
    if (CreateTie(k, a, b, box, up)) {
        kind = kTieKind;
        return true;
    }
    if (slurAllowed && CreateSlur(k, a, b, box, up)) {
        kind = kSlurKind;
        return true;
    }
    return false;
}

bool CRecogBuilder::CreateOssiaStaff(const TStaveRecord& record, int k)
{
    const CStaveGroup* group = GetCurrentSystem(k);
    if (!m_part || !group || !GetCurrentStaff(k) || m_groups.GetTotalEntries() >= kRecogMaxStaves)
        return false;
    const TStavePoint& firstPoint = record.points[0];
    const TStavePoint& lastPoint =
        record.points[static_cast<std::size_t>(std::clamp(record.pointCount - 1, 0, kStaveMaxPoints - 1))];
    std::int32_t leftOffset = 0;
    std::int32_t rightOffset = 0;
    // Both measures are looked up before the entry is inserted. Afterwards the staff index of the
    // cursor would no longer match the visible measures until the new ones are attached.
    const CMeasure* leftMeasure = GetMeasureAt(k, ToUnits(firstPoint.x), leftOffset);
    const CMeasure* rightMeasure = GetMeasureAt(k, ToUnits(lastPoint.x), rightOffset);
    if (!leftMeasure || !rightMeasure || !leftMeasure->GetStaff())
        return false;
    TCursor& cursor = Cursor(k);
    const int saved = cursor.staff;
    // The cursor steps over ossia entries already there, so the new one comes after them and
    // directly above the main stave.
    while (GetCurrentStaff(k) && GetCurrentStaff(k)->ossia && cursor.staff + 1 < group->GetCount())
        ++cursor.staff;
    TShortRect rect;
    ShortRectSet(rect, firstPoint.x, firstPoint.y[0], lastPoint.x, firstPoint.y[4]);
    m_groups.GetGroup(cursor.system)->InsertEntryAt(cursor.staff, rect, GetCurrentStaffValue(k), true);

    CSystemManager& grid = Grid();
    const int g = cursor.system;
    CStaff* staff = grid.InsertStaff(0, CStaff::kOssiaAbove, grid.IndexOfStaff(leftMeasure->GetStaff()));
    const std::int32_t spacing = ToUnits(firstPoint.y[4] - firstPoint.y[0]) / 4;
    const int begin = grid.IndexOfSystem(m_systems[static_cast<std::size_t>(g)]);
    const int end = PageSystemEnd(g);
    // Every column of the grid gets a measure for the new staff, also those of other page systems,
    // but it shows only in the columns from begin up to, not including, end.
    for (int c = 0; c < grid.GetSystemCount(); ++c) {
        CMeasure* measure = CMeasure::Attach(std::make_unique<CMeasure>(grid.NewId()), grid.GetSystem(c), staff);
        if (!measure)
            continue;
        measure->SetVisible(c >= begin && c < end);
        measure->SetParam(CMeasure::kStaffSpacing, spacing);
    }
    // The index is asked after the staff is in the grid; it then picks the new staff's measures in
    // the columns where the record begins and ends.
    const int staffIndex = grid.IndexOfStaff(staff);
    CMeasure* beginMeasure = leftMeasure->GetSystem()->GetMeasure(staffIndex);
    CMeasure* endMeasure = rightMeasure->GetSystem()->GetMeasure(staffIndex);
    // The places are counted in the main staff's measures, since those have the recorded start
    // signs while the new measures have none.
    if (beginMeasure && endMeasure)
        CreateOssiaWithUndo(*m_transaction, beginMeasure,
                            std::clamp(MeasurePlace(*leftMeasure, leftOffset), 0, kFullPlace), endMeasure,
                            std::clamp(MeasurePlace(*rightMeasure, rightOffset), 0, kFullPlace));
    // The index is restored, not the entry: when the cursor stood on the main stave, it now names
    // the ossia entry and the main stave is one further.
    cursor.staff = saved;
    return true;
}

CSlurChunkData* CRecogBuilder::CreateSlur(int k, TRecogPoint a, TRecogPoint b, const TShortRect& box, bool up)
{
    const TStaveEntry* entry = GetCurrentStaff(k);
    if (!m_insertMode || !entry)
        return nullptr;
    const int sp = (entry->rect.bottom - entry->rect.top) / 4;
    // The ends are widened a little, a whole staff space to the left and a quarter of one to the
    // right, before the measures are looked up.
    const std::int32_t startX = ToUnits(a.x - sp);
    const std::int32_t endX = ToUnits(b.x + sp / 4);
    const std::int32_t middle = ToUnits((box.left + box.right) / 2);
    TMeasureSpan span;
    if (!MeasuresAt(k, startX, endX, span))
        return nullptr;
    CSlurChunkData* slur =
        CreateSlurData(*m_transaction, span.first, std::clamp(span.firstPlace, 0, kFullPlace), span.last,
                       std::clamp(span.lastPlace, 0, kFullPlace));
    if (!slur)
        return nullptr;
    const std::int32_t start = ScaleY(k, a.y) | kFinePlace;
    const std::int32_t end = ScaleY(k, b.y) | kFinePlace;
    const std::int32_t apex = ScaleY(k, up ? box.top : box.bottom) | kFinePlace;
    // Points 0 and 3 are the ends and keep their x. Points 1 and 2 are distances from the ends:
    // with ends at 1000 and 4000 and the middle at 2500, both get 500. The fine-place mark is in
    // apex and ends alike, so it cancels out in the differences.
    slur->SetPoint(0, slur->GetPoint(0).x, start);
    slur->SetPoint(1, (endX - middle) / 3, apex - start);
    slur->SetPoint(2, (middle - startX) / 3, apex - end);
    slur->SetPoint(3, slur->GetPoint(3).x, end);
    return slur;
}

CBeamChunkData* CRecogBuilder::CreateBeam(int k, int y1, int y2)
{
    CStaff* staff = GetCurrentScoreStaff(k);
    if (!staff)
        return nullptr;
    CBeamChunkData* beam = CreateBeamDataWithUndo(*m_transaction, staff);
    if (!beam)
        return nullptr;
    // The two rows are scaled separately, so the beam keeps the slant it has on the page.
    beam->SetStartPosition(ScaleY(k, y1) | kFinePlace);
    beam->SetEndPosition(ScaleY(k, y2) | kFinePlace);
    return beam;
}

CStemChunk* CRecogBuilder::CreateGraceEvent(int k, const TShortRect& rect, int a)
{
    constexpr std::int32_t kGraceCode = 5;
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, ToUnits(rect.left), o);
    if (!measure)
        return nullptr;
    COperationTransaction& transaction = *m_transaction;
    // The current stem is not touched here, so notes created after a grace event still join the
    // last chord stem.
    CVerticalEventChunk* event = CreateVerticalEventWithUndo(transaction, measure, MeasurePlace(*measure, o));
    auto* stem = dynamic_cast<CStemChunk*>(CreateDurationChunkWithUndo(transaction, event, -1, kKindStem, kGraceCode));
    if (!stem)
        return nullptr;
    event->SetGrace(true);
    stem->AddNote(transaction.NewObjectId(), (a + kPlaceBase) | kOwnStaff);
    // A grace stem is half as long as a stem of its notes would be.
    stem->SetStoredLength(stem->GetDurationCode() >= 3 ? stem->GetStemLength() / 2 : 0);
    stem->ComputeNoteLayout();
    return stem;
}

CSimpleMeasureChunk* CRecogBuilder::CreateSymbol(int k, const TShortRect& rect, std::uint32_t tag, int kind)
{
    std::int32_t o = 0;
    CMeasure* measure = GetMeasureAt(k, ToUnits(rect.left), o);
    if (!measure || kind < 0)
        return nullptr;
    const std::uint32_t id = m_transaction->NewObjectId();
    const std::int32_t place = std::clamp(MeasurePlace(*measure, o), 0, kFullPlace);
    if (!m_transaction->Add(std::make_unique<COpSimpleMeasureChunkIns>(measure, tag, kind, id, place)))
        return nullptr;
    auto* symbol = dynamic_cast<CSimpleMeasureChunk*>(measure->FindChunkById(id));
    // The symbol's word holds its height in fine places; the object has to be fetched by its id
    // first, as the operation does not hand it back.
    if (symbol)
        symbol->SetWord(static_cast<std::uint32_t>(ScaleY(k, (rect.top + rect.bottom) / 2) | kFinePlace));
    return symbol;
}

CSimpleMeasureChunk* CRecogBuilder::CreatePedal(int k, const TShortRect& rect, int kind)
{
    return CreateSymbol(k, rect, MakeTag("pedl"), kind);
}

CSimpleMeasureChunk* CRecogBuilder::CreateDynaSymbol(int k, const TShortRect& rect, int kind)
{
    // Only the upper limit is checked here; CreateSymbol refuses negative kinds.
    return kind < CDynaSymbolChunk::kKinds ? CreateSymbol(k, rect, MakeTag("dyns"), kind) : nullptr;
}

CHairpinChunkData* CRecogBuilder::CreateHairpin(int k, const TShortRect& rect, bool crescendo)
{
    TMeasureSpan span;
    // Unlike tuplets, ties and slurs, a hairpin does not need insert mode.
    if (!MeasuresAt(k, ToUnits(rect.left), ToUnits(rect.right), span))
        return nullptr;
    CHairpinChunkData* hairpin =
        CreateHairpinData(*m_transaction, span.first, std::clamp(span.firstPlace, 0, kFullPlace), span.last,
                          std::clamp(span.lastPlace, 0, kFullPlace), crescendo ? 1 : 2);
    if (hairpin)
        hairpin->SetBasePitch(ScaleY(k, (rect.top + rect.bottom) / 2) | kFinePlace);
    return hairpin;
}

CArpeggioChunk* CRecogBuilder::CreateArpeggio(int k, CVerticalEventChunk* owner, const TShortRect& rect,
                                              CArpeggioChunk* above)
{
    if (!owner || !GetCurrentStaff(k))
        return nullptr;
    CArpeggioChunk* arpeggio = CreateArpeggioWithUndo(*m_transaction, owner, 0);
    if (!arpeggio)
        return nullptr;
    // The range is kept in whole staff steps, so the 256ths are shifted away: 0x800400 becomes
    // 32772, the middle line.
    arpeggio->SetRange((ScaleY(k, rect.top) >> 8) | kOwnStaff, (ScaleY(k, rect.bottom) >> 8) | kOwnStaff);
    // The same stroke read on the staff above: one arpeggio through both staves. An arpeggio of the same event
    // (a stroke matched twice on one staff) is no neighbour.
    if (above && above != arpeggio && above->GetEvent() != owner)
        above->ConnectWithUndo(*m_transaction, arpeggio);
    return arpeggio;
}

CVerticalEventChunk* CRecogBuilder::GetEventNotesRect(CScoreObject* object, TShortRect& rect) const
{
    auto* event = dynamic_cast<CVerticalEventChunk*>(object);
    if (!event)
        return nullptr;
    // Left and right start crossed over, as in EventExtent, but rests are not counted here. An
    // event with rests alone answers null and leaves `rect` unchanged.
    int left = std::numeric_limits<int>::max(), top = left, right = std::numeric_limits<int>::min(), bottom = right;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
        for (int n = 0; stem && n < stem->GetNoteCount(); ++n) {
            const CChunkRef& head = stem->GetNote(n)->GetSourceRect();
            if (head.IsEmpty())
                continue;
            left = std::min<int>(left, head.left);
            top = std::min<int>(top, head.top);
            right = std::max<int>(right, head.right);
            bottom = std::max<int>(bottom, head.bottom);
        }
    }
    if (left > right)
        return nullptr;
    ShortRectSet(rect, left, top, right, bottom);
    return event;
}
