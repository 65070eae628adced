// The hooks through which the page layout lays out and draws a staff row measure by measure.

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VeBaseChunk.h"
#include "render/ScorePainter.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/System.h"
#include "core/PropertiesOwner.h"

namespace {
// Document setting "Display Rhythmic Errors".
constexpr std::int32_t kShowRhythmErrors = 8252;
// Drawing flag: the page is drawn for print.
constexpr std::uint32_t kPrinting = 0x80;
// Barline rectangles: anchored at x (first option), taken by the second option, every barline rectangle, the
// repeat sign of a begin barline.
constexpr std::uint32_t kBarAnchored = 4;
constexpr std::uint32_t kBarSecond = 8;
constexpr std::uint32_t kBarAlways = 32;
constexpr std::uint32_t kBarRepeatSign = 64;
// Half a space above the top line and below the bottom line of a five-line staff.
constexpr std::int32_t kAboveTop = 0x08800900;
constexpr std::int32_t kBelowBottom = 0x087FFF00;

// A null chunk counts as not shown, so callers hand over whatever pointer they hold without
// testing it first. A hidden chunk passes only while the view flags contain kShowHidden.
bool Shown(const CChunk* chunk, const CLayoutContext& context)
{
    return chunk && (!chunk->IsHidden() || (context.viewFlags & CLayoutContext::kShowHidden));
}

// Returns a changed copy: the caller's context keeps its own x, list and flags, while the rest,
// such as the view flags, carries over to the chunk being laid out.
CLayoutContext At(const CLayoutContext& base, std::int32_t x, std::vector<std::int32_t>* list, std::uint32_t flags)
{
    CLayoutContext context = base;
    context.x = x;
    context.list = list;
    context.flags = flags;
    return context;
}
}  // namespace

// The line-start clef, keys and time signatures go to the signatures list, the measure's chunks to
// the chunks list. The courtesy signatures of the next column come last, and only at the end of a
// line.
void CMeasure::BuildLayout(const CLayoutContext& context, std::int32_t x, std::vector<std::int32_t>* signatures,
                           std::vector<std::int32_t>* chunks, bool withSignatures, bool endOfLine,
                           const TLayoutOffsets& offsets)
{
    m_drawnX = x;
    const bool startClefShown = withSignatures && Shown(m_startClef, context);
    if (startClefShown) {
        // Only a clef that stands at position 0 of this very measure counts as its own here;
        // otherwise the rectangle is flagged as carried.
        const bool own = m_startClef->GetMeasure() == this && m_startClef->GetPosition() == 0;
        m_startClef->BuildLayout(At(context, x + offsets[1], signatures,
                                    CLayoutContext::kLineStart | (own ? 0u : kCarriedClefRect)));
    }
    // Inside a line a key is laid out only where it starts; with withSignatures set, the key in
    // force is repeated.
    if (Shown(m_keySignature, context) && (withSignatures || KeySignatureStartsHere())) {
        CLayoutContext key = At(context, x + offsets[2], signatures, withSignatures ? CLayoutContext::kLineStart : 0u);
        key.clef = m_startClef;
        m_keySignature->BuildLayout(key);
    }
    CTimeSignatureChunk* time = m_system ? m_system->GetTimeSignature() : nullptr;
    if (m_system && m_system->TimeSignatureStartsHere() && Shown(time, context))
        time->BuildLayout(At(context, x + offsets[3], signatures, 0));
    // A clef at position 0 that the line start drew already is not laid out again.
    const CLayoutContext own = At(context, x, chunks, startClefShown ? CLayoutContext::kStartClefDrawn : 0u);
    for (CMeasureChunk* chunk : m_chunks) {
        if (Shown(chunk, context))
            chunk->BuildLayout(own);
    }
    const CSystem* next = m_system ? m_system->GetNext() : nullptr;
    // next is also null when there is no system, so the code below uses m_system without another
    // test.
    if (!endOfLine || !next)
        return;
    // The courtesy offsets count leftwards from the right edge: with x 1000, width 5000 and
    // offsets[6] 300 the time signature lands at 5700.
    const std::int32_t end = x + m_system->GetWidth();
    CTimeSignatureChunk* nextTime = next->GetTimeSignature();
    if (nextTime && nextTime != time && nextTime->HasCourtesy() && Shown(nextTime, context))
        nextTime->BuildLayout(At(context, end - offsets[6], signatures, 0));
    const CMeasure* nextMeasure = GetNextMeasure();
    CKeySignatureChunk* nextKey = nextMeasure ? nextMeasure->m_keySignature : nullptr;
    if (nextKey && nextKey != m_keySignature && nextKey->GetCourtesy() && Shown(nextKey, context)) {
        CLayoutContext key = At(context, end - offsets[7], signatures, 0);
        // The courtesy key stands at the right end of the measure, so it takes the end clef and
        // not the start clef.
        key.clef = m_endClef;
        nextKey->BuildLayout(key);
    }
}

