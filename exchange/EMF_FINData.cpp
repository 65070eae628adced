// The data section of a NIFF or FFIN file: pages, systems, staves and the walk over the objects of each staff.

#include <algorithm>

#include "exchange/EMF_FIN.h"
#include "notation/BarlineChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"

namespace {

// The rectangle comes in by value, so the caller's copy keeps its place. Top and bottom move by
// the same amount, which leaves Height() unchanged.
TFinRect MovedDown(TFinRect rect, std::int32_t dy)
{
    rect.top += dy;
    rect.bottom += dy;
    return rect;
}

// A gap below a staff of the all-staves option: 10 when the layout gives none.
std::int32_t GapOrTen(std::int32_t gap)
{
    return gap > 0 ? gap : 10;
}

} // namespace

// A negative partIndex exports the parts one after another and stops at the first that fails; zero
// or more exports that part alone, without part tags. The walker has to be attached first because
// BuildScorePart selects its part, pages and systems through it. A score with no parts gives true
// and no pages.
bool CEMF_FIN::BuildData(CScore& score, int partIndex)
{
    m_walker.Attach(&score);
    if (partIndex >= 0)
        return BuildScorePart(score, partIndex, false);
    const bool several = score.GetPartCount() > 1;
    for (int i = 0; i < score.GetPartCount(); ++i)
        if (!BuildScorePart(score, i, several))
            return false;
    return true;
}

// Writes one part page by page. With the all-staves option each page is walked twice: MeasurePage
// adds up the heights without writing, then the second walk writes. The two passes are needed
// because page and system headers, which hold the heights, are written before the staves that
// determine them.
bool CEMF_FIN::BuildScorePart(CScore& score, int partIndex, bool several)
{
    if (!m_walker.SelectPart(partIndex))
        return false;
    CPart* part = m_walker.GetPart();
    const CSystemManager* grid = part->GetSystemManager();
    // Staff numbers index m_times further down, so a part with more than kMaxStaves staves is
    // refused before a page is written. A part without a staff grid ends with the same message.
    if (!grid || grid->GetStaffCount() > kMaxStaves)
        return Fail(kMsgTooManyStaves);
    // Without instrument tables from elsewhere, the list is rebuilt for each part, one entry per
    // staff slot. A slot with no staff is recorded as -1, the value WalkSystemStaves tests for
    // when it leaves a staff out.
    if (m_options.allStaves && !m_haveInstrumentTables) {
        m_staffInstruments.clear();
        for (int j = 0; j < grid->GetStaffCount(); ++j)
            m_staffInstruments.push_back(grid->GetStaff(j) ? grid->GetStaff(j)->GetTemplateIndex() : -1);
    }
    // The part index goes on the first page of the part alone: it is set back to -1 once that page
    // has been handled. With a single part it is -1 from the start and no tag is written.
    int tagValue = several ? partIndex : -1;
    // Musical time runs on through the systems and pages of a part, one entry per staff number, so
    // it is cleared here and not at a new page or system.
    for (CStaffTime& time : m_times)
        time.Reset();
    m_time = nullptr;
    m_systemHeight = 0;
    m_vOffset = 0;
    (void)score;

    for (int p = 0; m_walker.SelectPage(p); ++p) {
        std::vector<std::int32_t> heights;
        std::int32_t extra = 0;
        if (m_options.allStaves)
            MeasurePage(p, heights, extra);
        // MeasurePage has moved the walker through the systems of the page, so the page is
        // selected again before its size is read.
        m_walker.SelectPage(p);
        const CScorePage* page = m_walker.GetPage();
        chk_PageHdr* header = m_root->NewChunk<chk_PageHdr>(m_root->NewPage());
        // The page height is converted by ToAbs, but extra is added as it is, because it was
        // summed from staff rectangles and gaps.
        if (!header || !Width(header, CFinLayoutWalker::ToAbs(page->GetWidth()))
            || !Height(header, extra + CFinLayoutWalker::ToAbs(page->GetHeight())))
            return false;
        if (tagValue >= 0) {
            // A part without a name gets kNoText and no text entry is made for it.
            const std::int32_t name = part->GetName().empty() ? niff::kNoText : Text(part->GetName());
            if (m_options.longForms) {
                tag_lSPartID* id = m_root->NewTag<tag_lSPartID>(header);
                if (!id)
                    return false;
                // The numbers are byte offsets: the part index takes bytes 0 and 1, so the name
                // reference starts at byte 2. It is 32 bits wide in this long form and 16 bits in
                // the other branch.
                id->SetShort(0, static_cast<std::int16_t>(tagValue));
                id->SetLong(2, name);
            } else {
                tag_SPartID* id = m_root->NewTag<tag_SPartID>(header);
                if (!id)
                    return false;
                id->SetShort(0, static_cast<std::int16_t>(tagValue));
                id->SetShort(2, static_cast<std::int16_t>(name));
            }
        }
        tagValue = -1;
        // The offset starts again at the top of each page and then grows from system to system, so
        // staves inserted in one system also push down the systems below it.
        m_vOffset = 0;
        for (int s = 0; m_walker.SelectSystem(s); ++s) {
            // The measured heights are in system order, so s picks the matching one. Without the
            // all-staves option the value is 0 and BuildSystemHeader takes the height of the
            // layout instead.
            m_systemHeight = m_options.allStaves && s < static_cast<int>(heights.size()) ? heights[s] : 0;
            ResetPartCounters();
            if (!BuildSystemHeader(m_systemHeight))
                return false;
            // The height added up in the writing pass is not used; the header already holds the
            // one from the measuring pass.
            std::int32_t sum = 0;
            if (!WalkSystemStaves(true, m_vOffset, sum))
                return false;
        }
    }
    return !m_root->HasFailed();
}

