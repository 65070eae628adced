// The MusicXML exporter's measures: the measure elements of each column, the "print" layout, the attributes, the
// barlines with their endings, repeats and jump signs, and the time cursor that keeps the voices of all staves
// aligned with "backup" and "forward".
#include <algorithm>

#include "exchange/MusicXmlWriter.h"
#include "core/instruments/InstrumentTemplateTable.h"
#include "exchange/XmlWriter.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/DurationChunk.h"
#include "notation/JumpChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/PageStaff.h"
#include "render/PageSystem.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"

namespace {

// The column of a MusicXML part at a measure index.
CSystem* ColumnAt(const TMusicXmlPart& part, int index)
{
    // The first staff answers for the whole part, so part.staves must hold at least one staff:
    // front() on an empty vector is undefined. A staff without a system manager gives null, which
    // callers have to check.
    const CSystemManager* grid = part.staves.front()->GetSystemManager();
    return grid != nullptr ? grid->GetSystem(index) : nullptr;
}

// The measure length in divisions by the column's time signature; a denominator of 0 (the symbol signatures)
// counts as the numerator.
std::int32_t MeasureLength(const CSystem& column, std::int32_t divisions)
{
    // Without a time signature the measure counts as four quarters, matching the 4/4 that
    // WriteTime writes for a null signature.
    const CTimeSignatureChunk* signature = column.GetTimeSignature();
    if (signature == nullptr)
        return divisions * 4;
    const std::int64_t numerator = signature->GetNumerator();
    // A symbol signature has denominator 0 and takes its numerator instead, so 4 over 0 is
    // measured as 4/4 and 2 over 0 as 2/2. The 64-bit type also keeps the product in the return
    // line from overflowing 32 bits.
    const std::int64_t denominator = signature->GetDenominator() != 0 ? signature->GetDenominator() : numerator;
    // Reached by a numerator and denominator that are both 0, or by a negative value; the fallback
    // avoids a division by zero.
    if (denominator <= 0)
        return divisions * 4;
    // Divisions are counted per quarter note, hence the factor 4. With 480 divisions, 6/8 gives
    // 480 * 6 * 4 / 8 = 1440. Multiplying before dividing keeps the precision; a remainder is cut
    // off.
    return static_cast<std::int32_t>(divisions * numerator * 4 / denominator);
}

// The row's vertical spacing: the margin it keeps above and below its staves.
std::int32_t VerticalSpacing(const CPageSystem& row)
{
    // Covers both sides together; WritePrint halves it again to get the margin on one side of a
    // row.
    return 2 * row.GetSpaceAround();
}

std::int32_t LineSpacing(const CMeasure& measure)
{
    return measure.GetParam(CMeasure::kStaffSpacing);
}

void WriteEmptyWithAttribute(CXmlWriter& xml, const char* name, const char* attribute, const std::string& value)
{
    // The second argument makes the element an empty one, so no EndElement follows; the third
    // keeps the start tag open for the attribute until CloseStartTag.
    xml.OpenElement(name, true, true);
    xml.WriteAttribute(attribute, value);
    xml.CloseStartTag();
}

}  // namespace

// Returns the page row whose first column is the given one, or null when the column lies further
// along its row or in no row. WriteMeasure uses the answer to choose between a full "print"
// element and a plain "no new system".
const CPageSystem* CMusicXmlWriter::LineStartedBy(const CSystem& column)
{
    const CPart* part = column.GetPart();
    if (part == nullptr)
        return nullptr;
    // The columns of a part are mapped to their rows once, the first time the part is asked about.
    // Later questions are a lookup instead of a search through the rows for each measure. The map
    // is not refreshed, so the layout must stay as it is while the writer works.
    auto [rows, added] = m_rowOfColumn.try_emplace(part);
    if (added) {
        const CPageSystemList& list = part->GetPageSystems();
        for (int i = 0; i < list.GetCount(); ++i) {
            const CPageSystem* row = list.GetAt(i);
            for (const CRowColumn& each : row->GetColumns())
                rows->second.try_emplace(each.system, row);  // the first row that holds a column, as a search finds
        }
    }
    const auto found = rows->second.find(&column);
    const CPageSystem* row = found != rows->second.end() ? found->second : nullptr;
    // Being in a row is not enough: only the column at the row's start begins a line.
    return row != nullptr && row->GetFirstSystem() == &column ? row : nullptr;
}

