/*
 * Reads a NIFF file into a new part of a score. The file is opened and its counts and units are
 * checked first; then instruments, titles and fonts are taken over, and the walk goes over the
 * pages twice. The first pass makes pages, lines and staves from the file's rectangles, the second
 * fills them with barlines, notes and other symbols. The scale, the part and the builder are set
 * up by Import before the walk and shared by its steps. Finish must follow Import to complete what
 * was built.
 */
#include "exchange/NiffImport.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "core/instruments/InstrumentTemplateTable.h"
#include "core/textstyles/TextStyles.h"
#include "exchange/NiffFormat.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/Measure.h"
#include "score/PageLayout.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/StaffGroups.h"
#include "score/Score.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "undo/OperationTransaction.h"

using niff::FourCC;

using namespace niff::tags;

namespace {

// Saturates instead of wrapping, so an absurd coordinate in the file ends at the limit of the
// range and keeps its sign.
std::int32_t Clamp32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

CNiffImport::CNiffImport(CScore& score)
    : m_score(score)
{
}

CNiffImport::~CNiffImport() = default;

// Answers how many score units one file unit takes, or 0 when the file's units cannot be used. The
// units are first brought to a count per inch, by which 9144 is divided: 300 per inch gives 9144 /
// 300 = 30, the fraction being dropped.
std::int32_t CNiffImport::PageScale(int standardUnits, int absoluteUnits)
{
    std::int64_t perInch = 0;
    switch (standardUnits) {
    case 0: // no standard unit: the absolute units are taken as parts of an inch
    case 1:
        perInch = absoluteUnits;
        break;
    case 2:
        // A count per centimetre: 120 gives 304 per inch and so a scale of 30.
        perInch = static_cast<std::int64_t>(absoluteUnits * 2.54);
        break;
    case 3:
        perInch = static_cast<std::int64_t>(absoluteUnits) * 72;
        break;
    default:
        return 0;
    }
    // Also keeps the division below from dividing by zero.
    if (perInch <= 0)
        return 0;
    // More than 9144 units per inch would divide down to 0, which the caller takes for a refusal;
    // such fine units get 1 instead.
    return static_cast<std::int32_t>(std::max<std::int64_t>(1, 9144 / perInch));
}

// ---- tags ----

bool CNiffImport::HasTag(const CNiffChunk& chunk, std::uint8_t tag) const
{
    return static_cast<bool>(m_reader.FindTag(chunk, tag));
}

bool CNiffImport::TagShort(const CNiffChunk& chunk, std::uint8_t tag, std::int16_t& value) const
{
    // A missing tag and one with fewer than two data bytes both answer false and leave the value
    // alone, so a caller's default survives.
    const CNiffTag found = m_reader.FindTag(chunk, tag);
    return found && found.GetData().GetShort(0, value);
}

bool CNiffImport::TagByte(const CNiffChunk& chunk, std::uint8_t tag, std::size_t pos, std::uint8_t& value) const
{
    const CNiffTag found = m_reader.FindTag(chunk, tag);
    return found && found.GetData().GetByte(pos, value);
}

bool CNiffImport::Place(const CNiffChunk& chunk, std::int32_t& x, std::int32_t& y) const
{
    const CNiffTag found = m_reader.FindTag(chunk, kTagAbsPlace);
    // Both coordinates are read into locals first: a tag that holds only x changes neither result.
    // They are handed on in file units, not yet scaled.
    std::int16_t sx = 0;
    std::int16_t sy = 0;
    if (!found || !found.GetData().GetShort(0, sx) || !found.GetData().GetShort(2, sy))
        return false;
    x = sx;
    y = sy;
    return true;
}

TNiffRect CNiffImport::ScaleRect(const TNiffRect& rect) const
{
    // Widening to 64 bits before each product keeps it from overflowing. Right and bottom are
    // built from the scaled corner plus the scaled extent: at scale 30, left 10 and right 110
    // become 300 and 300 + 100 * 30 = 3300.
    TNiffRect scaled;
    scaled.left = Clamp32(static_cast<std::int64_t>(rect.left) * m_scale);
    scaled.top = Clamp32(static_cast<std::int64_t>(rect.top) * m_scale);
    scaled.right = Clamp32(scaled.left + (static_cast<std::int64_t>(rect.right) - rect.left) * m_scale);
    scaled.bottom = Clamp32(scaled.top + (static_cast<std::int64_t>(rect.bottom) - rect.top) * m_scale);
    return scaled;
}

// ---- entry ----

namespace {

// The file's parts hold its staves in order, each part as many as its description says. A part of two or more
// staves is one instrument (a piano), and so are neighbouring parts that carry one part id (a writer that gives
// every staff a description of its own repeats the id): such a group gets its brace. Nothing when the counts do
// not add up to the staves made.
void BraceMultiStaffParts(const CNiffRead& reader, CSystemManager& grid)
{
    // The staff count stands behind the part id and two string offsets: at byte 2 + 2 * 2 = 6 in
    // the short forms, at 2 + 2 * 4 = 10 in the long ones.
    const std::size_t offsetSize = reader.IsLongForms() ? 4 : 2;
    struct TGroup {
        std::int16_t id = 0;
        int staves = 0;
    };
    std::vector<TGroup> groups;
    int sum = 0;
    for (int i = 0; i < reader.GetPartCount(); ++i) {
        const CNiffBytes content = reader.GetPart(i).GetContent();
        std::int16_t id = 0;
        std::uint8_t staves = 0;
        if (!content.GetShort(0, id) || !content.GetByte(2 + 2 * offsetSize, staves))
            return;
        // A count of 0 leaves it open: the only part of a file then holds every staff.
        if (staves == 0 && reader.GetPartCount() == 1)
            staves = static_cast<std::uint8_t>(std::min(grid.GetStaffCount(), 255));
        // With several parts an open count cannot be shared out among them, so no brace is made at
        // all.
        if (staves == 0)
            return;
        // Only the group just before is compared, so equal ids that are not neighbours stay apart.
        // Three parts of one staff with ids 0, 0 and 1 give a group of two staves and a group of
        // one, and one brace over staves 0 and 1.
        if (!groups.empty() && groups.back().id == id)
            groups.back().staves += staves;
        else
            groups.push_back({id, staves});
        sum += staves;
    }
    // The braces go by staff index alone; with a different total they would land on the wrong
    // staves.
    if (sum != grid.GetStaffCount())
        return;
    int first = 0;
    for (const TGroup& group : groups) {
        if (group.staves > 1)
            BraceStaves(grid, first, first + group.staves - 1);
        first += group.staves;
    }
}

}  // namespace

// Answers 0 when the file is refused, with the reason in m_message, and 1 when the part was built.
// A walk that stops at a system it cannot read still counts as 1, because what was built before
// stays.
int CNiffImport::Import(COperationTransaction& transaction, const std::string& path)
{
    m_path = path;
    if (!m_reader.Open(path)) {
        m_message = m_reader.GetLastMessage();
        return 0;
    }
    // The counts and the scale are checked before anything in the score is touched, so a file
    // refused here leaves no trace in it.
    if (!CheckCounts()) {
        m_message = platform::LoadString(niff::kMsgBadCounts);
        platform::MessageBox(m_message, platform::Buttons::Ok, platform::Icon::Information);
        return 0;
    }
    m_scale = PageScale(m_reader.GetStandardUnits(), m_reader.GetAbsoluteUnits());
    if (m_scale <= 0) {
        m_message = platform::LoadString(niff::kMsgBadCounts);
        platform::MessageBox(m_message, platform::Buttons::Ok, platform::Icon::Information);
        return 0;
    }
    ImportPartsAndInfo();

    auto part = std::make_unique<CPart>(transaction.NewObjectId());
    const std::uint32_t staffId = transaction.NewObjectId();
    const std::uint32_t systemId = transaction.NewObjectId();
    const std::uint32_t measureId = transaction.NewObjectId();
    const std::uint32_t beginId = transaction.NewObjectId();
    const std::uint32_t endId = transaction.NewObjectId();
    part->Init(&m_score, staffId, systemId, measureId, beginId, endId);
    // The templates are copied, changed and set back. The layout list is emptied because SetupPage
    // appends one layout for each page of the file.
    CPageTemplates templates = part->GetPageTemplates();
    templates.SetMode(CPageTemplates::kFromRecognition);
    templates.Layouts().clear();
    part->SetPageTemplates(templates);
    // The score owns the part from here on; m_part only points to it. The builder works on that
    // part, so it can be made only now.
    m_part = m_score.AddPart(std::move(part));
    m_builder = std::make_unique<CNiffScoreBuilder>(m_score, transaction, *m_part);
    ImportFonts();
    if (!Walk())
        return 0;
    // Has to wait for the walk, which makes the staves that the parts' counts are compared with.
    BraceMultiStaffParts(m_reader, *m_part->GetSystemManager());
    return 1;
}

void CNiffImport::Finish()
{
    // Does nothing on a second call, or when Import gave up before it made the builder.
    if (m_finished || !m_builder)
        return;
    m_finished = true;
    m_builder->Finish();
}

// Accepts a file only if it has a page, each page has 1 to kMaxSystems systems, each system 1 to
// kMaxStaves staves, and each staff exactly five lines. One staff that differs refuses the whole
// file.
bool CNiffImport::CheckCounts()
{
    const int pages = m_reader.GetPageCount();
    if (pages < 1)
        return false;
    for (int p = 0; p < pages; ++p) {
        const int systems = m_reader.GetSystemCount(p);
        if (systems < 1 || systems > kMaxSystems)
            return false;
        for (int s = 0; s < systems; ++s) {
            const int staves = m_reader.GetStaffCount(p, s);
            if (staves < 1 || staves > kMaxStaves)
                return false;
            for (int f = 0; f < staves; ++f) {
                if (m_reader.GetStaffLineCount(p, s, f) != 5)
                    return false;
            }
        }
    }
    return true;
}

void CNiffImport::ImportPartsAndInfo()
{
    const bool longForms = m_reader.IsLongForms();
    CInstrumentTemplateTable& table = m_score.GetInstrumentTemplates();
    for (int i = 0; i < m_reader.GetPartCount(); ++i) {
        const CNiffBytes content = m_reader.GetPart(i).GetContent();
        std::int32_t nameOffset = niff::kNoText;
        std::int32_t abbreviationOffset = niff::kNoText;
        const std::size_t offsetSize = longForms ? 4 : 2;
        // A part too short to hold both string offsets gets no table entry; the parts after it are
        // still read.
        if (!m_reader.GetStringOffset(content, 2, nameOffset)
            || !m_reader.GetStringOffset(content, 2 + offsetSize, abbreviationOffset))
            continue;
        std::int8_t transposition = 0;
        // The result may be ignored: when the byte is missing, the transposition stays 0. It is
        // byte 9 in the short forms and byte 13 in the long ones, the last of the fixed part.
        content.GetSignedByte(2 + 2 * offsetSize + 3, transposition);
        const int entry = table.Add();
        if (entry < 0)
            break; // the table is full
        table.SetName(entry, m_reader.GetString(nameOffset).substr(0, CInstrumentTemplate::kNameSize - 1));
        table.SetAbbreviation(
            entry, m_reader.GetString(abbreviationOffset).substr(0, CInstrumentTemplate::kAbbreviationSize - 1));
        table.GetEntry(entry).transposition = transposition;
    }
    const CNiffChunk info = m_reader.GetInfoList();
    // An empty chunk asks for the first member, and an empty chunk in return ends the loop.
    for (CNiffChunk member = m_reader.NextChild(info, {}); member; member = m_reader.NextChild(info, member)) {
        const CNiffBytes content = member.GetContent();
        std::string text(reinterpret_cast<const char*>(content.GetData()), content.GetSize());
        // Drops a closing zero and whatever follows it; without a zero find answers npos and the
        // text stays whole.
        text = text.substr(0, text.find('\0'));
        if (member.GetId() == FourCC("INAM"))
            m_score.SetTitle(text);
        else if (member.GetId() == FourCC("IART"))
            m_score.SetComposer(text);
    }
}

void CNiffImport::ImportFonts()
{
    CETextStyleMgr& styles = m_score.GetTextStyles();
    const std::size_t offsetSize = m_reader.IsLongForms() ? 4 : 2;
    for (int i = 0; i < m_reader.GetFontCount(); ++i) {
        const CNiffBytes content = m_reader.GetFont(i).GetContent();
        std::int32_t nameOffset = niff::kNoText;
        std::int16_t size = 0;
        std::uint8_t style = 0;
        // The name offset is followed by the size, and the style is the last fixed byte: 8 in the
        // short forms, 10 in the long ones.
        if (!m_reader.GetStringOffset(content, 0, nameOffset) || !content.GetShort(offsetSize, size)
            || !content.GetByte(offsetSize + 6, style))
            continue;
        const std::string face = m_reader.GetString(nameOffset);
        // A stored size of 240 gives 240 * 0.05 = 12 and so a height of -12; fractions are cut off
        // before the sign is changed.
        const std::int32_t height = -static_cast<std::int32_t>(size * 0.05);
        const bool bold = style & 1;
        const bool italic = style & 2;
        const bool underline = style & 4;
        bool found = false;
        // A font counts as known when height, bold, italic, underline and face all agree. Styles
        // added in this loop are searched as well, so a font that the file lists again can be
        // recognised.
        for (int s = 0; s < styles.GetSize() && !found; ++s) {
            const tagETextStyle& existing = styles.GetAt(s);
            found = existing.font.height == height && (existing.font.weight == 700) == bold
                && (existing.font.italic != 0) == italic && (existing.font.underline != 0) == underline
                && existing.font.faceName == face;
        }
        if (found)
            continue;
        tagETextStyle made;
        made.SetName(face.substr(0, tagETextStyle::kNameSize - 1));
        made.font.height = height;
        // Bold is stored as exactly 700, the value that the search above tests for.
        made.font.weight = bold ? 700 : 0;
        made.font.italic = italic ? 1 : 0;
        made.font.underline = underline ? 1 : 0;
        made.font.charSet = 1;
        made.SetFaceName(face.substr(0, TLogFont::kFaceNameSize - 1));
        styles.Add(made);
    }
}

// ---- the walk ----

bool CNiffImport::Walk()
{
    // The geometry of all pages is laid out before any symbol is read. Both passes go through
    // pages and systems in the same order, which is how the builder's lines and the file's systems
    // stay matched.
    const std::vector<TNiffPageRec>& pages = m_reader.GetPages();
    const std::vector<TNiffSystemRec>& systems = m_reader.GetSystems();
    for (int p = 0; p < static_cast<int>(pages.size()); ++p) {
        SetupPage(p);
        // SetupPage has just appended this page's layout, so it is the last one.
        const CPageLayout layout = m_part->GetPageTemplates().Layouts().back();
        const TNiffPageRec& page = pages[static_cast<std::size_t>(p)];
        for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s) {
            SetupSystem(s, layout);
            const TNiffSystemRec& system = systems[static_cast<std::size_t>(s)];
            for (int f = 0; f < system.staffCount; ++f)
                SetupStaff(system.firstStaff + f, f);
        }
        // The space below each staff: half the gap to the next staff, the rest of the page for the last one.
        const std::int32_t pageHeight = Clamp32(static_cast<std::int64_t>(page.height) * m_scale);
        // The list runs over all systems of the page, so the last staff of one system shares its
        // gap with the first staff of the next. A bottom at 1000 and a next top at 1600 give 300
        // below.
        for (std::size_t i = 0; i < m_pageMeasures.size(); ++i) {
            const std::int32_t below = i + 1 < m_pageMeasures.size()
                ? (m_pageRects[i + 1].top - m_pageRects[i].bottom) / 2
                : pageHeight - m_pageRects[i].bottom - 1;
            // Overlapping staves, or one that reaches past the page's end, would give a negative
            // space; it becomes 0.
            m_pageMeasures[i]->SetParam(CMeasure::kSpaceBelow, std::max(0, below));
        }
        // Emptied for each page, or the next one would measure gaps to staves of this one.
        m_pageMeasures.clear();
        m_pageRects.clear();
    }