// Dry run over one page. It appends one height per system and sums in extra what the inserted
// staves add. Each system starts with an offset of 0 here, so extra is the plain sum of the single
// amounts. A page that can't be selected leaves the list empty and extra at 0.
void CEMF_FIN::MeasurePage(int page, std::vector<std::int32_t>& systemHeights, std::int32_t& extra)
{
    extra = 0;
    if (!m_walker.SelectPage(page))
        return;
    for (int s = 0; m_walker.SelectSystem(s); ++s) {
        std::int32_t added = 0;
        std::int32_t height = 0;
        // With write false the walk passes over its failing returns, so its result needs no test.
        WalkSystemStaves(false, added, height);
        systemHeights.push_back(height);
        extra += added;
    }
}

// Handles the staves of the selected system from top to bottom, for measuring or for writing. A
// hidden staff takes the place of the next visible one and pushes it down. With visible staves 0
// and 2, staff 1 hidden but in use, height 40 and gap 20, staff 1 is put at the rectangle of staff
// 2, vOffset becomes 60, staff 2 is written 60 lower and height ends at 180. Both passes must run
// the same arithmetic, or the headers would not match the staves.
bool CEMF_FIN::WalkSystemStaves(bool write, std::int32_t& vOffset, std::int32_t& height)
{
    const int count = m_walker.GetVisibleStaffCount();
    int next = 0;  // the first staff number not handled yet
    for (int v = 0; v < count; ++v) {
        const int number = m_walker.GetStaffNumber(v);
        const TFinRect rect = m_walker.GetStaffRect(v);
        const std::int32_t h = rect.Height();
        const std::int32_t g = GapOrTen(m_walker.GetStaffGap(v));
        if (m_options.allStaves) {
            for (int k = next; k < number; ++k) {
                if (InstrumentOfStaff(k) == -1)
                    continue;
                if (write && !BuildEmptyStaff(k, v, MovedDown(rect, vOffset)))
                    return false;
                // The offset grows after the hidden staff is written, so that staff stands where
                // the visible one was and the visible one follows below it.
                vOffset += h + g;
                height += h + g;
            }
        }
        // Taking the larger value keeps next from moving back when a staff number is lower than
        // one already handled, so no hidden staff is written twice.
        next = std::max(next, number + 1);
        height += h + g;
        if (!write)
            continue;
        // The number is about to be used as an index into m_times. The measuring pass has already
        // left the loop body and does not need the test.
        if (number < 0 || number >= kMaxStaves)
            return Fail(kMsgTooManyStaves);
        // The staff's own time entry has to be in place before the objects are built, because
        // barlines, events, stems and rests read and advance it through m_time. The walker must be
        // on the staff too, since BuildStaffObjects takes its items from there.
        m_time = &m_times[static_cast<std::size_t>(number)];
        if (!m_walker.SelectStaff(v) || !BuildStaffHeader(MovedDown(rect, vOffset), number, true)
            || !BuildStaffObjects())
            return false;
    }
    // Without a visible staff there is no rectangle to borrow, so such a system gets no hidden
    // staves either.
    if (!m_options.allStaves || count == 0)
        return true;
    // Hidden staves after the last visible one borrow the rectangles of the visible staves upward.
    bool first = true;
    // The index is lowered before its first use, so the first hidden staff borrows from the second
    // visible staff from the bottom, or from the sole visible one.
    int current = count - 1;
    for (int k = next; k < static_cast<int>(m_staffInstruments.size()); ++k) {
        if (InstrumentOfStaff(k) == -1)
            continue;
        if (first) {
            const std::int32_t lastHeight = m_walker.GetStaffRect(count - 1).Height();
            // The borrowed rectangle lies higher up, so the offset must first lead past the last
            // visible staff. With two visible staves of height 40 at tops 0 and 60, it grows by 80
            // here and 40 below, which puts the first hidden staff at 120, under the bottom edge
            // at 100.
            vOffset += 2 * lastHeight;
            first = false;
        }
        // Once the top visible staff is reached, its rectangle serves for the hidden staves that
        // remain.
        current = std::max(current - 1, 0);
        const TFinRect rect = m_walker.GetStaffRect(current);
        const std::int32_t h = rect.Height();
        // One staff height is left free above the staff, or 10 when the rectangle has no height.
        // The staff itself is added after it has been written, so a height of 40 moves the offset
        // by 80 in two steps, the same 80 that height gets.
        vOffset += h > 0 ? h : 10;
        height += h > 0 ? 2 * h : h + 10;
        if (write && !BuildEmptyStaff(k, current, MovedDown(rect, vOffset)))
            return false;
        vOffset += h;
    }
    return true;
}