// Writes one column as one or more measure elements. Within each, the order is layout, attributes,
// left barline, the staves one after another, repeat stops and right barline. The staves share a
// single time line in MusicXML, so the cursor is wound back to the measure's start before each
// further staff.
void CMusicXmlWriter::WriteMeasure(CXmlWriter& xml, const TMusicXmlPart& part, int index)
{
    const CSystem* column = ColumnAt(part, index);
    if (column == nullptr)
        return;
    if (index > 0)
        xml.WriteSeparatorComment();
    // Measure counts of 0 and 1 both mean a plain column that is written once.
    const int count = column->GetMeasureCount() < 2 ? 1 : column->GetMeasureCount();
    const CBarlineChunk* begin = column->GetBeginBarline();
    const CBarlineChunk* end = column->GetEndBarline();
    // The begin barline knows the printed number; without one the position in the grid is used,
    // counted from 1. A multi-measure rest of 4 that begins at 12 is written as measures 12, 13,
    // 14 and 15.
    const std::int32_t number = begin != nullptr ? begin->GetMeasureNumber() : index + 1;
    for (int k = 0; k < count; ++k) {
        xml.OpenElement("measure", false, true);
        xml.WriteIntAttribute("number", number + k);
        // The column has one width on the page, so it goes to its first measure and the further
        // counted measures carry none.
        if (k == 0)
            xml.WriteIntAttribute("width", column->GetWidth() / kUnitsPerTenth);
        xml.CloseStartTag();
        if (k == 0) {
            if (const CPageSystem* row = LineStartedBy(*column))
                WritePrint(xml, *row);
            else
                WriteNoNewSystem(xml);
            // Has to come before any note, since it states the divisions in which all the
            // durations below are counted.
            if (column->IsFirst())
                WriteFirstAttributes(xml, part);
            WriteMeasureAttributes(xml, part, index);
            if (begin != nullptr)
                WriteBarline(xml, *begin, true);
        }
        // A multi-measure rest: its first measure carries the count (<multiple-rest> in its measure style) and the
        // column's content; each measure it stands for after that holds no notes, only a rest of its length on
        // every staff.
        for (int i = 0; i < static_cast<int>(part.staves.size()); ++i) {
            // Uses the position where the previous staff stopped, so it must run before the cursor
            // is reset on the next line. The first staff needs no backup, as a new measure starts
            // at 0.
            if (i > 0)
                WriteBackupForward(xml, -m_cursor);
            m_cursor = 0;
            // Voice ends are positions within the measure on the current staff; those of the staff
            // above must not carry over.
            m_voiceEnds.fill(0);
            if (k == 0)
                WriteStaffContent(xml, part, i, index);
            else
                WriteCountedMeasureRest(xml, *column, i, static_cast<int>(part.staves.size()));
        }
        // Brings the last staff to the exact end of the measure. If the staff stops at 1440 in a
        // measure of 1920, a forward of 480 follows; if it ran past the end, the difference is
        // negative and becomes a backup. A staff without a measure leaves the cursor at 0 and is
        // filled in the same way.
        const std::int32_t length = MeasureLength(*column, m_divisions);
        if (length != m_cursor) {
            WriteBackupForward(xml, length - m_cursor);
            m_cursor = length;
        }
        WriteMeasureRepeatStops(xml, part, index);
        // The left barline belongs to the first counted measure and the right one to the last, so
        // a multi-measure rest is framed once and not at each of its measures.
        if (k == count - 1 && end != nullptr)
            WriteBarline(xml, *end, false);
        xml.EndElement();
    }
}

// True when the measure holds exactly one vertical event, that event has a single voice, and the
// voice is an undotted rest of duration code 2. Such a rest is written with the length of the
// measure instead of its own value.
bool CMusicXmlWriter::IsWholeMeasureRest(const CMeasure& measure)
{
    const CVerticalEventChunk* only = nullptr;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        // Other chunks, such as clefs, do not count against the whole-measure rest.
        if (chunk->GetTag() != MakeTag("vert"))
            continue;
        if (only != nullptr)
            return false;
        only = static_cast<const CVerticalEventChunk*>(chunk);
    }
    if (only == nullptr || only->CountVoices(false) > 1)
        return false;
    const CDurationChunk* voice = only->FindVoiceChunk(nullptr);
    return voice != nullptr && voice->GetTag() == MakeTag("rest") && voice->GetDurationCode() == 2 &&
           voice->GetDots() == 0;
}

// Writes one staff of the column by walking its chunks in stored order. Vertical events move the
// time cursor; other chunks are passed to WriteMeasureObject and come out at the position the
// cursor has reached.
void CMusicXmlWriter::WriteStaffContent(CXmlWriter& xml, const TMusicXmlPart& part, int staffIndex, int index)
{
    // Returning here leaves the cursor at 0, and WriteMeasure then covers the gap with a backup or
    // forward.
    const CMeasure* measure = part.staves[static_cast<std::size_t>(staffIndex)]->GetMeasure(index);
    if (measure == nullptr)
        return;
    const int staffCount = static_cast<int>(part.staves.size());
    // Settled once for the whole measure before the walk, because it depends on there being no
    // second event further on.
    const bool wholeRest = IsWholeMeasureRest(*measure);
    const bool firstColumn = measure->GetSystem() != nullptr && measure->GetSystem()->IsFirst();
    for (const CMeasureChunk* chunk : measure->GetChunks()) {
        if (chunk->GetTag() == MakeTag("vert")) {
            const auto& event = static_cast<const CVerticalEventChunk&>(*chunk);
            if (wholeRest)
                WriteWholeMeasureRest(xml, *measure, event, staffIndex, staffCount);
            else
                WriteVerticalEvent(xml, event, staffIndex, staffCount);
            continue;
        }
        WriteMeasureObject(xml, *chunk, staffIndex, staffCount, firstColumn);
    }
}

