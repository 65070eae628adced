/*
 * Lays out, draws and hit-tests one staff row of a page. BuildLayout turns the row's measures into
 * pooled rectangles and keeps their indices in three lists, for the main symbols, the overlay and
 * the lyrics; drawing, hit tests and edit handles then work from those lists. Measures have to be
 * added before a layout is built, and Place2 has to store the painter's geometry before page x
 * positions can be turned into row positions. Rectangles and handles belong to shared pools, so an
 * index has to leave the row's list when its slot is freed.
 */
#include "render/PageStaff.h"

#include <algorithm>

#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/TextChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageEditor.h"
#include "render/PageSystem.h"
#include "render/RecordPools.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "core/textstyles/TextStyles.h"
#include "render/TextStyleFont.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"

namespace {
// Lyric lines stand two staff spaces (four steps) apart below the lyrics position.
constexpr std::int32_t kLyricLineWordHeight = 4 << 8;

// Serves as a sort key, not as an exact area: a side counts for at most 65535, so a rectangle of
// 70000 by 10 gives 655350. Two full sides give 4294836225, which no longer fits in 32 signed
// bits.
std::int64_t RectArea(const CLayoutRect& rect)
{
    // In 64 bits: a rectangle may span the whole range of position words.
    return std::min<std::int64_t>(std::int64_t{rect.y2} - rect.y1, 65535) *
           std::min<std::int64_t>(std::int64_t{rect.x2} - rect.x1, 65535);
}
}  // namespace

// The barline group bit is set whatever the staff's own flags say, and even without a staff, so
// UpdateGroupFlags also settles the barline start and end for this row.
CPageStaff::CPageStaff(CStaff* staff, CPageSystem* row, CLayoutRectPool* rects, CEditHandlePool* handles,
                       CStaffMarkPool* velocityBars, CStaffMarkPool* tempoPoints)
    : m_rectPool(rects),
      m_handlePool(handles),
      m_velocityPool(velocityBars),
      m_tempoPool(tempoPoints),
      m_staff(staff),
      m_row(row),
      m_groupFlags((staff ? staff->GetConnectionFlags() : 0u) | kBarlineGroup)
{
}

// The slots go back to their pools here, so the pools must outlive the row. Without these calls
// the slots would stay taken after the row is gone.
CPageStaff::~CPageStaff()
{
    ClearRects(false);
    ClearHandles();
    ReleaseMarks(m_velocityPool, m_velocityBars);
    ReleaseMarks(m_tempoPool, m_tempoPoints);
}

void CPageStaff::AddMeasure(CMeasure* measure)
{
    if (!measure)
        return;
    // The first measure decides the line spacing and the space above and below for the whole row;
    // later measures leave them alone. The spacing is kept at 1 or more.
    if (m_measures.empty()) {
        m_lineSpacing = std::max(1, measure->GetParam(CMeasure::kStaffSpacing));
        m_spaceAbove = measure->GetParam(CMeasure::kSpaceAbove);
        m_spaceBelow = measure->GetParam(CMeasure::kSpaceBelow);
    }
    m_measures.push_back(measure);
}

int CPageStaff::GetStaffNumber() const
{
    return m_staff ? m_staff->GetIndex() : -1;
}

int CPageStaff::GetNonOssiaIndex() const
{
    return m_staff ? m_staff->GetNonOssiaIndex() : -1;
}

bool CPageStaff::IsOssia() const
{
    return m_staff && !m_staff->IsMainStaff();
}

bool CPageStaff::IsHidden() const
{
    return false;  // the staff model has no hidden flag: every staff row is shown
}

void CPageStaff::Place(CScorePainter& painter)
{
    TStaffRanges ranges;
    for (const TOssiaRange& range : m_ossiaRanges)
        ranges.emplace_back(range.x1, range.x2);
    // A row outside a page row counts as a single staff: count 1 and index 0, which makes it both
    // first and last. The barline start and end bits are passed inverted, so the painter gets true
    // where the group does not start or end at this staff.
    const int count = m_row ? m_row->GetStaffCount() : 1;
    const int index = m_row ? m_row->IndexOfStaff(this) : 0;
    painter.AddStaff(GetStaffNumber(), this, m_row ? m_row->GetLeftIndent() : 0, m_spaceAbove, kLineCount,
                     m_lineSpacing, m_spaceBelow, count, !(m_groupFlags & kBarlineStart),
                     !(m_groupFlags & kBarlineEnd), index == 0, index == count - 1, IsOssia(), ranges);
}

void CPageStaff::Place2(CScorePainter& painter)
{
    painter.SelectStaff(this);
    const CPainterStaff* geometry = painter.FindStaffGeometry(this);
    if (!geometry)
        return;
    // The painter's y values include the zoom and are scaled back to 100 percent: at zoom 200 a
    // top of 300 is stored as 150. A zoom that is not positive is taken as 100, which also avoids
    // a division by zero.
    const double zoom = painter.GetZoom() > 0 ? painter.GetZoom() : 100.0;
    m_top = static_cast<std::int32_t>(geometry->top * 100 / zoom);
    m_bottom = static_cast<std::int32_t>((geometry->top + (kLineCount - 1) * geometry->spacing) * 100 / zoom);
    // The x origin is taken without scaling. The right edge starts again at the origin here, and
    // Draw then adds the measure widths to it.
    m_xOrigin = m_right = geometry->xOrigin;
}

