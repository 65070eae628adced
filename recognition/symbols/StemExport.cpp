// The last steps of a stem record: the articulation marks beyond its heads and its end (the page recogniser's
// probes, NoteMarks.h), and its export to the page's builder as one chord: the event with its stem (duration from
// the heads, the beam lines or the flags; dots; direction; marks; fermata), one note per head and the stem's
// length.
#include <algorithm>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/NoteMarks.h"

namespace {

// -1 for the mark above, +1 for the mark below (the below one wins when both are set), 0 none.
std::int8_t Side(std::int32_t flags, std::int32_t above, std::int32_t below)
{
    return (flags & below) != 0 ? 1 : (flags & above) != 0 ? -1 : 0;
}

}  // namespace

bool CLocStem::FindArticulations(CStaveMeasures& measures)
{
    flags = 0;
    CRecogPage* page = set ? set->GetPage() : nullptr;
    const TStaveRecord* stave = measures.GetStave();
    if (!page || !stave)
        return false;
    const TLocRect region = LocRectUnion(headRect, stemLine);
    if (region.IsEmpty())
        return false;
    // The outer staff lines at the region's middle column, along the stave's slope from its first control point.
    const int middle = (region.left + region.right) / 2;
    TProbeScale scale;
    scale.ink = stave->columnInk;
    scale.hw = measures.GetMeasure1();
    scale.topLineY = stave->points[0].y[0] + static_cast<int>((middle - stave->xStart) * measures.GetSlope());
    scale.bottomLineY = scale.topLineY + measures.GetStaveHeight();
    TShortRect rects[kMarkKinds];
    flags = page->ProbeArticulations(region.ToShort(), scale, page->GetOptions().bowings, rects);
    // A mark not found keeps no rectangle, so that no stale one reaches the bounds.
    for (int k = 0; k < kMarkKinds; ++k)
        markRects[static_cast<std::size_t>(k)] = (flags & (1 << k)) != 0 ? TLocRect::From(rects[k]) : TLocRect{};
    return flags != 0;
}

bool CLocStem::ClearAttachmentFlags(const TLocRect& rect, const CStaveMeasures& measures)
{
    if ((flags & (kAttachmentA | kAttachmentB)) == 0)
        return false;
    const int grow = (measures.GetStaveHeight() + 5) / 10;
    const TLocRect reach{rect.left - grow, rect.top - grow, rect.right + grow, rect.bottom + grow};
    bool dropped = false;
    for (const std::int32_t bit : {kAttachmentB, kAttachmentA}) {
        const TLocRect& mark = markRects[bit == kAttachmentB ? 9 : 8];
        if ((flags & bit) != 0 && LocRectsIntersect(mark, reach)) {
            flags &= ~bit;
            dropped = true;
        }
    }
    return dropped;
}

int CLocStem::ExportDurationCode(int end) const
{
    if (fromCandidates != 0)
        return 2;
    if (hasFilled == 0)
        return 3;
    const CLocStemEnd& lines = endRecords[end == 0 ? 0 : 1];
    if (lines.HasLines())
        return 4 + std::max(lines.leftCount, lines.rightCount);
    return 4 + flagCount;
}

int CLocStem::Export(IRecogPageBuilder& builder, int staff, int staffShift, int end, CBeamChunkData* beamData)
{
    // A stroke without heads is no chord: a score chord without notes would be made.
    if (headCount <= 0)
        return 0;
    const int code = ExportDurationCode(end);
    OrderNotes();
    int x = stemLine.left - 1;
    for (int k = 0; k < headCount; ++k)
        x = std::min(x, Ordered(k).head.left);
    const bool up = direction == 0;
    CStemChunk* chord = builder.CreateChordEvent(staff, x, code, dots, up, beamData);
    if (!chord)
        return 0;

    const CLocStemEnd& lines = endRecords[end == 0 ? 0 : 1];
    if (lines.leftCount > lines.rightCount)
        builder.SetStemHookSide(staff, chord, 0);
    else if (lines.rightCount > lines.leftCount)
        builder.SetStemHookSide(staff, chord, 1);

    TRecogStemMarks marks;
    if ((flags & kProbeDownBow) != 0)
        marks.bowing = 255;
    else if ((flags & kProbeUpBow) != 0)
        marks.bowing = 254;
    marks.accent = Side(flags, kProbeAccentAbove, kProbeAccentBelow);
    marks.strongAccent = Side(flags, kProbeStrongAccentAbove, kProbeStrongAccentBelow);
    marks.tenuto = Side(flags, kProbeTenutoAbove, kProbeTenutoBelow);
    marks.staccato = Side(flags, kProbeStaccatoAbove, kProbeStaccatoBelow);
    marks.tremolo = static_cast<std::int8_t>(tremoloStrokes);
    builder.SetStemMarks(staff, chord, marks);
    if ((flags & kProbeFermataAbove) != 0)
        builder.SetStemFermata(staff, chord, -1);
    if ((flags & kProbeFermataBelow) != 0)
        builder.SetStemFermata(staff, chord, 1);

    // The stem's length runs from the tip to the middle of the head nearest it.
    TLocRect length = stemLine;
    for (int k = 0; k < headCount; ++k) {
        const CLocNoteSlot& slot = Ordered(k);
        TLocRect head = slot.head;
        if (head.left >= stemLine.left)
            head.left = stemLine.left;
        if (head.right <= stemLine.right)
            head.right = stemLine.right;
        builder.CreateNote(slot.staffCode, static_cast<std::uint8_t>(slot.accidental),
                           staffShift != 0 ? staffShift : slot.staffShift, head.ToShort());
        const int row = (slot.head.top + slot.head.bottom) / 2;
        if (up)
            length.bottom = std::min(length.bottom, row);
        else
            length.top = std::max(length.top, row);
    }
    builder.SetStemLength(staff, chord, up, length.ToShort());
    exported = 1;
    return 1;
}