// Opens the list of a new system and writes its header, which must come before the staves of that
// system. Bracket and brace groups follow only when hidden staves are left out, since the groups
// count positions among the visible staves.
bool CEMF_FIN::BuildSystemHeader(std::int32_t systemHeight)
{
    finlist* systemList = m_root->NewSystem();
    chk_SystemHdr* header = systemList ? m_root->NewChunk<chk_SystemHdr>(systemList) : nullptr;
    if (!header)
        return false;
    // m_vOffset holds what the systems above on this page have gained from inserted staves, so the
    // header moves down with its staves.
    const TFinRect rect = MovedDown(m_walker.GetSystemRect(), m_vOffset);
    if (!Place(header, rect.left, rect.top) || !Width(header, rect.Width())
        || !Height(header, m_options.allStaves ? systemHeight : rect.Height()))
        return false;
    if (m_options.allStaves)
        return true;
    const CPageSystem* system = m_walker.GetSystem();
    const int count = m_walker.GetVisibleStaffCount();
    constexpr std::uint32_t kGroupBits = CPageStaff::kBracketGroup | CPageStaff::kBracketStart
        | CPageStaff::kBracketEnd | CPageStaff::kBraceGroup | CPageStaff::kBraceStart | CPageStaff::kBraceEnd;
    bool grouped = false;
    // Membership in a group is enough to create the group list, while the chunks in it are written
    // at the end flags.
    for (int j = 0; j < count; ++j)
        grouped = grouped || (system->GetVisibleStaff(j)->GetGroupFlags() & kGroupBits) != 0;
    if (!grouped)
        return true;
    finlist* groups = m_root->NewGroupList(systemList);
    if (!groups)
        return false;
    // Brackets are groups of kind 3, braces of kind 2, from their start staff to their end staff.
    auto group = [this, groups](std::uint8_t kind, int first, int last) {
        chk_StaffGrp* chunk = m_root->NewChunk<chk_StaffGrp>(groups);
        if (!chunk)
            return false;
        // The fields are packed by byte offset: the kind in byte 0, the first staff from byte 1
        // and the last from byte 3.
        chunk->SetByte(0, kind);
        chunk->SetShort(1, static_cast<std::int16_t>(first));
        chunk->SetShort(3, static_cast<std::int16_t>(last));
        return true;
    };
    // Both starts begin at 0, so an end flag with no start before it gives a group from the top
    // staff.
    int bracketStart = 0;
    int braceStart = 0;
    for (int j = 0; j < count; ++j) {
        const std::uint32_t flags = system->GetVisibleStaff(j)->GetGroupFlags();
        // The start is noted before the end is tested, so a staff with both flags forms a group of
        // its own. A bracket that starts on staff 1 and ends on staff 3 gives group(3, 1, 3).
        if (flags & CPageStaff::kBracketStart)
            bracketStart = j;
        if ((flags & CPageStaff::kBracketEnd) && !group(3, bracketStart, j))
            return false;
        if (flags & CPageStaff::kBraceStart)
            braceStart = j;
        if ((flags & CPageStaff::kBraceEnd) && !group(2, braceStart, j))
            return false;
    }
    return true;
}