CMeasure* CPageStaff::FindMeasureAt(std::int32_t x, std::int32_t& offset, bool clamp) const
{
    std::int32_t left = 0;
    for (CMeasure* measure : m_measures) {
        // A measure without a system has no width, so it can never be hit and does not move the
        // ones after it.
        const std::int32_t width = measure->GetSystem() ? measure->GetSystem()->GetLaidOutWidth() : 0;
        if (left < x && x < left + width) {
            offset = x - left;
            return measure;
        }
        left += width;
    }
    // With clamp, a place before the row goes to the first measure with a negative offset, so x =
    // -20 gives -20. A place past the end goes to the last measure with an offset beyond its
    // width: with two measures of 100, x = 250 gives 150.
    if (!clamp || m_measures.empty())
        return nullptr;
    if (x < 0) {
        offset = x;
        return m_measures.front();
    }
    const CSystem* last = m_measures.back()->GetSystem();
    offset = x - (left - (last ? last->GetLaidOutWidth() : 0));
    return m_measures.back();
}

CMeasure* CPageStaff::HitTestMeasure(std::int32_t pageX, std::int32_t& offset, bool clamp) const
{
    return FindMeasureAt(pageX - m_xOrigin, offset, clamp);
}

// The offset is not held to the measure's width, so it can be negative or lie past the end. When
// the measure is not in this row, the result is false and the offset stays untouched.
bool CPageStaff::GetOffsetInMeasure(const CMeasure* measure, std::int32_t pageX, std::int32_t& offset) const
{
    std::int32_t left = 0;
    for (const CMeasure* each : m_measures) {
        if (each == measure) {
            offset = pageX - m_xOrigin - left;
            return true;
        }
        left += each->GetSystem() ? each->GetSystem()->GetLaidOutWidth() : 0;
    }
    return false;
}

// Adds up the widths of the measures before n, so widths of 120 and 80 put measure 2 at 200. An
// index outside the row gives -1, which callers have to tell from a real position.
std::int32_t CPageStaff::GetMeasureX(int n) const
{
    if (n < 0 || n >= static_cast<int>(m_measures.size()))
        return -1;
    std::int32_t left = 0;
    for (int i = 0; i < n; ++i)
        left += m_measures[static_cast<std::size_t>(i)]->GetSystem()->GetLaidOutWidth();
    return left;
}

std::int32_t CPageStaff::GetRowWidth() const
{
    return GetMeasureX(static_cast<int>(m_measures.size()) - 1) +
           (m_measures.empty() ? 0 : m_measures.back()->GetSystem()->GetLaidOutWidth());
}

// The row has one lyrics position, that of its first measure; values in later measures have no
// effect here.
std::int32_t CPageStaff::GetLyricsPosition() const
{
    return m_measures.empty() ? CMeasure::kDefaultLyricsPosition
                              : m_measures.front()->GetParam(CMeasure::kLyricsPosition);
}

namespace {

// Staff steps (half line spacings) of a position word on its own staff, from the bottom line up; false for a word
// placed on a neighbouring staff.
bool OwnStep(std::int32_t word, std::int32_t& step)
{
    // A position word carries a step code above its low 8 bits. The high part of the code names
    // the staff and the low 16 bits the step, offset by 0x8000: a low part of 0x8004 is step 4,
    // the middle line of five.
    const std::int32_t code = word >> 8;
    if ((code & ~0xFFFF) != kStaffPartOwn)
        return false;
    step = (code & 0xFFFF) - 0x8000;
    return true;
}

// Text style of the lyric lines.
constexpr int kLyricStyle = 1;
// These tags are compile-time constants because they serve as case labels in MeasureContentReach.
constexpr std::uint32_t kEventTag = MakeTag("vert");
constexpr std::uint32_t kHairpinTag = MakeTag("dyn~");
constexpr std::uint32_t kTempoMarkTag = MakeTag("temk");
constexpr std::uint32_t kTextTag = MakeTag("text");
constexpr std::uint32_t kGuitarChordTag = MakeTag("guch");
constexpr std::uint32_t kBreathTag = MakeTag("brth");
constexpr std::uint32_t kDynamicsTag = MakeTag("dyns");
constexpr std::uint32_t kExpressionTag = MakeTag("expr");
constexpr std::uint32_t kFingeringTag = MakeTag("fing");
constexpr std::uint32_t kPedalTag = MakeTag("pedl");
constexpr std::uint32_t kTempoWordTag = MakeTag("temp");

}  // namespace