// Writes the rest for a measure after the first of a multi-measure rest. It reads no chunks: the
// length comes from the column's time signature.
void CMusicXmlWriter::WriteCountedMeasureRest(CXmlWriter& xml, const CSystem& column, int staffIndex, int staffCount)
{
    const std::int32_t length = MeasureLength(column, m_divisions);
    xml.OpenElement("note");
    xml.OpenElement("rest", true);
    xml.WriteIntElement("duration", length);
    // Four voice numbers are set aside for each staff, so the first voice is 1 on the top staff
    // and 5 on the second. Voice numbers must differ between staves because a part shares one
    // numbering.
    xml.WriteIntElement("voice", 4 * staffIndex + 1);
    if (staffCount > 1)
        xml.WriteIntElement("staff", staffIndex + 1);
    xml.EndElement();
    // Lets WriteMeasure back up by the right amount before the next staff and find nothing left to
    // fill after the last.
    m_cursor += length;
}

void CMusicXmlWriter::WriteWholeMeasureRest(CXmlWriter& xml, const CMeasure& measure,
                                            const CVerticalEventChunk& event, int staffIndex, int staffCount)
{
    // A rest that fills the measure whatever its time signature: the measure's duration and no note type, the
    // form MusicXML 1.1 gives a whole-measure rest (the measure attribute of later versions is not in its DTD).
    const CDurationChunk* rest = event.FindVoiceChunk(nullptr);
    const CSystem* column = measure.GetSystem();
    if (rest == nullptr || column == nullptr)
        return;
    const std::int32_t length = MeasureLength(*column, m_divisions);
    // An index of -1 marks a part with a single staff, for which the "staff" element is left out.
    if (staffCount == 1)
        staffIndex = -1;
    xml.OpenElement("note");
    xml.OpenElement("rest", true);
    xml.WriteIntElement("duration", length);
    // Same numbering as for the other notes: four numbers per staff, counted from 1. Voice 2 on
    // the second staff becomes 2 + 4 + 1 = 7. The inner max turns the -1 of a single staff back
    // into 0.
    xml.WriteIntElement("voice", std::max(rest->GetVoice(), -1) + 4 * std::max(staffIndex, 0) + 1);
    if (staffIndex >= 0)
        xml.WriteIntElement("staff", staffIndex + 1);
    WriteNotations(xml, nullptr, *rest, true);
    xml.EndElement();
    m_cursor += length;
    // The rest fills the measure for all voices, so none of them may start before its end.
    m_voiceEnds.fill(m_cursor);
}

// Writes the voices of one event, all starting at the same time, and leaves the cursor where the
// next event can continue. Voices follow one another in the file, so after each but the last a
// backup returns to the common start. m_voiceEnds remembers where each voice slot stopped,
// measured from the start of the measure.
void CMusicXmlWriter::WriteVerticalEvent(CXmlWriter& xml, const CVerticalEventChunk& event, int staffIndex,
                                         int staffCount)
{
    // The event starts when the last of its own voices has become free. If voice 0 ended at 480
    // and voice 1 at 960, an event with both starts at 960; one with voice 0 alone starts at 480.
    std::int32_t start = 0;
    for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
        if (event.GetVoiceChunk(j) != nullptr)
            start = std::max(start, m_voiceEnds[static_cast<std::size_t>(j)]);
    }
    if (staffCount == 1)
        staffIndex = -1;
    // Must use the old cursor, so the jump is written before the cursor is set to the new start.
    WriteBackupForward(xml, start - m_cursor);
    m_cursor = start;
    const bool grace = event.IsGrace();
    // Stems of several voices that the page draws as one stem are written as one chord, in the first one's voice.
    const TJoinedStems joined = JoinedStems(event, staffIndex, staffCount);
    // Marks the voices that are written inside another voice's chord. They are skipped in the main
    // loop, as their notes would otherwise appear twice.
    std::array<bool, CVerticalEventChunk::kVoiceSlots> inChord{};
    for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j)
        for (const std::vector<const CStemChunk*>& stems : joined)
            if (std::find(stems.begin(), stems.end(), event.GetVoiceChunk(j)) != stems.end())
                inChord[static_cast<std::size_t>(j)] = true;
    // The number of voices that are written on their own. The main loop compares it with its
    // counter to recognise the last one, which is the one that moves the cursor.
    const int voices = event.CountVoices(false) - static_cast<int>(std::count(inChord.begin(), inChord.end(), true));
    int written = 0;
    for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
        std::int32_t& voiceEnd = m_voiceEnds[static_cast<std::size_t>(j)];
        const CDurationChunk* chunk = event.GetVoiceChunk(j);
        if (chunk == nullptr) {
            // A voice absent from the event is carried along to the event's start, so that it
            // cannot enter later at a time already passed. Grace notes take no time and leave it
            // alone.
            if (!grace)
                voiceEnd = std::max(voiceEnd, start);
            continue;
        }
        // The chunk's length converted to the divisions announced in the first attributes.
        const std::int32_t length = chunk->ScaleTicks(m_divisions);
        if (inChord[static_cast<std::size_t>(j)]) {
            // Written with the chord it joins; its voice ends where the chord does.
            if (!grace)
                voiceEnd = start + length;
            continue;
        }
        const bool stem = chunk->GetTag() == MakeTag("stem");
        if (stem && static_cast<const CStemChunk&>(*chunk).GetNoteCount() == 0) {
            // A stem without notes writes nothing; its time is skipped so that the voices stay aligned.
            if (!grace)
                WriteBackupForward(xml, length);
        } else if (stem) {
            WriteStemNotes(xml, static_cast<const CStemChunk&>(*chunk), staffIndex, staffCount, written == 0 || grace,
                           joined[static_cast<std::size_t>(j)]);
        } else {
            WriteRest(xml, static_cast<const CRestChunk&>(*chunk), staffIndex, written == 0 || grace);
        }
        // Grace notes have no duration: neither the voice ends nor the cursor move, and no backup
        // is needed between their voices.
        if (grace)
            continue;
        voiceEnd = start + length;
        ++written;
        // After the last voice the cursor stays at that voice's end. After the others the time
        // just written is taken back, so the next voice begins at the common start while m_cursor
        // still holds that start.
        if (written == voices)
            m_cursor += length;
        else
            WriteBackupForward(xml, -length);
    }
    // The next event may belong to the voice that ends first. With a quarter of 480 in voice 0 and
    // a half of 960 in voice 1, both from 0, the cursor stands at 960 after the last voice; the
    // earliest end is 480, so a backup of 480 follows and the cursor becomes 480.
    std::int32_t earliest = m_cursor;
    for (int j = 0; j < CVerticalEventChunk::kVoiceSlots; ++j) {
        if (event.GetVoiceChunk(j) != nullptr)
            earliest = std::min(earliest, m_voiceEnds[static_cast<std::size_t>(j)]);
    }
    if (earliest < m_cursor) {
        WriteBackupForward(xml, earliest - m_cursor);
        m_cursor = earliest;
    }
}