// Opens a new staff and writes its header, with the position anchored to the page header and not
// to the system. The caller passes a rectangle already moved down. An unnamed header, as used for
// hidden staves, ends after the part and staff numbers.
bool CEMF_FIN::BuildStaffHeader(const TFinRect& rect, int staffNumber, bool named)
{
    chk_StaffHdr* header = m_root->NewChunk<chk_StaffHdr>(m_root->NewStaff());
    if (!header || !Anchor(header, niff::FourCC("pghd")) || !Place(header, rect.left, rect.top)
        || !Width(header, rect.Width()) || !Height(header, rect.Height()))
        return false;
    const CSystemManager* grid = m_walker.GetPart()->GetSystemManager();
    const CStaff* staff = grid->GetStaff(staffNumber);
    // A slot without a staff gives instrument -1 to the part lookup, and further down an empty
    // name.
    const int instrument = staff ? staff->GetTemplateIndex() : -1;
    if (!ShortTag(header, 32, GetPartId(instrument)) || !Id(header, staffNumber))
        return false;
    if (!named)
        return true;
    fixedchunk* name = m_options.longForms ? static_cast<fixedchunk*>(Chunk<chk_lText>())
                                           : static_cast<fixedchunk*>(Chunk<chk_Text>());
    if (!name)
        return false;
    SetTextField(*name, 0, Text(staff ? staff->GetName() : std::string()));
    // The flag is what marks the text chunk just written as the name of the staff.
    return Flag<tag_StaffName>(name);
}