// Collects the highest and lowest staff step the symbols touch, then turns what lies outside the
// lines into page units. The search starts at the top and bottom lines, so a row whose symbols
// stay inside them gets 0 on both sides.
CPageStaff::TContentReach CPageStaff::MeasureContentReach() const
{
    const std::int32_t topStep = 2 * (kLineCount - 1);
    std::int32_t highest = topStep;  // staff steps
    std::int32_t lowest = 0;
    // Symbols placed on a neighbouring staff are left out, as their step does not count from this
    // row's bottom line.
    auto reach = [&](std::int32_t word, std::int32_t stepsAbove, std::int32_t stepsBelow) {
        std::int32_t step = 0;
        if (!OwnStep(word, step))
            return;
        highest = std::max(highest, step + stepsAbove);
        lowest = std::min(lowest, step - stepsBelow);
    };
    const CPart* part = m_measures.empty() ? nullptr : m_measures.front()->GetPart();
    const bool lyricsShown = !part || DocumentOption(part, kHideLyricsOption, 0) == 0;
    int lyricLines = 0;
    for (const CMeasure* measure : m_measures) {
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            // By the type tag first: the layout of a long score runs this over every chunk, and a cast of every
            // chunk through the kinds costs more. The cast then checks the object (test doubles carry tags too).
            switch (chunk->GetTag()) {
            case kEventTag:
                // Cast, not assumed: test doubles of events carry the tag too.
                if (const CVerticalEventChunk* event = lyricsShown ? chunk->AsVerticalEvent() : nullptr)
                    lyricLines = std::max(lyricLines, event->GetLyricEntryCount());
                break;
            case kHairpinTag:
                if (const auto* hairpin = dynamic_cast<const CHarpinChunk*>(chunk); hairpin && hairpin->GetWedge()) {
                    reach(hairpin->GetWedge()->GetUpperWord(), 1, 1);
                    reach(hairpin->GetWedge()->GetLowerWord(), 1, 1);
                }
                break;
            case kTempoMarkTag:
                // A metronome mark: a note and its figures standing on the word.
                if (const auto* tempo = dynamic_cast<const CTempoMarkChunk*>(chunk))
                    reach(static_cast<std::int32_t>(tempo->GetWord()), 6, 1);
                break;
            case kTextTag: {
                // A text block hangs from its word.
                const auto* text = dynamic_cast<const CTextChunk*>(chunk);
                if (!text)
                    break;
                // The block's height in steps, two to a line spacing, plus one for the remainder
                // lost in the division: a height of 50 at spacing 16 gives 100 / 16 + 1 = 7. The
                // test keeps a zero spacing out of the division.
                const std::int32_t steps =
                    m_lineSpacing > 0 ? 2 * std::max(text->GetHeight(), 0) / m_lineSpacing + 1 : 1;
                reach(static_cast<std::int32_t>(text->GetWord()), 2, steps);
                break;
            }
            case kGuitarChordTag:
                if (const auto* chord = dynamic_cast<const CMeasureSimplePosChunk*>(chunk))
                    reach(static_cast<std::int32_t>(chord->GetWord()), 4, 2);
                break;
            case kBreathTag:
            case kDynamicsTag:
            case kExpressionTag:
            case kFingeringTag:
            case kPedalTag:
            case kTempoWordTag: {
                // Dynamics, expressions and the like: a glyph or a word of text around its word, taller than
                // the symbol's box.
                const auto* symbol = dynamic_cast<const CSimpleMeasureChunk*>(chunk);
                if (!symbol)
                    break;
                reach(static_cast<std::int32_t>(symbol->GetWord()), std::max(symbol->GetHeightAbove(), 3),
                      std::max(symbol->GetHeightBelow(), 3));
                break;
            }
            default:
                break;  // clefs, signatures, markers and the like stand within the lines
            }
        }
    }
    // One step is half a line spacing. With the top line at step 8, a highest step of 13 and a
    // spacing of 16, the room above is 5 * 8 = 40; a lowest step of -6 gives 48 below.
    const std::int32_t half = m_lineSpacing / 2;
    TContentReach room;
    room.above = (highest - topStep) * half;
    room.below = -lowest * half;
    if (lyricLines > 0 && part && part->GetScore()) {
        // The lines hang from the lyrics position, one text line of the lyric style each.
        const CETextStyleMgr& styles = part->GetScore()->GetTextStyles();
        // The absolute value makes the sign of the font height irrelevant. If the score lacks the
        // lyric style, the lines count as having no height.
        const std::int32_t lineHeight =
            styles.GetSize() > kLyricStyle ? std::abs(CTextStyleFont::ScaleHeight(styles.GetAt(kLyricStyle), 100.0)) : 0;
        std::int32_t step = 0;
        // The depth of the lyrics position and the lines under it are added: at step -10 with a
        // half spacing of 8 and two lines of 20, the room is 80 + 40 = 120. The larger of this and
        // the symbols' reach wins.
        if (OwnStep(GetLyricsPosition(), step))
            room.below = std::max(room.below, -step * half + lyricLines * lineHeight);
    }
    return room;
}

void CPageStaff::FitSpacesToContent(const TContentReach& room)
{
    // The spaces only grow here, so content that later shrinks does not give the room back. Half a
    // line spacing is left clear beyond the content: a reach of 40 at spacing 16 asks for 48, and
    // a space already larger stays. A side with no reach is not touched.
    const std::int32_t clear = m_lineSpacing / 2;
    if (room.above > 0)
        m_spaceAbove = std::max(m_spaceAbove, room.above + clear);
    if (room.below > 0)
        m_spaceBelow = std::max(m_spaceBelow, room.below + clear);
}

// Asks the events themselves and not the document option that hides lyrics, so the answer can be
// true for a row whose lyrics are not laid out.
bool CPageStaff::HasLyrics() const
{
    for (const CMeasure* measure : m_measures)
        for (const CMeasureChunk* chunk : measure->GetChunks())
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk); event && event->CountLyricLines())
                return true;
    return false;
}

CMeasureChunk* CPageStaff::FindFirstVertical() const
{
    for (const CMeasure* measure : m_measures)
        if (CMeasureChunk* chunk = measure->FindFirstChunkOfType(MakeTag("vert")))
            return chunk;
    return nullptr;
}

CMeasureChunk* CPageStaff::FindChunk(const CMeasureChunk* after, std::uint32_t tag) const
{
    // Feeding each result back in as the start walks through the row's chunks of one tag. With no
    // start chunk the search begins in the first measure; a start chunk whose measure is not in
    // this row ends it with null, as does an empty row.
    const CMeasure* from = after ? after->GetMeasure() : nullptr;
    auto measure = from ? std::find(m_measures.begin(), m_measures.end(), from) : m_measures.begin();
    if (measure == m_measures.end())
        return nullptr;
    if (CMeasureChunk* chunk = (*measure)->FindNextChunkOfType(after, tag))
        return chunk;
    for (++measure; measure != m_measures.end(); ++measure)
        if (CMeasureChunk* chunk = (*measure)->FindFirstChunkOfType(tag))
            return chunk;
    return nullptr;
}