    m_builder->ResetLines();
    for (const TNiffPageRec& page : pages) {
        for (int s = page.firstSystem; s < page.firstSystem + page.systemCount; ++s) {
            if (!m_builder->NextLine())
                return true;
            if (!ImportSystem(s)) {
                // The walk stops; what was built stays, and no tie is made.
                const std::string stored = platform::LoadString(niff::kMsgNoGraphics);
                // The path takes the place of "%1"; a text without that mark is shown as it is.
                m_message = stored;
                if (const std::size_t at = stored.find("%1"); at != std::string::npos)
                    m_message = stored.substr(0, at) + m_path + stored.substr(at + 2);
                platform::MessageBox(m_message, platform::Buttons::Ok, platform::Icon::Information);
                m_ties.clear();
                return true;
            }
        }
    }
    // Ties wait until every system is read, since the two notes of a tie can stand in different
    // systems.
    CreateTies();
    return true;
}

void CNiffImport::SetupPage(int page)
{
    const TNiffPageRec& record = m_reader.GetPages()[static_cast<std::size_t>(page)];
    CPageLayout layout;
    layout.width = Clamp32(static_cast<std::int64_t>(record.width) * m_scale);
    layout.height = Clamp32(static_cast<std::int64_t>(record.height) * m_scale);
    layout.paperType = CPageLayout::kCustom;
    // Both distances start at the largest value and shrink to the smallest found among the page's
    // systems.
    std::int64_t smallestLeft = std::numeric_limits<std::int32_t>::max();
    std::int64_t smallestRight = std::numeric_limits<std::int32_t>::max();
    const std::vector<TNiffSystemRec>& systems = m_reader.GetSystems();
    for (int s = record.firstSystem; s < record.firstSystem + record.systemCount; ++s) {
        const TNiffRect rect = ScaleRect(systems[static_cast<std::size_t>(s)].rect);
        smallestLeft = std::min<std::int64_t>(smallestLeft, rect.left);
        smallestRight = std::min<std::int64_t>(smallestRight, static_cast<std::int64_t>(layout.width) - rect.right);
    }
    // With a page width of 6000 and one system from 500 to 5600, the right distance is 400 and the
    // left 500: the right margin becomes 400, and so does the left, which takes the smaller of the
    // two. A system that sticks out of the page gives 0, not a negative margin.
    layout.rightMargin = Clamp32(std::max<std::int64_t>(0, smallestRight));
    layout.leftMargin = Clamp32(std::max<std::int64_t>(0, std::min(smallestLeft, smallestRight)));
    layout.topMargin = 0;
    layout.bottomMargin = 0;
    CPageTemplates templates = m_part->GetPageTemplates();
    templates.AddPage(layout);
    m_part->SetPageTemplates(templates);
    // The first staff of the new page must not measure its gap from the last staff of the page
    // before.
    m_havePrevious = false;
}