// Writes a hidden staff as a header and barlines. visibleIndex chooses the staff whose barlines
// are borrowed, while staffNumber chooses the time entry and the number in the header, so the
// hidden staff counts its own measures in step with the visible one.
bool CEMF_FIN::BuildEmptyStaff(int staffNumber, int visibleIndex, const TFinRect& rect)
{
    if (staffNumber < 0 || staffNumber >= kMaxStaves)
        return Fail(kMsgTooManyStaves);
    m_time = &m_times[static_cast<std::size_t>(staffNumber)];
    if (!m_walker.SelectStaff(visibleIndex) || !BuildStaffHeader(rect, staffNumber, false))
        return false;
    m_staffHeight = rect.Height();
    m_measureRef = m_eventRef = TPoint { 0, m_staffHeight };
    // Just the very first item can be the opening barline; after an item of another type the next
    // barline closes a measure. BuildStaffObjects goes by the same rule.
    bool first = true;
    for (const CFinItem& item : m_walker.GetItems()) {
        if (item.type == MakeTag("brln")) {
            if (!BuildBarline(item, first))
                return false;
        }
        first = false;
    }
    return true;
}

// ---- the staff walk ----

bool CEMF_FIN::BuildStaffObjects()
{
    const std::vector<CFinItem>& items = m_walker.GetItems();
    m_staffHeight = m_walker.GetStaffRect(m_walker.GetStaffIndex()).Height();
    // Positions within the staff are counted from its bottom edge and from the last barline or
    // event. Before the first barline the horizontal reference is 0.
    m_measureRef = m_eventRef = TPoint { 0, m_staffHeight };
    // Grace run, stem and voice belong to one staff. A leftover stem would otherwise lend its
    // duration to a note of this staff that has no stem of its own.
    ClearGraceRun();
    m_currentStem = nullptr;
    m_currentVoice = nullptr;
    std::size_t start = 0;
    if (!items.empty() && items.front().type == MakeTag("brln")) {
        // An opening barline has no measure before it, so it is built with first set and gets no
        // closing time slice.
        if (!BuildBarline(items.front(), true))
            return false;
        start = 1;
    }
    for (std::size_t i = start; i < items.size(); ++i) {
        const CFinItem& item = items[i];
        m_currentIndex = i;
        const std::uint32_t type = item.type;
        bool ok = true;
        // Failures count differently by type. Those handled in the first branches end the staff,
        // while the last branch clears ends, so a clef, hairpin or text that fails is passed over
        // unless the root has recorded a failure. Unknown types are skipped.
        bool ends = true;
        if (type == MakeTag("brln")) {
            ok = BuildBarline(item, false);
        } else if (type == MakeTag("vert")) {
            ok = BuildVerticalEvent(item, i);
        } else if (type == MakeTag("stem")) {
            // The stem comes first because it sets the current stem and its point. Slurs met
            // earlier have waited in m_pendingSlurs for it.
            ok = BuildStem(item) && BuildPendingSlurs() && BuildPendingTrills();
        } else if (type == MakeTag("rest")) {
            ok = BuildRest(item);
        } else if (type == MakeTag("note")) {
            ok = BuildNote(item);
        } else if (type == MakeTag("bea~")) {
            ok = BuildBeam(item);
        } else if (type == MakeTag("acc[")) {
            ok = BuildAccelerando(item, i);
        } else if (type == MakeTag("brth")) {
            ok = BuildBreath(item);
        } else if (type == MakeTag("cre[")) {
            ok = BuildCrescendoText(item);
        } else if (type == MakeTag("kysg")) {
            ok = BuildKeySignature(item);
        } else if (type == MakeTag("temp")) {
            ok = BuildTempoText(item);
        } else {
            ends = false;
            if (type == MakeTag("al8[") || type == MakeTag("al8]"))
                ok = BuildOctave(item, type == MakeTag("al8["));
            else if (type == MakeTag("clef"))
                ok = BuildClef(item);
            else if (type == MakeTag("dyn[") || type == MakeTag("dyn]"))
                ok = BuildHairpin(item, type == MakeTag("dyn["));
            else if (type == MakeTag("dyns"))
                ok = BuildDynamic(item);
            else if (type == MakeTag("fing"))
                ok = BuildFingering(item);
            else if (type == MakeTag("pedl"))
                ok = BuildPedal(item);
            else if (type == MakeTag("repe"))
                ok = BuildJump(item);
            else if (type == MakeTag("slu["))
                m_pendingSlurs.push_back({ &item });
            else if (type == MakeTag("slu]"))
                ok = BuildSlurEnd(item);
            else if (type == MakeTag("temk"))
                ok = BuildTempoMark(item);
            else if (type == MakeTag("text"))
                ok = BuildTextBlock(item);
            else if (type == MakeTag("tmsg"))
                ok = BuildTimeSignature(item);
            else if (type == MakeTag("tri[") || type == MakeTag("tri]"))
                ok = BuildTrill(item, type == MakeTag("tri["));
            else if (type == MakeTag("tup[") || type == MakeTag("tup]"))
                ok = BuildTuplet(item, type == MakeTag("tup["));
        }
        if (m_root->HasFailed())
            return false;
        if (!ok && ends)
            return false;
        // A clef with no key signature right after it is followed by an empty one, with code 0, at
        // the right edge of the clef. The vertical value leads from the bottom of the staff up to
        // its top.
        if (type == MakeTag("clef") && (i + 1 >= items.size() || items[i + 1].type != MakeTag("kysg"))) {
            chk_KeySgn* key = Chunk<chk_KeySgn>();
            if (!key || !Place(key, item.right - m_eventRef.x, -m_eventRef.y))
                return false;
            key->SetSignedByte(0, 0);
        }
    }
    // Slurs, trills and tempo texts still waiting for a stem or an event at the end of the staff are dropped:
    // they point into this staff's items.
    m_pendingSlurs.clear();
    m_pendingTrills.clear();
    m_pendingAccelerandos.clear();
    return !m_root->HasFailed();
}

