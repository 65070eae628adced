/*
 * Turns recognised symbols into typed list items, then hands them to the page builder by index or
 * erases them from the page mask. The add methods differ on repeats: rests and grace notes drop an
 * overlapping one, a time signature can grow the last item, and barlines are inserted in order.
 * ItemAt casts without checking, so a list must hold only the item type that its own methods read
 * back.
 */
#include "recognition/symbols/LocMgrKinds.h"

#include <algorithm>

#include "recognition/PageMask.h"
#include "recognition/RecogPageBuilder.h"

namespace {

constexpr int kTrebleClef = 1;       // low four bits of a clef code
constexpr int kTrebleOctaveUp = 6;
constexpr int kTrebleOctaveDown = 7;
constexpr int kClefOtherBit = 0x80;  // a clef code with this bit is no plain clef
constexpr int kKindFlats = 32;
constexpr int kKindSharps = 128;
constexpr int kJumpSegno = 6;
constexpr int kJumpCoda = 8;

}  // namespace

void CLocMgrClef::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    // Clefs have to enter through AddRectItem: an item from the inherited AddItem has no value
    // field, and this cast would be undefined.
    const auto& item = ItemAt<TLocValueItem>(i);
    builder.CreateClef(cursor, item.rect.ToShort(), item.value);
}

void CLocMgrClef::MarkAreas(CPageMask& mask) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const auto& item = ItemAt<TLocValueItem>(i);
        // A copy is widened, so the stored rectangle that ExportItem passes on stays as read.
        TLocRect rect = item.rect;
        const int type = item.value & 0x0F;
        // Code 0x86 has type 6 but also the 0x80 bit, so its box is erased as read; code 0x06 with
        // a height of 60 gains 10 rows at the top and 10 at the bottom.
        if ((item.value & kClefOtherBit) == 0
            && (type == kTrebleClef || type == kTrebleOctaveUp || type == kTrebleOctaveDown)) {
            // The treble clef's curl and tail reach beyond the box that was read.
            const int reach = rect.Height() / 6;
            rect.top -= reach;
            rect.bottom += reach;
        }
        mask.EraseRect(rect);
    }
}

void CLocMgrKeySign::AddKeySignature(int stave, int flat, int count, const TShortRect* accidentals)
{
    auto item = std::make_unique<TLocKeyItem>();
    item->stave = stave;
    item->flat = flat;
    // The clamp keeps the loop inside the eight array slots and turns a negative count into 0.
    // Above 0, the caller must supply at least that many rectangles; null is accepted only when
    // the clamped count is 0.
    item->count = std::clamp(count, 0, 8);
    for (int k = 0; k < item->count; ++k) {
        item->accidentals[static_cast<std::size_t>(k)] = TLocRect::From(accidentals[k]);
        item->rect = LocRectUnion(item->rect, item->accidentals[static_cast<std::size_t>(k)]);
    }
    // A key of no accidentals (the naturals of a cancellation alone) stands where its first rectangle is: the
    // export places it in the measure there, not at the start of the line.
    if (item->count == 0 && accidentals)
        item->rect = TLocRect::From(accidentals[0]);
    Append(std::move(item));
}

void CLocMgrKeySign::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    const auto& item = ItemAt<TLocKeyItem>(i);
    builder.CreateKeySignature(cursor, item.rect.ToShort(), item.flat != 0 ? kKindFlats : kKindSharps, item.count);
}

void CLocMgrKeySign::MarkAreas(CPageMask& mask) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const auto& item = ItemAt<TLocKeyItem>(i);
        for (int k = 0; k < item.count; ++k)
            mask.EraseRect(item.accidentals[static_cast<std::size_t>(k)]);
        // Without accidentals the loop above erases nothing, so the item's own rectangle is used,
        // provided it has some width.
        if (item.count == 0 && item.rect.right > item.rect.left)
            mask.EraseRect(item.rect);
    }
}

void CLocMgrTimeSign::AddTimeSignature(int newItem, int stave, const TLocRect& rect, int upper, int lower)
{
    // The last item is the one at the end of the list, so continuation calls must directly follow
    // the call that began the signature, before any sort. The stave argument is ignored on this
    // path. After a new 4/4, a further 4/4 call raises count to 2, while a 3/4 call changes
    // nothing.
    if (newItem == 0 && GetCount() > 0) {
        auto& last = ItemAt<TLocTimeItem>(GetCount() - 1);
        if (last.upper != upper || last.lower != lower)
            return;
        if (last.count < static_cast<int>(last.digits.size()))
            last.digits[static_cast<std::size_t>(last.count++)] = rect;
        // The union still grows once the digit array is full, but MarkAreas erases only the stored
        // digits.
        last.rect = LocRectUnion(last.rect, rect);
        return;
    }
    auto item = NewItem<TLocTimeItem>(stave, rect);
    item->upper = upper;
    item->lower = lower;
    item->count = 1;
    item->digits[0] = rect;
    Append(std::move(item));
}