// Opens the line that the SetupStaff calls after it fill, so it has to run once before the staves
// of each system.
void CNiffImport::SetupSystem(int system, const CPageLayout& layout)
{
    (void)system;
    (void)layout;
    // The line's indents stay 0: in this score model they would move the note area of the line's first column,
    // whose positions the file's staves give from the staff's left edge.
    m_builder->NewLine();
}

void CNiffImport::SetupStaff(int staff, int indexInSystem)
{
    const TNiffStaffRec& record = m_reader.GetStaves()[static_cast<std::size_t>(staff)];
    // A negative staff id means the file names none; the position within the system is used then.
    const int index = record.staffId >= 0 ? record.staffId : indexInSystem;
    const TNiffRect rect = ScaleRect(record.rect);
    // A staff id names one of the staves a system may have: the exporter numbers the staves of the part, so a
    // part whose upper staves are hidden writes higher ids than it writes staves.
    CMeasure* measure = m_builder->AddStaff(index, staff, rect, kMaxStaves);
    // A staff the builder does not take is left out of the spacing as well: the next one measures
    // its gap from the last staff that was placed.
    if (!measure)
        return;
    // Half the gap goes above this staff, and Walk gives the other half to the staff before it.
    // The first staff of a page gets the full distance from the top edge.
    const std::int32_t above = m_havePrevious ? (rect.top - m_previousStaff.bottom) / 2 : rect.top;
    measure->SetParam(CMeasure::kSpaceAbove, std::max(0, above));
    m_previousStaff = rect;
    m_havePrevious = true;
    // The two lists grow together, because Walk reads a measure and its rectangle by the same
    // index.
    m_pageMeasures.push_back(measure);
    m_pageRects.push_back(rect);
}