// Moves the position in the file by delta divisions: the sign picks the element, and the duration
// is written as a positive number. It does not touch m_cursor, so the caller has to keep the
// cursor in step. A delta of 0 writes nothing.
void CMusicXmlWriter::WriteBackupForward(CXmlWriter& xml, std::int32_t delta)
{
    if (delta == 0)
        return;
    xml.OpenElement(delta < 0 ? "backup" : "forward");
    xml.WriteIntElement("duration", delta < 0 ? -delta : delta);
    xml.EndElement();
}

// Writes the layout for a column that starts a row. The export options decide what goes in, and
// page matters are added only for the first row on a page.
void CMusicXmlWriter::WritePrint(CXmlWriter& xml, const CPageSystem& row)
{
    const CScorePage* page = row.GetPage();
    const bool firstOnPage = page != nullptr && page->IsFirstSystem(&row);
    // True only when page is not null, because firstOnPage requires it; the call to
    // WritePageLayout relies on that.
    const bool pageLayout = firstOnPage && m_options.pageLayout;
    const bool endOfSystem = m_options.endOfSystem;
    const bool endOfPage = firstOnPage && m_options.endOfPage;
    const bool systemLayout = m_options.systemLayout;
    // Leaves before the element is opened, so that no empty "print" appears when the options ask
    // for nothing.
    if (!pageLayout && !endOfSystem && !endOfPage && !systemLayout)
        return;
    xml.OpenElement("print", false, true);
    // The very first row of the score has nothing before it to break from, so it gets no break
    // attributes though its margins and distances are still written.
    if (!row.IsFirstOnFirstPage()) {
        if (endOfSystem)
            xml.WriteAttribute("new-system", "yes");
        if (endOfPage)
            xml.WriteAttribute("new-page", "yes");
    }
    xml.CloseStartTag();
    if (pageLayout)
        WritePageLayout(xml, *page);
    if (endOfSystem || systemLayout) {
        xml.OpenElement("system-layout");
        if (endOfSystem) {
            xml.OpenElement("system-margins");
            xml.WriteIntElement("left-margin", row.GetLeftIndent() / kUnitsPerTenth);
            xml.WriteIntElement("right-margin", row.GetRightIndent() / kUnitsPerTenth);
            xml.EndElement();
        }
        if (systemLayout) {
            const CPageStaff* firstStaff = row.GetFirstVisibleStaff();
            const std::int32_t above = firstStaff != nullptr ? firstStaff->GetSpaceAbove() : 0;
            // The space this row needs above its first staff: half of the two-sided spacing, the
            // extra space and the staff's own space above. It goes into both kinds of distance
            // below.
            const std::int32_t own = VerticalSpacing(row) / 2 + row.GetExtraSpaceAbove() + above;
            // The first row on a page is measured from the top, others from the row before. A
            // missing predecessor is treated like the top of a page.
            const CPageSystem* previous = firstOnPage ? nullptr : row.GetPrevOnPage();
            if (previous == nullptr) {
                // Title and composer stand above the first row, so their heights push it down.
                const std::int32_t header =
                    page != nullptr ? page->GetTitleHeight() + page->GetComposerHeight() : 0;
                xml.WriteIntElement("top-system-distance", (header + own) / kUnitsPerTenth);
            } else {
                const CPageStaff* lastStaff = previous->GetLastStaff();
                const std::int32_t below = lastStaff != nullptr ? lastStaff->GetSpaceBelow() : 0;
                // The gap between two rows takes a share from both: the previous row's lower
                // margin and the space below its last staff, then this row's own space above. The
                // sum is converted once, which loses less than converting each term.
                xml.WriteIntElement("system-distance",
                                    (VerticalSpacing(*previous) / 2 + own + below) / kUnitsPerTenth);
            }
        }
        xml.EndElement();
    }
    if (systemLayout) {
        // Starts with the second visible staff, since a staff distance is the gap to the staff
        // above it. Hidden staves are neither counted nor numbered.
        for (int k = 1; k < row.CountVisibleStaves(); ++k) {
            const CPageStaff* upper = row.GetVisibleStaff(k - 1);
            const CPageStaff* lower = row.GetVisibleStaff(k);
            xml.OpenElement("staff-layout", false, true);
            xml.WriteIntAttribute("number", k + 1);
            xml.CloseStartTag();
            xml.WriteIntElement("staff-distance", (upper->GetSpaceBelow() + lower->GetSpaceAbove()) / kUnitsPerTenth);
            xml.EndElement();
        }
    }
    xml.EndElement();
}