void CMeasure::BuildBarlineLayout(const CLayoutContext& context, bool begin, std::int32_t x, std::int32_t w,
                                  bool withSymbols, bool first, bool second, const TLayoutOffsets& offsets)
{
    CBarlineChunk* barline = m_system ? (begin ? m_system->GetBeginBarline() : m_system->GetEndBarline()) : nullptr;
    if (!Shown(barline, context))
        return;
    // With x 1000, w 50 and offsets[5] 200, an end barline spans 1000 to 1050 when first is set
    // and 950 to 1050 otherwise; a begin barline ends at 1250 in both cases.
    const std::int32_t left = first ? x : x - w;
    // A begin barline's rectangle reaches over the row's begin area (measured from x, so that it never ends left
    // of where it starts).
    const std::int32_t right = begin ? x + w + offsets[5] : x + w;
    const std::uint32_t flags = (first ? kBarAnchored : 0u) | (second ? kBarSecond : 0u) | kBarAlways;
    At(context, x, context.list, flags).AddRect(barline, left, kAboveTop, right, kBelowBottom, x);
    if (withSymbols)
        barline->BuildJumpLayouts(context, x, context.staffSpacing, begin, !begin);
    const std::int32_t kind = barline->GetKind();
    const bool repeatSign = kind == CBarlineChunk::kLeftRepeat || kind == CBarlineChunk::kDoubleRepeat ||
                            kind == CBarlineChunk::kDoubleThenLeftRepeat || kind == CBarlineChunk::kFinalThenLeftRepeat;
    // The repeat sign gets a second rectangle, 2w wide and centred on x + offsets[4]: with x 1000,
    // w 50 and an offset of 120 it spans 1070 to 1170.
    if (first && repeatSign) {
        const std::int32_t e = offsets[4];
        At(context, x, context.list, kBarRepeatSign | kBarAlways)
            .AddRect(barline, x + e - w, kAboveTop, x + e + w, kBelowBottom, x + e);
    }
}

void CMeasure::DrawBackground(CScorePainter& painter, std::uint32_t flags, std::int32_t x)
{
    bool error = m_durationError;
    bool highlight = m_wholeSelected || m_highlighted;
    if (flags & kPrinting) {
        error = false;
        highlight = false;
    }
    const CScore* score = m_system ? m_system->GetScore() : nullptr;
    const IPropertiesOwner* settings = score ? score->GetDocumentSettings() : nullptr;
    if (!settings || !settings->GetOptionBool(kShowRhythmErrors))
        error = false;
    // From here on the drawing is relative to the measure's left edge. The origin must be restored
    // before returning, or whatever is drawn next would be shifted by x.
    painter.SaveOrigin();
    painter.SetOrigin(painter.GetOrigin() + x);
    painter.DrawMeasureStaff(m_system ? m_system->GetWidth() : 0, m_repeatLast, highlight, error, false);
    // The multi-measure rest is centred in the usable width: with an indent of 400 and a usable
    // width of 3000 it is drawn at 1900.
    if (m_system && m_system->GetMeasureCount() > 1)
        painter.DrawMultiRest(GetSystemLeftIndent() + GetUsableWidth() / 2, m_system->GetMeasureCount());
    painter.RestoreOrigin();
}

void CMeasure::DrawEventExtras(CScorePainter& painter)
{
    for (CMeasureChunk* chunk : m_chunks) {
        if (auto* event = dynamic_cast<CVeBaseChunk*>(chunk))
            event->DrawLedgerLines(painter, 0);
    }
}