void CLocMgrTimeSign::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    const auto& item = ItemAt<TLocTimeItem>(i);
    builder.CreateTimeSignature(cursor, item.rect.ToShort(), item.upper, item.lower);
}

void CLocMgrTimeSign::MarkAreas(CPageMask& mask) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const auto& item = ItemAt<TLocTimeItem>(i);
        for (int k = 0; k < item.count; ++k)
            mask.EraseRect(item.digits[static_cast<std::size_t>(k)]);
    }
}

void CLocMgrRest::AddRest(int stave, const TLocRect& rect, int code)
{
    for (int i = 0; i < GetCount(); ++i) {
        const auto& item = ItemAt<TLocRestItem>(i);
        // The whole code is compared, not just its low four bits, so overlapping rests with
        // different codes are both kept.
        if (item.code == code && LocRectsIntersect(item.rect, rect))
            return;
    }
    auto item = NewItem<TLocRestItem>(stave, rect);
    item->code = code;
    Append(std::move(item));
}

bool CLocMgrRest::ContainsRect(const TLocRect& rect) const
{
    for (int i = 0; i < GetCount(); ++i) {
        const TLocRect& r = ItemAt<TLocRestItem>(i).refined;
        // ExportItem fills this in when it finds a sign on just one side of the rest, so before
        // export no item can match.
        if (r.IsEmpty())
            continue;
        // A refined box from 100 to 120 across and 50 to 60 down grows to 90 to 130 and 45 to 65.
        const int dx = r.Width() / 2, dy = r.Height() / 2;
        const TLocRect grown{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
        if (grown.Contains(rect.left, rect.top) && grown.Contains(rect.right, rect.bottom))
            return true;
    }
    return false;
}

void CLocMgrBarline::AddBarline(int stave, const TLocRect& rect, int spaceFlag)
{
    int i = 0;
    // The scan relies on the list being in this order already. Adding left edge 200 to 100, 200,
    // 300 on one stave gives index 1, ahead of its equal. The inherited Sort would reverse each
    // stave, because Compare puts larger left edges first.
    while (i < GetCount() && (GetAt(i).stave < stave || (GetAt(i).stave == stave && GetAt(i).rect.left < rect.left)))
        ++i;
    auto item = NewItem<TLocValueItem>(stave, rect);
    item->value = spaceFlag;
    InsertAt(i, std::move(item));
}

void CLocMgrJumps::AddJumpSign(int stave, const TLocRect& rect, char sign)
{
    auto item = NewItem<TLocJumpItem>(stave, rect);
    item->sign = sign;
    Append(std::move(item));
}

void CLocMgrJumps::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    const auto& item = ItemAt<TLocJumpItem>(i);
    // An item with any other sign creates no jump but stays in the list, so MarkAreas still erases
    // it.
    if (item.sign == 'S')
        builder.CreateJump(cursor, item.rect.ToShort(), kJumpSegno);
    else if (item.sign == 'C')
        builder.CreateJump(cursor, item.rect.ToShort(), kJumpCoda);
}

void CLocMgrMultiMeasureRests::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    const auto& item = ItemAt<TLocValueItem>(i);
    builder.SetMeasureAttribute(cursor, item.rect.ToShort(), item.value);
}

void CLocMgrGraceNotes::AddGraceNote(int stave, const TLocRect& rect, int value)
{
    // Stave and value play no part in this test: the first grace note found in a place wins.
    for (int i = 0; i < GetCount(); ++i)
        if (LocRectsIntersect(GetAt(i).rect, rect))
            return;
    AddRectItem(stave, rect, value);
}

void CLocMgrGraceNotes::ExportItem(int i, IRecogPageBuilder& builder, int cursor)
{
    const auto& item = ItemAt<TLocValueItem>(i);
    builder.CreateGraceEvent(cursor, item.rect.ToShort(), item.value);
}

// The chord bytes are copied into the item, so the caller's array need not outlive the call. With
// no ExportItem override, Export only sorts these items and moves the cursor.
void CLocMgrGuitarChord::AddFretDiagram(int stave, const TLocRect& rect, const std::array<std::uint8_t, 56>& chord)
{
    auto item = NewItem<TLocChordItem>(stave, rect);
    item->chord = chord;
    Append(std::move(item));
}