bool CNiffImport::ImportSystem(int system)
{
    const TNiffSystemRec& record = m_reader.GetSystems()[static_cast<std::size_t>(system)];
    const std::vector<TNiffStaffRec>& staves = m_reader.GetStaves();
    const std::vector<CNiffScoreBuilder::TLineStaff>& lineStaves = m_builder->GetLineStaves();
    // A system without placed staves is passed over and is no failure; only unreadable barlines
    // answer false.
    if (record.staffCount < 1 || lineStaves.empty())
        return true;
    // The barlines are read once for the whole system, from its first placed staff, and before the
    // symbols of any staff.
    m_builder->SelectStaff(0);
    if (!ImportBarlines(staves[static_cast<std::size_t>(lineStaves.front().niffStaff)], system))
        return false;
    // The staves in the order the geometry pass placed them, each with its own NIFF staff.
    for (int n = 0; n < static_cast<int>(lineStaves.size()); ++n) {
        // niffStaff is the index that SetupStaff passed to the builder. It is needed because the
        // position in the line differs from the file's when a staff was not taken.
        m_builder->SelectStaff(n);
        ImportStaff(staves[static_cast<std::size_t>(lineStaves[static_cast<std::size_t>(n)].niffStaff)]);
    }
    return true;
}

void CNiffImport::ImportStaff(const TNiffStaffRec& staff)
{
    // Kept in file units, unlike the scaled rectangles of the geometry pass.
    m_staffRect = staff.rect;
    ImportMeasureSymbols(staff);
    // The second pass over the events runs only if the first one succeeds; the other symbols are
    // read in either case.
    if (ImportEvents(staff, 0))
        ImportEvents(staff, 1);
    ImportOtherSymbols(staff);
    // Slurs and trills come last, when the events and symbols of this staff have been read.
    CreateSlurs();
    CreateTrills();
}

bool CScore::ImportNiff(COperationTransaction& transaction, const std::string& path)
{
    CNiffImport import(*this);
    // The result is kept until Finish has run, so that even a part whose import failed late is
    // completed.
    const int result = import.Import(transaction, path);
    // The part made before a later failure is completed all the same: it stays in the score.
    import.Finish();
    return result != 0;
}