std::int32_t CPageStaff::GetMeasureLeftIndent(int n) const
{
    const CMeasure* measure = n >= 0 && n < static_cast<int>(m_measures.size()) ? m_measures[n] : nullptr;
    // Three and a half line spacings when the measure has a start clef, so 56 at spacing 16.
    // Multiplying before dividing loses less: spacing 15 gives 52, not 45.
    return measure && measure->GetStartClef() ? m_lineSpacing * 7 / 2 : 0;
}

std::int32_t CPageStaff::GetMeasureBeginWidth(int n) const
{
    const CMeasure* measure = n >= 0 && n < static_cast<int>(m_measures.size()) ? m_measures[n] : nullptr;
    const CKeySignatureChunk* key = measure ? measure->GetKeySignature() : nullptr;
    // The first measure of a row needs room for its key even when the key began earlier, because
    // the signature is repeated at the line start. Further on, only a key that starts in the
    // measure takes room. LayoutMeasure places keys by the same rule, so the two must change
    // together.
    if (key && n == 0)
        return key->GetWidth(m_lineSpacing, false);
    if (key && key->StartsIn(measure))
        return key->GetWidth(m_lineSpacing, true);
    return 0;
}

std::uint32_t CPageStaff::FindOssiaAt(std::int32_t x) const
{
    // Both ends belong to the range, and x counts from the row's start, as the rectangles do.
    // Where ranges overlap the first one recorded wins, and 0 means that no piece is there.
    for (const TOssiaRange& range : m_ossiaRanges)
        if (x >= range.x1 && x <= range.x2)
            return range.id;
    return 0;
}

void CPageStaff::UpdateGroupFlags(const CPageStaff* previous, const CPageStaff* next)
{
    const std::uint32_t kinds[3][3] = {{kBarlineGroup, kBarlineStart, kBarlineEnd},
                                       {kBracketGroup, kBracketStart, kBracketEnd},
                                       {kBraceGroup, kBraceStart, kBraceEnd}};
    for (const auto& kind : kinds) {
        const std::uint32_t member = kind[0];
        for (int side = 0; side < 2; ++side) {
            const std::uint32_t bit = kind[1 + side];
            const CPageStaff* neighbour = side == 0 ? previous : next;
            // Bits are only ever added: a start or end already set, for instance by the staff's
            // own flags, stays, and a kind the staff is no member of is passed over.
            if (!(m_groupFlags & member) || (m_groupFlags & bit))
                continue;
            // At the edge of the page row the group has to open or close here, whatever the staves
            // beyond it say.
            if (!neighbour) {
                m_groupFlags |= bit;
                continue;
            }
            // Walk from this staff toward the neighbour: a staff that carries the bit first sets it here; reaching
            // the neighbour's staff first leaves it clear; running out of staves sets it.
            bool set = true;
            // This matters when staves between two rows are not on the page. Take staves 1 to 4
            // with only 1 and 4 present and the start bit on 3: walking back from 4 meets the bit
            // on 3 before it meets 1, so the group starts at the row of 4.
            for (const CStaff* walk = m_staff; walk; walk = side == 0 ? walk->GetPrevStaff() : walk->GetNextStaff()) {
                if (walk == neighbour->GetStaff()) {
                    set = false;
                    break;
                }
                if (walk->GetConnectionFlags() & bit)
                    break;
            }
            if (set)
                m_groupFlags |= bit;
        }
    }
}

// ---- layout ----

void CPageStaff::ReleaseList(std::vector<std::int32_t>& list)
{
    // The list is emptied before anything is released, so a release cannot disturb the loop.
    // Without a pool the indices are simply dropped.
    std::vector<std::int32_t> indices;
    indices.swap(list);
    if (!m_rectPool)
        return;
    for (std::int32_t index : indices) {
        if (index < 0 || index >= m_rectPool->Capacity())
            continue;
        CLayoutRect& rect = (*m_rectPool)[index];
        // A slot that is already free is passed over, so it is not handed back to the pool twice.
        if (rect.IsFree())
            continue;
        rect.staff = nullptr;  // detached first, so that the release does not come back to this list
        rect.Release();
        m_rectPool->Free(index);
    }
}

void CPageStaff::ClearRects(bool lyricsOnly)
{
    // A lyrics-only clear keeps the main and overlay rectangles and leaves the built flag as it
    // is, so a change of syllables rebuilds one list and not the whole row.
    if (!lyricsOnly) {
        ReleaseList(m_mainRects);
        ReleaseList(m_overlayRects);
        m_layoutBuilt = false;
        // The marks of the velocity and tempo views point to the objects of the rectangles: they go with them.
        ClearVelocityBars();
        ClearTempoCurve();
    }
    ReleaseList(m_lyricsRects);
}