// Says explicitly that a column does not start a row. It depends on the same option that writes
// the "yes" breaks in WritePrint, so a reader gets either a full set of answers or none.
void CMusicXmlWriter::WriteNoNewSystem(CXmlWriter& xml)
{
    if (m_options.endOfSystem)
        WriteEmptyWithAttribute(xml, "print", "new-system", "no");
}

void CMusicXmlWriter::WritePageLayout(CXmlWriter& xml, const CScorePage& page)
{
    const CPageLayout& layout = page.GetLayout();
    // Page measures are written as decimals, so a fraction of a tenth is kept.
    const double toTenths = 1.0 / kUnitsPerTenth;
    xml.OpenElement("page-layout");
    xml.WriteDoubleElement("page-height", layout.height * toTenths);
    xml.WriteDoubleElement("page-width", layout.width * toTenths);
    xml.OpenElement("page-margins");
    xml.WriteDoubleElement("left-margin", layout.leftMargin * toTenths);
    xml.WriteDoubleElement("right-margin", layout.rightMargin * toTenths);
    xml.WriteDoubleElement("top-margin", layout.topMargin * toTenths);
    xml.WriteDoubleElement("bottom-margin", layout.bottomMargin * toTenths);
    xml.EndElement();
    xml.EndElement();
}

// Writes the opening attributes of the part from its first column. The order of the elements is
// fixed by the MusicXML content model: divisions, key, time, staves, clef, staff details,
// transpose, measure style. Moving a block would make the file invalid.
void CMusicXmlWriter::WriteFirstAttributes(CXmlWriter& xml, const TMusicXmlPart& part)
{
    const int staffCount = static_cast<int>(part.staves.size());
    // May give null for a staff without a first measure. Key, time and clef have a form for null,
    // while staff details and measure style are skipped.
    auto first = [&part](int j) { return part.staves[static_cast<std::size_t>(j)]->GetMeasure(0); };
    const CMeasure* top = first(0);
    xml.OpenElement("attributes");
    xml.WriteIntElement("divisions", m_divisions);
    WriteKey(xml, top != nullptr ? top->GetKeySignature() : nullptr);
    const CSystem* column = ColumnAt(part, 0);
    WriteTime(xml, column != nullptr ? column->GetTimeSignature() : nullptr);
    // One staff is the default, so the count is written from two staves on; clefs likewise carry a
    // staff number only then.
    if (staffCount >= 2)
        xml.WriteIntElement("staves", staffCount);
    for (int j = 0; j < staffCount; ++j)
        WriteClef(xml, first(j) != nullptr ? first(j)->GetStartClef() : nullptr, staffCount >= 2 ? j : -1);
    for (int j = 0; j < staffCount; ++j) {
        if (first(j) != nullptr)
            WriteStaffDetails(xml, *first(j), j);
    }
    WriteTranspose(xml, part);
    for (int j = 0; j < staffCount; ++j) {
        if (first(j) != nullptr)
            WriteMeasureStyle(xml, *first(j), j, true);
    }
    xml.EndElement();
}