// Closes the running measure with a time slice of kind 2, writes the bar signs and opens the next
// measure with a slice of kind 1. An object that is no barline chunk still counts as a plain
// barline and takes its measure number from the time entry.
bool CEMF_FIN::BuildBarline(const CFinItem& item, bool first)
{
    const auto* barline = dynamic_cast<const CBarlineChunk*>(item.object);
    const int measure = barline ? barline->GetMeasureNumber() : m_time->GetReferenceMeasure();
    if (!first) {
        // The time must advance before the slice reads it, or the slice would carry the time of
        // the last event.
        m_time->NextEvent(measure);
        chk_TimeSlice* slice = Chunk<chk_TimeSlice>();
        if (!slice)
            return false;
        slice->SetByte(0, 2);
        slice->SetRational(1, m_time->GetEventTime());
        if (!Place(slice, item.x - m_measureRef.x, m_measureRef.y))
            return false;
    }
    if (!BuildBarlineChunks(first || !barline ? 1 : barline->GetKind()))
        return false;
    // This has to follow the closing slice, which belongs to the old measure, and precede the
    // opening one, which reads the new start.
    m_time->StartMeasure(measure, barline ? barline->GetEndingNumber() : 0, barline && barline->IsEndingClosed());
    chk_TimeSlice* start = Chunk<chk_TimeSlice>();
    if (!start)
        return false;
    start->SetByte(0, 1);
    start->SetRational(1, m_time->GetMeasureStart());
    if (!Place(start, item.x - m_measureRef.x, m_measureRef.y))
        return false;
    // Both slices are placed from the previous barline, so the references move after them. The
    // vertical reference stays at the bottom of the staff.
    m_measureRef.x = m_eventRef.x = item.x;
    ClearGraceRun();
    return true;
}