void CPageStaff::RemoveRect(std::int32_t index)
{
    if (!m_rectPool || index < 0 || index >= m_rectPool->Capacity())
        return;
    // The rectangle's flags pick the list, lyrics before overlay, so this has to run while they
    // still hold their layout values, before a release. The index only leaves the list; freeing
    // the slot is up to the caller.
    const std::uint32_t flags = (*m_rectPool)[index].flags;
    std::vector<std::int32_t>& list = (flags & CLayoutRect::kLyrics)    ? m_lyricsRects
                                      : (flags & CLayoutRect::kOverlay) ? m_overlayRects
                                                                        : m_mainRects;
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

void CPageStaff::RemoveHandle(std::int32_t index)
{
    m_handles.erase(std::remove(m_handles.begin(), m_handles.end(), index), m_handles.end());
}

void CPageStaff::ClearHandles()
{
    // Works like ReleaseList: the list is emptied and each handle detached before its release, so
    // nothing reaches back into a list being walked.
    std::vector<std::int32_t> indices;
    indices.swap(m_handles);
    if (m_handlePool)
        for (std::int32_t index : indices) {
            if (index < 0 || index >= m_handlePool->Capacity())
                continue;
            CEditHandle& handle = (*m_handlePool)[index];
            handle.staff = nullptr;
            handle.Release();
            m_handlePool->Free(index);
        }
    // Makes Draw build the handles again the next time this is the current row in nudge mode.
    m_handlesBuilt = false;
}

void CPageStaff::BuildHandles()
{
    ClearHandles();
    if (!m_rectPool || !m_handlePool)
        return;
    // Handles come from the rectangles, so a layout has to exist first; Draw keeps that order. The
    // loop walks copies of the lists, so it holds even if a chunk changes the originals.
    for (const auto* list : {&m_mainRects, &m_overlayRects})
        for (std::int32_t index : std::vector<std::int32_t>(*list))
            (*m_rectPool)[index].AddChunkHandles(*m_handlePool, m_handles);
    // A row with lyrics gets the handle that moves its lyric line, on the chunk of its first lyrics.
    if (!m_lyricsRects.empty())
        if (auto* chunk = dynamic_cast<CChunk*>((*m_rectPool)[m_lyricsRects.front()].chunk))
            chunk->AddLyricLineHandle(*m_handlePool, m_handles, GetLyricsPosition());
    // The owner is set in one pass at the end, which covers the handles of the symbols and the
    // lyric line alike.
    for (std::int32_t index : m_handles)
        (*m_handlePool)[index].staff = this;
    m_handlesBuilt = true;
}

// Places the content of measure n with its left edge at x. The signs at the start use the column's
// ends as a chain: the clef begins at barEnd, the key at clefEnd and the time signature at keyEnd.
// Staff rows laid out with the same columns therefore have these signs in line with each other.
// With lyricsOnly everything but the lyrics is skipped.
void CPageStaff::LayoutMeasure(std::size_t n, const CRowColumn& column, std::int32_t x, bool lyricsOnly)
{
    CMeasure* measure = m_measures[n];
    CLayoutContext context;
    context.pool = m_rectPool;
    context.row = this;
    context.x = x;
    context.staffSpacing = m_lineSpacing;
    // A note head counts as nine eighths of a line spacing, so 18 at spacing 16.
    context.headWidth = m_lineSpacing * 9 / 8;
    context.list = &m_mainRects;
    context.clef = measure->GetStartClef();
    context.viewFlags = m_viewFlags;
    if (!lyricsOnly) {
        CSystem* system = measure->GetSystem();
        CLayoutContext begin = context;
        // The first measure of the row shows its clef and key even when they began earlier. A
        // later measure shows only a key that starts in it, and its clef changes come with the
        // chunks below.
        if (n == 0) {
            begin.flags = CLayoutContext::kLineStart;
            if (CClefChunk* clef = measure->GetStartClef()) {
                begin.x = x + column.barEnd;
                clef->BuildLayout(begin);
            }
            if (CKeySignatureChunk* key = measure->GetKeySignature()) {
                begin.x = x + column.clefEnd;
                key->BuildLayout(begin);
            }
        } else if (CKeySignatureChunk* key = measure->GetKeySignature(); key && key->StartsIn(measure)) {
            begin.x = x + column.clefEnd;
            key->BuildLayout(begin);
        }
        CTimeSignatureChunk* time = system ? system->GetTimeSignature() : nullptr;
        if (time && time->StartsIn(system)) {
            // A time signature is shown only where it starts, so it must not carry the line start
            // flag that the first measure set for the clef and key.
            begin.flags = 0;
            begin.x = x + column.keyEnd;
            time->BuildLayout(begin);
        }
        for (CMeasureChunk* chunk : std::vector<CMeasureChunk*>(measure->GetChunks())) {
            // Each chunk gets a fresh copy, so a change to the context cannot leak into the next
            // one. The clef is the one in effect at the chunk's own position, which matters after
            // a clef change inside the measure.
            CLayoutContext own = context;
            own.flags = n == 0 ? CLayoutContext::kStartClefDrawn : 0u;
            own.clef = measure->ClefInEffectAt(chunk->GetPosition());
            chunk->BuildLayout(own);
        }
        // The courtesy signatures of the next column at the end of the row.
        if (n + 1 == m_measures.size() && column.endArea > 0 && system) {
            // The end area is part of the measure's width: with x = 500, a width of 200 and an end
            // area of 40, the courtesy signs begin at 660. BuildLayout puts the end barline at
            // this same place.
            const std::int32_t end = x + system->GetLaidOutWidth() - column.endArea;
            const CSystem* next = system->GetNext();
            CLayoutContext courtesy = context;
            if (column.courtesyTimeEnd > 0 && next && next->GetTimeSignature()) {
                courtesy.x = end;
                next->GetTimeSignature()->BuildLayout(courtesy);
            }
            const CMeasure* following = measure->GetNextMeasure();
            CKeySignatureChunk* key = following ? following->GetKeySignature() : nullptr;
            // A key that simply goes on needs no courtesy sign. The sign stands after any clef
            // change in the measure, so it is laid out with the end clef.
            if (key && key != measure->GetKeySignature() && !key->IsHidden()) {
                courtesy.x = end + column.courtesyTimeEnd;
                courtesy.clef = measure->GetEndClef();
                key->BuildLayout(courtesy);
            }
        }
    }
    // Tested after the symbols, so hiding the lyrics leaves the rest of the measure laid out.
    if (DocumentOption(measure->GetPart(), kHideLyricsOption, 0) != 0)
        return;
    // Lyrics: one rectangle per vertical event that carries syllables, over the lines below the lyrics position.
    const std::int32_t word = GetLyricsPosition();
    for (CMeasureChunk* chunk : measure->GetChunks()) {
        // An event whose syllable is being typed keeps its place in the list, so its neighbours' hyphens and
        // extenders run to it while it has no syllable yet.
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        if (!event || (event->GetLyricEntryCount() == 0 && event->GetEditedLyricLine() < 0))
            continue;
        const auto at = static_cast<std::int32_t>(event->GetX()) + x;
        // The rectangle is centred on the event and as wide as its widest syllable, but no
        // narrower than a head: with a head of 18 and syllables of 30 and 50, it reaches 25 to
        // each side.
        std::int32_t half = context.headWidth / 2;
        for (int line = 0; line < event->GetLyricEntryCount(); ++line)
            half = std::max(half, event->GetLyricWidth(line) / 2);
        CLayoutContext lyrics = context;
        lyrics.list = &m_lyricsRects;
        lyrics.flags = CLayoutRect::kLyrics;
        // The height is four steps for each line, down from the lyrics position: three lines take
        // 0xC00 in position words. An event still being typed, with no entries yet, gets a
        // rectangle of no height that keeps its place in the list.
        const std::int32_t index =
            lyrics.AddRect(event, at - half, word - event->GetLyricEntryCount() * kLyricLineWordHeight, at + half,
                           word, at);
        if (index >= 0)
            (*m_rectPool)[index].extra = word;
    }
}

void CPageStaff::BuildLayout(const std::vector<CRowColumn>& columns, bool lyricsOnly)
{
    ClearRects(lyricsOnly);
    if (!m_rectPool)
        return;
    const bool lyricsShown = m_measures.empty() || DocumentOption(m_measures.front()->GetPart(), kHideLyricsOption, 0) == 0;
    // The lyrics list was cleared above, so turning the lyrics off leaves it empty.
    if (lyricsOnly && !lyricsShown)
        return;
    CLayoutContext overlay;
    overlay.pool = m_rectPool;
    overlay.row = this;
    overlay.staffSpacing = m_lineSpacing;
    overlay.headWidth = m_lineSpacing * 9 / 8;
    overlay.list = &m_overlayRects;
    // The left edge of the current measure, counted from the row's start. The loop ends with the
    // shorter of the measures and the columns, so a measure without a column is not laid out.
    std::int32_t x = 0;
    for (std::size_t n = 0; n < m_measures.size() && n < columns.size(); ++n) {
        const CRowColumn& column = columns[n];
        CSystem* system = m_measures[n]->GetSystem();
        if (!lyricsOnly && n == 0 && system && system->GetBeginBarline())
            system->GetBeginBarline()->BuildLayout(overlay, x, true, false, x + column.timeEnd);
        LayoutMeasure(n, column, x, lyricsOnly);
        x += system ? system->GetLaidOutWidth() : 0;
        // By now x is the measure's right edge. Taking off the end area leaves room for the
        // courtesy signs after the barline: with a right edge of 200 and an end area of 40, it
        // stands at 160.
        if (!lyricsOnly && system && system->GetEndBarline())
            system->GetEndBarline()->BuildLayout(overlay, x - column.endArea, false, n + 1 == m_measures.size(), 0);
    }
    if (!lyricsOnly) {
        // The smallest come first because HitTestRect returns the first match: a small symbol
        // lying inside a large one can then still be picked. The stable sort keeps rectangles of
        // equal area in the order they were laid out.
        std::stable_sort(m_mainRects.begin(), m_mainRects.end(), [this](std::int32_t a, std::int32_t b) {
            return RectArea((*m_rectPool)[a]) < RectArea((*m_rectPool)[b]);
        });
        for (const auto* list : {&m_mainRects, &m_overlayRects})
            for (std::int32_t index : *list)
                (*m_rectPool)[index].staff = this;
    }
    for (std::int32_t index : m_lyricsRects)
        (*m_rectPool)[index].staff = this;
    if (!lyricsOnly) {
        // The ranges are read from the finished rectangles, so this step has to follow the layout.
        if (IsOssia())
            RecordOssiaRanges();
        m_layoutBuilt = true;
    }
}

void CPageStaff::RecordOssiaRanges()
{
    m_ossiaRanges.clear();
    const std::uint32_t pieceTag = MakeTag("oss~");
    // The ranges are collected in full before any rectangle is judged, since the list is sorted by
    // area and a piece may come after the symbols it covers.
    for (std::int32_t index : m_mainRects) {
        const CLayoutRect& rect = (*m_rectPool)[index];
        if (rect.chunk && rect.chunk->GetTypeTag() == pieceTag)
            m_ossiaRanges.push_back({rect.x1, rect.x2, rect.chunk->GetId()});
    }
    std::vector<std::int32_t> dropped;
    for (std::int32_t index : m_mainRects) {
        const CLayoutRect& rect = (*m_rectPool)[index];
        if (rect.chunk && rect.chunk->GetTypeTag() == pieceTag)
            continue;
        // Touching a range is enough to stay. For a range of 100 to 200, a rectangle from 150 to
        // 250 starts inside, 50 to 120 ends inside and 50 to 250 spans it; one from 210 to 260 is
        // dropped.
        bool kept = false;
        for (const TOssiaRange& range : m_ossiaRanges) {
            const bool startIn = rect.x1 >= range.x1 && rect.x1 <= range.x2;
            const bool endIn = rect.x2 >= range.x1 && rect.x2 <= range.x2;
            const bool spans = rect.x1 <= range.x1 && rect.x2 >= range.x2;
            kept = kept || startIn || endIn || spans;
        }
        if (!kept)
            dropped.push_back(index);
    }
    // Done after the loop because RemoveRect erases from the list walked there. The index leaves
    // the list before the release, while the flags still tell which list it is in.
    for (std::int32_t index : dropped) {
        RemoveRect(index);
        CLayoutRect& rect = (*m_rectPool)[index];
        rect.staff = nullptr;
        rect.Release();
        m_rectPool->Free(index);
    }
}

CLayoutRect* CPageStaff::HitTestRect(std::int32_t pageX, std::int32_t stepCode, std::uint32_t modeFlags,
                                     std::int32_t toolId, std::int32_t extra)
{
    if (!m_rectPool)
        return nullptr;
    const std::int32_t x = pageX - m_xOrigin;
    // Brings the step code to the scale of the rectangles' position words: 0x88013 becomes
    // 0x8801300. The mask keeps 24 bits, which just fill the 32-bit word after the shift.
    const std::int32_t y = static_cast<std::int32_t>((static_cast<std::uint32_t>(stepCode) & 0xFFFFFFu) << 8);
    // The main symbols are asked before the overlay, so a symbol over a barline is found first. A
    // rectangle that refuses the tool is passed over and the search goes on beneath it.
    for (const auto* list : {&m_mainRects, &m_overlayRects})
        for (std::int32_t index : *list) {
            CLayoutRect& rect = (*m_rectPool)[index];
            if (x >= rect.x1 && x <= rect.x2 && y >= rect.y1 && y <= rect.y2 && rect.AcceptsTool(modeFlags, toolId, extra))
                return &rect;
        }
    return nullptr;
}

const CLayoutRect* CPageStaff::HitTestLyrics(std::int32_t pageX, std::int32_t stepCode) const
{
    if (!m_rectPool)
        return nullptr;
    const std::int32_t x = pageX - m_xOrigin;
    const std::int32_t y = static_cast<std::int32_t>((static_cast<std::uint32_t>(stepCode) & 0xFFFFFFu) << 8);
    // Lyrics have a search of their own: HitTestRect does not look in this list, and no tool is
    // asked here.
    for (std::int32_t index : m_lyricsRects) {
        const CLayoutRect& rect = (*m_rectPool)[index];
        if (x >= rect.x1 && x <= rect.x2 && y >= rect.y1 && y <= rect.y2)
            return &rect;
    }
    return nullptr;
}

CEditHandle* CPageStaff::HitTestHandle(const CHitPoint& point)
{
    if (!m_handlePool)
        return nullptr;
    for (std::int32_t index : m_handles) {
        CEditHandle& handle = (*m_handlePool)[index];
        // Compared in zoomed units, so the area that catches the mouse keeps its size on screen at
        // any zoom. Where handles overlap, the first in the list wins.
        if (std::abs(handle.devX - point.zoomedX) < 4 && std::abs(handle.devY - point.zoomedY) < 4)
            return &handle;
    }
    return nullptr;
}

// The pointer refers to a pool slot and goes stale as soon as ClearHandles frees it, so it should
// be looked up again after a rebuild.
CEditHandle* CPageStaff::FindHandleByKey(const std::tuple<std::uint32_t, std::int32_t, std::int32_t>& key)
{
    if (!m_handlePool)
        return nullptr;
    for (std::int32_t index : m_handles)
        if ((*m_handlePool)[index].GetKey() == key)
            return &(*m_handlePool)[index];
    return nullptr;
}

std::int32_t CPageStaff::FindRectOfEvent(const ILayoutChunk* event) const
{
    if (!m_rectPool)
        return -1;
    // Looks through the main list only, so lyrics and overlay rectangles of the same object are
    // not found. If it has several, the one with the smallest area is returned, as the list is
    // sorted.
    for (std::int32_t index : m_mainRects)
        if ((*m_rectPool)[index].chunk == event)
            return index;
    return -1;
}

bool CPageStaff::GetOffsetInMeasure(const ILayoutChunk& chunk, std::int32_t x, std::int32_t& offset) const
{
    const auto* measureChunk = dynamic_cast<const CMeasureChunk*>(&chunk);
    // Here x counts from the row's start, while the other overload expects a page position and
    // takes the origin off, so it is added first. An object that is not a measure chunk gives
    // false.
    return measureChunk && GetOffsetInMeasure(measureChunk->GetMeasure(), x + m_xOrigin, offset);
}

bool CPageStaff::HitTestMeasure(std::int32_t x, std::int32_t& offset) const
{
    return FindMeasureAt(x, offset, false) != nullptr;
}

void CPageStaff::DragSelectedHandles(const CEditHandle& handle, std::int32_t dx, std::int32_t dy,
                                     COperationTransaction* transaction)
{
    if (!m_handlePool)
        return;
    // A copy is walked so that a change to the handle list during a move does not break the loop.
    // Selected handles with the dragged one's sub-index move by the same distance; the dragged
    // handle itself moves only if it is in the selection.
    const std::vector<std::int32_t> copy = m_handles;
    for (std::int32_t index : copy) {
        CEditHandle& each = (*m_handlePool)[index];
        if (each.subIndex == handle.subIndex && each.IsInSelection())
            each.MoveBy(dx, dy, transaction);
    }
}

bool CPageStaff::IsLastRowOfPageRow() const
{
    // A row that stands alone counts as the last.
    return !m_row || m_row->GetLastStaff() == this;
}

const CPageStaff* CPageStaff::GetFirstVisibleRowKey() const
{
    const CPageStaff* first = m_row ? m_row->GetFirstVisibleStaff() : nullptr;
    // Falls back to this row, so callers never get null.
    return first ? first : this;
}

// ---- drawing ----

namespace {
std::uint32_t RowState(const CPageStaff* row, IPageEditor* editor)
{
    // The value 0x80 also covers drawing without an editor. Callers test for it before they use
    // the editor, since any other value means that the pointer is not null.
    if (!editor || editor->IsPrinting() || editor->IsFullPagePreview())
        return 0x80;
    return editor->CanEditStaff(row) ? 0x08 : 0;
}
}  // namespace

void CPageStaff::Draw(CScorePainter& painter, IPageEditor* editor, const std::vector<CRowColumn>& columns,
                      const QRect* clip)
{
    (void)clip;
    painter.SaveOrigin();
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    // Hidden objects take part only in a score view in the Hidden Symbols mode, never in print or the preview: a
    // layout built for the other kind of drawing is built again.
    const std::uint32_t viewFlags =
        RowState(this, editor) != 0x80 && editor->ShowsHiddenSymbols() ? CLayoutContext::kShowHidden : 0u;
    if (!m_layoutBuilt || viewFlags != m_viewFlags) {
        m_viewFlags = viewFlags;
        BuildLayout(columns, false);
        // The painter may still hold the ranges of an earlier layout, so the new ones are handed
        // over straight away.
        TStaffRanges ranges;
        for (const TOssiaRange& range : m_ossiaRanges)
            ranges.emplace_back(range.x1, range.x2);
        painter.SetStaffRanges(ranges);
    }
    // Must come before the measure loop: it sets the right edge back to the origin, and the loop
    // adds each width, so three measures of 100 end at the origin plus 300. Without it the edge
    // would grow with each drawing.
    Place2(painter);
    if (IsOssia()) {
        TStaffRanges ranges;
        for (const TOssiaRange& range : m_ossiaRanges)
            ranges.emplace_back(range.x1, range.x2);
        painter.ClipToRanges(ranges);
    }
    // Only the current row in nudge mode gets handles, and they are built on first need, after the
    // layout they depend on. The links are drawn before the staff lines and so lie under them.
    if (editor && editor->IsNudgeMode() && editor->GetCurrentStaff() == this) {
        if (!m_handlesBuilt)
            BuildHandles();
        for (std::int32_t index : m_handles)
            if ((*m_handlePool)[index].partner >= 0)
                painter.DrawHandleLink((*m_handlePool)[index]);
    }
    painter.PushColour(RowState(this, editor), -1, 0);
    for (CMeasure* measure : m_measures) {
        const std::int32_t width = measure->GetSystem() ? measure->GetSystem()->GetLaidOutWidth() : 0;
        painter.DrawMeasureStaff(width, measure->IsRepeatLast(), measure->IsWholeSelected(),
                                 measure->HasDurationError(), measure->IsHighlighted());
        // The painter's origin moves along with the measures; LoadStaffOrigin and RestoreOrigin
        // below undo this.
        painter.SetOrigin(painter.GetOrigin() + width);
        m_right += width;
    }
    // The ledger lines of the notes above and below the staff, with the staff lines (the events' places are
    // counted from the staff's origin).
    painter.LoadStaffOrigin();
    for (CMeasure* measure : m_measures)
        measure->DrawEventExtras(painter);
    painter.RestoreOrigin();
    painter.PopAll(1);
    // Lifts the clip set above, which would otherwise cut off whatever is drawn after this row.
    if (IsOssia())
        painter.ClearClip();
}

// Does not build a layout itself: the rectangles are those left by the last BuildLayout, so Draw
// has to run first for them to match the current view.
void CPageStaff::DrawRects(CScorePainter& painter, IPageEditor* editor, const QRect* clip)
{
    if (!m_rectPool)
        return;
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    std::uint32_t state = RowState(this, editor);
    if (state != 0x80 && editor->IsNudgeMode())
        state |= 0x1000;
    if (state != 0x80 && editor->ShowsHiddenSymbols())
        state |= 0x2000;
    painter.PushColour(state, -1, 0);
    // Drawn from a copy of the list, smallest area first, the same order the hit test uses.
    for (std::int32_t index : std::vector<std::int32_t>(m_mainRects))
        (*m_rectPool)[index].Draw(painter, state, clip, 0);
    painter.PopAll(1);
}

void CPageStaff::DrawOverlayRects(CScorePainter& painter, const QRect* clip)
{
    if (!m_rectPool)
        return;
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    // No editor is passed in, so the clip decides the state: with one, the overlay is drawn like
    // an active row (0x08), and without one like print (0x80).
    for (std::int32_t index : std::vector<std::int32_t>(m_overlayRects))
        (*m_rectPool)[index].Draw(painter, clip ? 0x08 : 0x80, clip, 0);
}

void CPageStaff::DrawConnectors(CScorePainter& painter)
{
    if (!m_rectPool)
        return;
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    // Each syllable rectangle gets its neighbours, with null at the ends of the row. This relies
    // on the lyrics list staying in the order of the events, which is why BuildLayout sorts the
    // main list but not this one.
    for (std::size_t i = 0; i < m_lyricsRects.size(); ++i) {
        const CLayoutRect* previous = i > 0 ? &(*m_rectPool)[m_lyricsRects[i - 1]] : nullptr;
        const CLayoutRect* next = i + 1 < m_lyricsRects.size() ? &(*m_rectPool)[m_lyricsRects[i + 1]] : nullptr;
        (*m_rectPool)[m_lyricsRects[i]].DrawConnector(painter, previous, next);
    }
}

void CPageStaff::DrawHandles(CScorePainter& painter)
{
    if (!m_handlePool)
        return;
    painter.SelectStaff(this);
    painter.LoadStaffOrigin();
    // Draws whatever handles the row holds and builds none; a row that Draw has not prepared in
    // nudge mode may have an empty list and then shows nothing.
    for (std::int32_t index : m_handles)
        painter.DrawEditHandle((*m_handlePool)[index]);
}