void CMusicXmlWriter::WriteTranspose(CXmlWriter& xml, const TMusicXmlPart& part)
{
    // The part's written pitch lies the template's half-tones away from the sound (a B flat trumpet -2, a
    // double bass -12): readers that play or transpose the part need it. MusicXML counts the octaves apart.
    const CInstrumentTemplate* entry = part.staves.front()->GetTemplateEntry();
    // A staff without a template entry is taken to sound as written.
    const int halfTones = entry != nullptr ? entry->transposition : 0;
    if (halfTones == 0)
        return;
    // Division and remainder both round towards zero in C++, so the two parts share the sign of
    // the whole and add up to it. For -14 that gives -1 octave and -2 half-tones; for -12 it gives
    // -1 octave and 0.
    const int octaves = halfTones / 12;
    const int chromatic = halfTones % 12;
    // Diatonic steps of each chromatic interval within an octave (the augmented fourth for the tritone).
    static constexpr int kSteps[12] = {0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
    // The table is indexed by the size of the interval and the sign is put back afterwards, as a
    // negative index would read outside it. A chromatic of -2 gives -kSteps[2] = -1 diatonic step.
    const int diatonic = chromatic < 0 ? -kSteps[-chromatic] : kSteps[chromatic];
    xml.OpenElement("transpose");
    xml.WriteIntElement("diatonic", diatonic);
    xml.WriteIntElement("chromatic", chromatic);
    if (octaves != 0)
        xml.WriteIntElement("octave-change", octaves);
    xml.EndElement();
}

// Writes what changes at a column: key, time and staff size, followed by each staff's measure
// style. Key and time are held back at index 0, where WriteFirstAttributes has written them.
void CMusicXmlWriter::WriteMeasureAttributes(CXmlWriter& xml, const TMusicXmlPart& part, int index)
{
    const CSystem* column = ColumnAt(part, index);
    const int staffCount = static_cast<int>(part.staves.size());
    auto measureOf = [&part, index](int j) { return part.staves[static_cast<std::size_t>(j)]->GetMeasure(index); };
    const CTimeSignatureChunk* time = column != nullptr ? column->GetTimeSignature() : nullptr;
    // A signature that is merely still in force does not count; it must start in this very column.
    const bool timeChange = time != nullptr && time->StartsIn(column) && index > 0;
    // Also false when the staff has no measure here or no previous one. A true result therefore
    // proves that measureOf(j) is not null, which the WriteStaffDetails call below depends on.
    auto spacingChanged = [&measureOf](int j) {
        const CMeasure* measure = measureOf(j);
        const CMeasure* previous = measure != nullptr ? measure->GetPrevMeasure() : nullptr;
        return previous != nullptr && LineSpacing(*previous) != LineSpacing(*measure);
    };
    bool spacingChange = false;
    for (int j = 0; j < staffCount; ++j)
        spacingChange = spacingChange || spacingChanged(j);

    xml.OpenElement("attributes");
    for (int i = 0; i < staffCount; ++i) {
        const CMeasure* measure = measureOf(i);
        // Key, time and staff details belong to the whole part and are written once, on the first
        // pass; the key is read from the top staff.
        if (i == 0) {
            const CKeySignatureChunk* key = measure != nullptr ? measure->GetKeySignature() : nullptr;
            if (key != nullptr && key->StartsIn(measure) && index > 0)
                WriteKey(xml, key);
            if (timeChange)
                WriteTime(xml, time);
            if (spacingChange) {
                for (int j = 0; j < staffCount; ++j) {
                    if (spacingChanged(j))
                        WriteStaffDetails(xml, *measureOf(j), j);
                }
            }
        }
        if (measure != nullptr)
            WriteMeasureStyle(xml, *measure, i, true);
    }
    xml.EndElement();
}

void CMusicXmlWriter::WriteTime(CXmlWriter& xml, const CTimeSignatureChunk* signature)
{
    // A denominator of 0 stands for a symbol signature; numerator 2 is written as "cut" and other
    // numerators as "common".
    const bool symbol = signature != nullptr && signature->GetDenominator() == 0;
    xml.OpenElement("time", false, symbol);
    if (symbol) {
        xml.WriteAttribute("symbol", signature->GetNumerator() == 2 ? "cut" : "common");
        xml.CloseStartTag();
    }
    if (signature == nullptr) {
        xml.WriteIntElement("beats", 4);
        xml.WriteIntElement("beat-type", 4);
    } else {
        xml.WriteIntElement("beats", signature->GetNumerator());
        // The beat type repeats the numerator for a symbol, giving 2/2 or 4/4, the same reading
        // that MeasureLength uses.
        xml.WriteIntElement("beat-type", symbol ? signature->GetNumerator() : signature->GetDenominator());
    }
    xml.EndElement();
}

void CMusicXmlWriter::WriteKey(CXmlWriter& xml, const CKeySignatureChunk* signature)
{
    const CKeySignatureChunk* previous = signature != nullptr ? signature->GetPrevious() : nullptr;
    // A signature that repeats the one before it changes nothing, so no key element is written.
    if (previous != nullptr && previous->GetMode() == signature->GetMode() &&
        previous->GetCount() == signature->GetCount())
        return;
    xml.OpenElement("key");
    if (previous != nullptr) {
        const int cancel = previous->GetMode() == signature->GetMode() ? previous->GetCount() - signature->GetCount()
                                                                       : previous->GetCount();
        // The sign follows the old key, not the new one. Going from 3 flats to 2 sharps writes a
        // cancel of -3 and then fifths of 2.
        if (cancel > 0)
            xml.WriteIntElement("cancel", previous->GetMode() == CKeySignatureChunk::kFlats ? -cancel : cancel);
    }
    int fifths = 0;
    // MusicXML counts sharps upwards and flats downwards from 0; without a signature the key has
    // no accidentals.
    if (signature != nullptr)
        fifths = signature->GetMode() == CKeySignatureChunk::kSharps ? signature->GetCount() : -signature->GetCount();
    xml.WriteIntElement("fifths", fifths);
    xml.EndElement();
}

// A staffIndex of -1 leaves out the number attribute, as for a part with one staff. A null clef is
// written with the sign "none".
void CMusicXmlWriter::WriteClef(CXmlWriter& xml, const CClefChunk* clef, int staffIndex)
{
    xml.OpenElement("clef", false, staffIndex >= 0);
    if (staffIndex >= 0) {
        xml.WriteIntAttribute("number", staffIndex + 1);
        xml.CloseStartTag();
    }
    struct ClefShape {
        const char* sign;
        int line;  // 0: none
        int octaveChange;
    };
    // The treble clef is preset, so types without a case of their own keep it.
    ClefShape shape{"G", 2, 0};
    if (clef == nullptr) {
        shape = {"none", 0, 0};
    } else {
        switch (clef->GetType()) {
        case CClefChunk::kBass: shape = {"F", 4, 0}; break;
        case CClefChunk::kMezzoSoprano: shape = {"C", 2, 0}; break;
        case CClefChunk::kAlto: shape = {"C", 3, 0}; break;
        case CClefChunk::kTenor: shape = {"C", 4, 0}; break;
        case CClefChunk::kTrebleOctaveUp: shape = {"G", 2, 1}; break;
        case CClefChunk::kTrebleOctaveDown: shape = {"G", 2, -1}; break;
        case CClefChunk::kBassOctaveUp: shape = {"F", 4, 1}; break;
        case CClefChunk::kBassOctaveDown: shape = {"F", 4, -1}; break;
        case CClefChunk::kPercussion: shape = {"percussion", 0, 0}; break;
        default: break;  // treble and anything else
        }
    }
    xml.WriteTextElement("sign", shape.sign);
    if (shape.line != 0)
        xml.WriteIntElement("line", shape.line);
    if (shape.octaveChange != 0)
        xml.WriteIntElement("clef-octave-change", shape.octaveChange);
    xml.EndElement();
}

// Gives the staff's size, but only when the system layout is exported, since it has no use without
// the distances.
void CMusicXmlWriter::WriteStaffDetails(CXmlWriter& xml, const CMeasure& measure, int staffIndex)
{
    if (!m_options.systemLayout)
        return;
    xml.OpenElement("staff-details", false, true);
    xml.WriteIntAttribute("number", staffIndex + 1);
    xml.CloseStartTag();
    // Staff size is a percentage in which a line spacing of 10 tenths is the normal 100, hence the
    // factor 10. It is applied before the division to keep the precision.
    xml.WriteIntElement("staff-size", LineSpacing(measure) * 10 / kUnitsPerTenth);
    xml.EndElement();
}

// Called with start set before the notes and cleared after them. The first call can open a
// multi-measure rest or a measure repeat; the second can only close a repeat, since a multiple
// rest needs no end mark.
void CMusicXmlWriter::WriteMeasureStyle(CXmlWriter& xml, const CMeasure& measure, int staffIndex, bool start)
{
    const CSystem* column = measure.GetSystem();
    // A count below 2 is a plain column, not a multi-measure rest.
    const std::int32_t count = column != nullptr && column->GetMeasureCount() >= 2 ? column->GetMeasureCount() : 0;
    const bool multipleRest = start && count != 0;
    // Nothing to say about the measure, so no empty measure style is written.
    if (!multipleRest && !measure.IsRepeatLast())
        return;
    xml.OpenElement("measure-style", false, true);
    xml.WriteIntAttribute("number", staffIndex + 1);
    xml.CloseStartTag();
    if (multipleRest) {
        xml.WriteIntElement("multiple-rest", count);
    } else {
        xml.OpenElement("measure-repeat", false, true);
        xml.WriteAttribute("type", start ? "start" : "stop");
        xml.CloseStartTag();
        xml.EndElement();
    }
    xml.EndElement();
}

void CMusicXmlWriter::WriteMeasureRepeatStops(CXmlWriter& xml, const TMusicXmlPart& part, int index)
{
    // Looks through the staves first, because the attributes element must not be opened when no
    // staff has a repeat to close.
    const bool anyRepeat = std::any_of(part.staves.begin(), part.staves.end(), [index](const CStaff* staff) {
        const CMeasure* measure = staff->GetMeasure(index);
        return measure != nullptr && measure->IsRepeatLast();
    });
    if (!anyRepeat)
        return;
    xml.OpenElement("attributes");
    for (int i = 0; i < static_cast<int>(part.staves.size()); ++i) {
        if (const CMeasure* measure = part.staves[static_cast<std::size_t>(i)]->GetMeasure(index))
            WriteMeasureStyle(xml, *measure, i, false);
    }
    xml.EndElement();
}

// Turns a bit mask into the list of endings that MusicXML expects: bit 0 stands for ending 1, so a
// mask of 5 gives "1, 3". A mask of 0 gives an empty string.
std::string CMusicXmlWriter::FormatEndingNumbers(std::int32_t mask)
{
    std::string text;
    for (int bit = 0; bit < 32; ++bit) {
        // The unsigned cast makes the shift well defined for bit 31, which is the sign bit of the
        // signed mask.
        if ((static_cast<std::uint32_t>(mask) >> bit & 1u) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(bit + 1);
    }
    return text;
}

void CMusicXmlWriter::WriteBarline(CXmlWriter& xml, const CBarlineChunk& barline, bool left)
{
    // Jump instructions at the end of a measure go ahead of the barline element, while the signs
    // of a left barline follow it.
    if (!left)
        WriteBarlineJumps(xml, barline);
    const std::int32_t kind = barline.GetKind();
    const std::int32_t endingMask = barline.GetEndingNumber();
    auto isKind = [kind](std::initializer_list<std::int32_t> kinds) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    // A barline without a special style, repeat or ending is left to the reader's default. Kinds
    // 6, 7 and 8 stand in both lists: kind 6, for example, closes a repeat at the right of one
    // measure and opens one at the left of the next.
    const bool written = left ? endingMask != 0 || isKind({4, 6, 7, 8})
                              : barline.IsEndingClosed() || isKind({2, 3, 5, 6, 7, 8});
    if (written) {
        xml.OpenElement("barline", false, true);
        xml.WriteAttribute("location", left ? "left" : "right");
        xml.CloseStartTag();
        // Both may stay null, as when a plain barline is written just because an ending starts or
        // stops there. Style, ending and repeat must follow in that order.
        const char* style = nullptr;
        const char* repeat = nullptr;
        if (left) {
            if (isKind({4, 6, 7, 8})) {
                style = "heavy-light";
                repeat = "forward";
            }
        } else if (kind == 2 || kind == 7) {
            style = "light-light";
        } else if (kind == 3 || kind == 8) {
            style = "light-heavy";
        } else if (kind == 5 || kind == 6) {
            style = "light-heavy";
            repeat = "backward";
        }
        if (style != nullptr)
            xml.WriteTextElement("bar-style", style);
        // A left barline names the endings that start there, a right one those that finish there.
        const std::int32_t endingNumbers = left ? endingMask : barline.GetClosedEndingNumber();
        if (endingNumbers != 0) {
            xml.OpenElement("ending", false, true);
            xml.WriteAttribute("number", FormatEndingNumbers(endingNumbers));
            xml.WriteAttribute("type", left ? "start" : "stop");
            xml.CloseStartTag();
            xml.EndElement();
        }
        if (repeat != nullptr)
            WriteEmptyWithAttribute(xml, "repeat", "direction", repeat);
        xml.EndElement();
    }
    if (!left)
        return;
    // The coda and segno signs mark places to jump to, so they are written at the start of the
    // measure they stand on.
    for (const auto& [jumpKind, sign] : {std::pair{CJumpChunk::kCoda, "coda"}, std::pair{CJumpChunk::kSegno, "segno"}}) {
        if (!barline.HasJumpKind(jumpKind))
            continue;
        xml.OpenElement("direction", false, true);
        xml.WriteAttribute("placement", "above");
        xml.CloseStartTag();
        xml.OpenElement("direction-type");
        // The sign is an empty element and closes itself; the two EndElement calls belong to
        // "direction-type" and "direction".
        xml.OpenElement(sign, true);
        xml.EndElement();
        xml.EndElement();
    }
}

void CMusicXmlWriter::WriteBarlineJumps(CXmlWriter& xml, const CBarlineChunk& barline)
{
    // A barline can carry several jumps at once, and each gets its own direction in this order.
    // Kinds 6, 8 and 10 are not in the list.
    for (std::int32_t kind : {1, 2, 3, 4, 5, 7, 9, 11, 12}) {
        if (barline.HasJumpKind(kind))
            WriteJumpDirection(xml, kind);
    }
}

// Writes a jump either as words or as a sign. Each case sets exactly one of the two, which is why
// the choice below needs to test only the words.
void CMusicXmlWriter::WriteJumpDirection(CXmlWriter& xml, std::int32_t kind)
{
    const char* words = nullptr;
    const char* sign = nullptr;
    switch (kind) {
    case CJumpChunk::kDaCapoAlCoda: words = "D.C. al Coda"; break;
    case CJumpChunk::kDalSegnoAlCoda: words = "D.S. al Coda"; break;
    case CJumpChunk::kDaCapoAlFine: words = "D.C. al Fine"; break;
    case CJumpChunk::kDaCapoAlSegno: words = "D.C. al Segno"; break;
    case CJumpChunk::kFine: words = "Fine"; break;
    case CJumpChunk::kSegno: sign = "segno"; break;
    case CJumpChunk::kDalSegnoAlFine: words = "D.S. al Fine"; break;
    case CJumpChunk::kCoda: sign = "coda"; break;
    case CJumpChunk::kToCoda: words = "To Coda"; break;
    case CJumpChunk::kDaCapo: words = "D.C."; break;
    case CJumpChunk::kDalSegno: words = "D.S."; break;
    default: return;  // a direction type must hold something
    }
    xml.OpenElement("direction", false, true);
    xml.WriteAttribute("placement", "above");
    xml.CloseStartTag();
    xml.OpenElement("direction-type");
    if (words != nullptr)
        xml.WriteTextElement("words", words);
    else
        xml.OpenElement(sign, true);
    xml.EndElement();
    xml.EndElement();
}