// An ordinary event writes a time slice, and a run of grace events shares one slice with the main
// event after it. The first grace event opens the run and its slice, later ones return at once,
// and the main event closes the run.
bool CEMF_FIN::BuildVerticalEvent(const CFinItem& item, std::size_t index)
{
    const auto* event = static_cast<const CVerticalEventChunk*>(item.object);
    if (!event->IsGrace()) {
        if (m_grace.events == 0) {
            m_time->NextEvent(0);
            chk_TimeSlice* slice = Chunk<chk_TimeSlice>();
            if (!slice)
                return false;
            slice->SetByte(0, 2);
            slice->SetRational(1, m_time->GetEventTime());
            if (!Place(slice, item.left - m_measureRef.x, m_measureRef.y))
                return false;
            m_eventRef.x = item.left;
        }
        if (!BuildLyrics(item, index))
            return false;
        // The run must be closed before the main stem arrives, because BuildStem takes
        // m_grace.events above 0 as the sign of a grace stem.
        ClearGraceRun();
        std::vector<const CFinItem*> waiting;
        waiting.swap(m_pendingAccelerandos);
        for (const CFinItem* text : waiting)
            if (!WriteAccelerando(*text))
                return false;
        return true;
    }
    if (m_grace.events > 0)
        return true;
    StartGraceRun(index);
    m_time->NextEvent(0);
    // With a main note known, the shared slice stands at that note's left edge, since the main
    // event will not write another.
    const std::int32_t x = m_grace.haveMainLeft ? m_grace.mainLeft : item.left;
    chk_TimeSlice* slice = Chunk<chk_TimeSlice>();
    if (!slice)
        return false;
    slice->SetByte(0, 2);
    slice->SetRational(1, m_time->GetEventTime());
    if (!Place(slice, x - m_measureRef.x, m_measureRef.y))
        return false;
    m_eventRef.x = x;
    return true;
}

// Looks ahead from the first grace event to the first ordinary stem or the barline, counts the
// grace events and works out by which factor their written values shrink. The result replaces
// m_grace, which BuildStem and BuildNote then use for the whole run.
void CEMF_FIN::StartGraceRun(std::size_t index)
{
    const std::vector<CFinItem>& items = m_walker.GetItems();
    TGraceRun run;
    CRational total(0, 1);
    bool inGrace = false;
    bool haveMain = false;
    CRational main(0, 1);
    for (std::size_t i = index; i < items.size(); ++i) {
        const CFinItem& item = items[i];
        if (item.type == MakeTag("brln"))
            break;
        if (item.type == MakeTag("vert")) {
            inGrace = static_cast<const CVerticalEventChunk*>(item.object)->IsGrace();
            if (inGrace)
                ++run.events;
            else
                run.mainLeft = item.left;
            continue;
        }
        if (item.type != MakeTag("stem"))
            continue;
        const auto* stem = static_cast<const CStemChunk*>(item.object);
        const int code = stem->GetDurationCode();
        if (inGrace) {
            // The range test keeps the shift valid; other codes add nothing. Three grace stems of
            // code 5 are 1/8 each and give a total of 3/8.
            if (code >= 2 && code < 32)
                total += CRational(1, std::int64_t(1) << (code - 2));
            continue;
        }
        main = m_time->GetDuration(code, stem->GetDots(), false);
        haveMain = true;
        break;
    }
    // A count above 0 is how the other methods know that a run is open, so it must not stay 0.
    if (run.events == 0)
        run.events = 1;
    // Without a main note, or without grace stems to share its time, the grace notes take a quarter of their
    // written values.
    if (haveMain && total.IsValid() && total.GetNumerator() > 0 && main.IsValid()) {
        CRational factor = (main.Scaled(2) * total.Reciprocal()).Reduce();
        // The share is capped at 1 before it is quartered, so grace notes take at most a quarter
        // of their written values.
        if (CRational(1, 1) < factor || !factor.IsValid())
            factor = CRational(1, 1);
        run.factor = (factor * CRational(1, 4)).Reduce();
        run.haveMainLeft = true;
    } else {
        run.factor = CRational(1, 4);
        run.noMainNote = !haveMain;
        run.haveMainLeft = haveMain;
    }
    run.offset = CRational(0, 1);
    m_grace = run;
}
