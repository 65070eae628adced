// The conversion of an old ENF file into score objects: parts, staves, the columns of every line with their
// barlines and measures. The records of one staff list become notation objects in EnfLegacyRecordConversion.cpp.

#include "score/EnfLegacyImporter.h"

#include <algorithm>

#include "notation/ArpeggioChunk.h"
#include "notation/BarlineChunk.h"
#include "notation/BeamChunkData.h"
#include "notation/TieChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/VerticalEventChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/System.h"
#include "core/TypeTags.h"
#include "score/EnfRecordFactory.h"
#include "core/EnfStream.h"
#include "core/Progress.h"

namespace {

// The rows of the pending-link tables that the record readers of the grid fill.
constexpr std::size_t kStaffRowPart = 0;
constexpr std::size_t kStaffRowMeasures = 1;
[[maybe_unused]] constexpr std::size_t kSystemRowMeasures = 0;
constexpr std::size_t kSystemRowPart = 1;
constexpr std::size_t kSystemRowBarlines = 2;
constexpr std::size_t kMeasureRowSystem = 0;
constexpr std::size_t kMeasureRowStaff = 1;
constexpr std::size_t kMeasureRowKey = 3;
constexpr std::size_t kEventRowChildren = 2;
constexpr std::size_t kBeamRowStems = 2;
constexpr std::size_t kTieRowNotes = 2;
constexpr std::size_t kArpeggioRowNeighbours = 2;
constexpr std::int32_t kMeasureWidth = 32768;

bool IsBarlineRecord(std::uint32_t tag)
{
    return tag == MakeTag("barl") || tag == MakeTag("sbeg") || tag == MakeTag("send");
}

// The column index of every record of a line's first list (-1 for none), and the number of columns: a barline,
// or an end that does not directly follow a counted record, opens the next column; the first other record opens
// column 0 when none is open.
int NumberMeasures(const std::vector<CEnfLegacyRecord>& records, std::vector<int>& index)
{
    index.assign(records.size(), -1);
    int count = -1;
    bool afterCounted = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::uint32_t tag = records[i].tag;
        const bool end = tag == MakeTag("send");
        if (end && afterCounted)
            break;
        if (tag == MakeTag("barl") || end) {
            index[i] = ++count;
            afterCounted = true;
            continue;
        }
        afterCounted = false;
        if (tag == MakeTag("sbeg")) {
            count = -1;
            index[i] = -1;
            continue;
        }
        if (count == -1) {
            count = 0;
            index[0] = 0;
        }
        index[i] = count;
    }
    return std::max(count, 0);
}

}  // namespace

CEnfLegacyImporter::CEnfLegacyImporter(std::atomic<std::uint32_t>& idCounter, TCreatedList& created,
                                       std::vector<std::uint32_t>& partIds, std::string folder)
    : m_counter(idCounter), m_created(created), m_partIds(partIds), m_folder(std::move(folder))
{
}

CEnfLegacyImporter::~CEnfLegacyImporter() = default;

std::uint32_t CEnfLegacyImporter::NewId()
{
    return ++m_counter;
}

std::string CEnfLegacyImporter::TupletText(std::int32_t count, std::int32_t inTimeOf)
{
    static constexpr std::int32_t kUsual[][2] = {{2, 3}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 2}};
    for (const auto& usual : kUsual) {
        if (usual[0] == count && usual[1] == inTimeOf)
            return std::to_string(count);
    }
    return std::to_string(count) + ":" + std::to_string(inTimeOf);
}

std::int32_t CEnfLegacyImporter::OldBarlineType(std::int32_t oldKind)
{
    switch (oldKind) {
    case 131:
    case 146:
        return CBarlineChunk::kDouble;
    case 132:
    case 133:
    case 142:
        return CBarlineChunk::kFinal;
    case 134:
    case 136:
    case 143:
        return CBarlineChunk::kLeftRepeat;
    case 135:
    case 137:
    case 144:
        return CBarlineChunk::kRightRepeat;
    case 138:
    case 139:
    case 140:
    case 145:
        return CBarlineChunk::kDoubleRepeat;
    default:
        return CBarlineChunk::kSingle;
    }
}

bool CEnfLegacyImporter::LoadInto(CScore& score, const CEnfLegacyFile& file, const std::string& folder,
                                  std::string* error, IProgress* progress)
{
    // What the score holds now comes back when the conversion does not make whole parts.
    CEnfWriter before;
    score.WriteBody(before);
    std::atomic<std::uint32_t>& counter = score.GetIdCounter();
    const std::uint32_t counterBefore = counter.load();

    // Eight steps, as the load of a current file: the conversion, then the seven of linking and adoption.
    progress::PushStage(progress, 8);
    TCreatedList created;
    std::vector<std::uint32_t> partIds;
    CEnfLegacyImporter importer(counter, created, partIds, folder);
    importer.Import(file);
    progress::Step(progress);
    std::string why;
    if (!score.AdoptLoadedObjects(created, partIds, why, progress)) {
        CEnfReader back(before, nullptr);
        score.ReadBody(back);
        counter.store(counterBefore);
        progress::PopStage(progress);
        if (error)
            *error = why;
        return false;
    }
    progress::PopStage(progress);
    score.SetTitle(file.title);
    score.SetComposer(file.composer);
    if (file.hasTextStyles)
        score.GetTextStyles() = file.textStyles;
    score.SetInstrumentTemplates(file.instrumentTemplates);
    if (file.hasDrumPatterns)
        score.GetDrumPatterns() = file.drumPatterns;
    score.BumpChangeCounter();
    return true;
}

void CEnfLegacyImporter::Import(const CEnfLegacyFile& file)
{
    // The record kinds register the makers of their spanning objects (slurs, ties) with the default registry.
    CEnfRecordRegistry::Default();
    for (const CEnfLegacyPart& part : file.parts)
        ConvertPart(part);
}

void CEnfLegacyImporter::ConvertPart(const CEnfLegacyPart& part)
{
    m_part = Make<CPart>();
    m_part->EnsurePendingRows(2);
    m_partIds.push_back(m_part->GetId());
    m_barline = nullptr;
    m_event = nullptr;
    m_stem = nullptr;
    m_stemRecord = nullptr;
    m_note = nullptr;
    m_runningX = 0;
    m_columnCount = 0;
    m_line = {};

    m_staves.clear();
    for (std::size_t k = 0; k < part.staves.size(); ++k) {
        const CEnfLegacyStaff& old = part.staves[k];
        CStaff* staff = AddStaff();
        for (int voice = 0; voice < 4; ++voice)
            staff->SetVoiceProgram(voice, old.programs[static_cast<std::size_t>(voice)]);
        staff->SetConnectionFlags(old.connectionFlags);
        staff->SetTemplateIndex(old.templateIndex);
        if (old.templateIndex == -1) {
            staff->SetName(old.name);
            staff->SetAbbreviation(old.abbreviation);
        }
    }
    m_part->SetName(part.name);

    CPageTemplates templates = m_part->GetPageTemplates();
    for (std::size_t p = 0; p < part.pages.size(); ++p) {
        const CEnfLegacyPage& page = part.pages[p];
        templates.AddPage(page.format);
        // Only paths of the old program's own form name a scanned page; the list opens regular files only.
        if (page.imagePath.find('\\') != std::string::npos)
            m_part->GetPageImages().SetAt(static_cast<int>(p), page.imagePath, page.pageNumber - 1, m_folder);
        for (const CEnfLegacyLine& line : page.lines)
            ConvertLine(line, page.resolution);
    }
    templates.SetMode(CPageTemplates::kFromRecognition);
    m_part->SetPageTemplates(templates);
    if (m_staves.empty() || m_columnCount == 0)
        CompleteEmptyPart();
    FinishPart();
}

void CEnfLegacyImporter::ConvertLine(const CEnfLegacyLine& line, std::int32_t resolution)
{
    m_line = {};
    if (!line.lists.empty())
        BuildSystems(line.lists.front());
    std::int32_t previousY = 0;
    for (std::size_t e = 0; e < line.staves.size() && e < line.lists.size(); ++e) {
        const CEnfLegacyStaffEntry& entry = line.staves[e];
        const auto staff = static_cast<std::size_t>(entry.staffIndex);
        if (staff >= m_line.measures.size())
            continue;
        const std::int32_t spacing =
            static_cast<std::int32_t>(std::int64_t(entry.staffHeight / 4) * 9144 / resolution);
        bool first = true;
        for (CMeasure* measure : m_line.measures[staff]) {
            measure->SetVisible(true);
            measure->SetParam(CMeasure::kStaffSpacing, spacing);
            measure->SetParam(CMeasure::kSpaceAbove, (first ? previousY : entry.y) / 2);
            measure->SetParam(CMeasure::kSpaceBelow, entry.y / 2);
            first = false;
        }
        previousY = entry.y;
        ConvertStaffRecords(entry.staffIndex, line.lists[e], entry.space);
    }
}

CStaff* CEnfLegacyImporter::AddStaff()
{
    CStaff* staff = Make<CStaff>();
    staff->EnsurePendingRows(3);
    staff->AddPendingLink(kStaffRowPart, m_part->GetId());
    staff->SetIndex(static_cast<int>(m_staves.size()));
    m_part->AddStaffId(staff->GetId());
    m_staves.push_back(staff);
    return staff;
}

void CEnfLegacyImporter::CompleteEmptyPart()
{
    // A part keeps at least one staff and one column, as every part of the model does: a file without staves
    // or without lines of music gives an empty column of visible measures.
    if (m_staves.empty())
        AddStaff();
    if (m_columnCount > 0)
        return;
    CEnfLegacyRecordList list;
    CEnfLegacyRecord end;
    end.tag = MakeTag("send");
    list.dimensions[2] = CSystem::kDefaultWidth;
    CEnfLegacyRecord begin = end;
    begin.tag = MakeTag("barl");
    CEnfLegacyRecord inside = end;
    // A barline, then a record that opens the column, then the end that closes it at the line's width.
    inside.tag = MakeTag("zzzz");
    list.records = {begin, inside, end};
    m_line = {};
    BuildSystems(list);
    for (const auto& measures : m_line.measures) {
        for (CMeasure* measure : measures)
            measure->SetVisible(true);
    }
}

CBarlineChunk* CEnfLegacyImporter::NewBarline(const CEnfLegacyRecord* record)
{
    auto* barline = Make<CBarlineChunk>();
    barline->SetPendingIds(0, 0, m_part->GetId());
    if (record && record->tag == MakeTag("barl")) {
        barline->SetParam(CBarlineChunk::kParamKind, OldBarlineType(record->kind));
        barline->SetEndingClosed(record->ending > 15);
        const int first = record->ending & 0x0F;
        std::int32_t mask = 0;
        for (int bit = first - 1; first > 0 && bit < first - 1 + record->number && bit < 31; ++bit)
            mask |= std::int32_t(1) << bit;
        barline->SetEndingNumber(mask);
    } else {
        barline->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kSingle);
    }
    return barline;
}

void CEnfLegacyImporter::BuildSystems(const CEnfLegacyRecordList& list)
{
    CBarlineChunk* const previous = m_barline;
    std::vector<int> index;
    const int columns = NumberMeasures(list.records, index);
    Line& line = m_line;
    line.begins.assign(static_cast<std::size_t>(columns), nullptr);
    line.ends.assign(static_cast<std::size_t>(columns), nullptr);
    line.measures.assign(m_staves.size(), {});
    if (columns == 0)
        return;  // no column to place anything in: the line's records are dropped
    m_columnCount += columns;
    for (int c = 0; c < columns; ++c) {
        CSystem* system = Make<CSystem>();
        system->AddPendingLink(kSystemRowPart, m_part->GetId());
        m_part->AddSystemId(system->GetId());
        line.systems.push_back(system);
    }

    for (std::size_t r = 0; r < list.records.size(); ++r) {
        const CEnfLegacyRecord& record = list.records[r];
        const int i = index[r];
        if (i < 0 || !IsBarlineRecord(record.tag))
            continue;
        CBarlineChunk* barline = nullptr;
        if (m_barline && i < 1)
            barline = m_barline;
        else
            barline = m_barline = NewBarline(&record);
        if (i == 0)
            m_runningX = 0;
        if (i >= 1 && i - 1 < columns) {
            const std::int32_t x = record.tag == MakeTag("send") ? list.GetRightEdge() - list.GetLeftEdge()
                                                                 : record.offset + record.x1;
            line.systems[static_cast<std::size_t>(i - 1)]->SetWidth(std::max(x - m_runningX, 1));
            m_runningX = x;
            line.ends[static_cast<std::size_t>(i - 1)] = barline;
        }
        if (i < columns)
            line.begins[static_cast<std::size_t>(i)] = barline;
    }

    // Every column needs both barlines, shared with its neighbours: a side the records left open takes the
    // neighbour's barline, the barline that ended the previous line, or a new single barline.
    for (int c = 0; c < columns; ++c) {
        const auto k = static_cast<std::size_t>(c);
        if (!line.begins[k])
            line.begins[k] = c > 0 ? line.ends[k - 1] : (previous ? previous : NewBarline(nullptr));
        if (!line.ends[k])
            line.ends[k] = c + 1 < columns && line.begins[k + 1] ? line.begins[k + 1] : NewBarline(nullptr);
        if (c + 1 < columns)
            line.begins[k + 1] = line.ends[k];
    }
    if (columns > 0)
        m_barline = line.ends.back();

    for (int c = 0; c < columns; ++c) {
        const auto k = static_cast<std::size_t>(c);
        CSystem* system = line.systems[k];
        for (std::size_t s = 0; s < m_staves.size(); ++s) {
            auto* measure = Make<CMeasure>();
            measure->AddPendingLink(kMeasureRowSystem, system->GetId());
            measure->AddPendingLink(kMeasureRowStaff, m_staves[s]->GetId());
            measure->EnsurePendingRows(kMeasureRowKey + 1);
            measure->SetVisible(false);
            system->AddMeasureRef(measure->GetId());
            m_staves[s]->AddPendingLink(kStaffRowMeasures, measure->GetId());
            line.measures[s].push_back(measure);
        }
        system->AddPendingLink(kSystemRowBarlines, line.begins[k]->GetId());
        system->AddPendingLink(kSystemRowBarlines, line.ends[k]->GetId());
    }
}

CEnfLegacyImporter::Place CEnfLegacyImporter::Locate(int staff, std::int32_t x) const
{
    Place place;
    const auto& systems = m_line.systems;
    if (systems.empty() || staff < 0 || static_cast<std::size_t>(staff) >= m_line.measures.size())
        return place;
    // The first column whose end lies beyond x. An x at or past the line's end belongs to the last column,
    // measured from that column's start and kept at its right edge (measured from the line's end it would land
    // at the start of the last measure, so that a jump at the final barline would take the begin barline).
    // Widths and places come from the file: sums in 64 bits, and a position that a tiny usable width makes huge
    // is held within the 32 bits it is stored in.
    std::int64_t start = 0;
    std::size_t i = 0;
    while (i + 1 < systems.size() && start + systems[i]->GetWidth() <= x)
        start += systems[i++]->GetWidth();
    place.column = static_cast<int>(i);
    place.columnStart = static_cast<std::int32_t>(std::clamp<std::int64_t>(start, INT32_MIN, INT32_MAX));
    place.measure = m_line.measures[static_cast<std::size_t>(staff)][i];
    const auto found = m_indent.find(place.measure);
    const std::int64_t indent = found == m_indent.end() ? 0 : found->second;
    const std::int64_t usable = std::int64_t{systems[i]->GetWidth()} - indent;
    const std::int64_t r = x - start;
    const double position = usable > 0 ? double(r - indent) * kMeasureWidth / double(usable) : 0.0;
    place.position = static_cast<std::int32_t>(std::clamp(position, double(INT32_MIN), double(INT32_MAX)));
    if (r >= systems[i]->GetWidth())
        place.position = std::min(place.position, kMeasureWidth);
    return place;
}

void CEnfLegacyImporter::RaiseIndent(CMeasure* measure, std::int32_t indent)
{
    std::int32_t& current = m_indent[measure];
    current = std::max(current, indent);
}

void CEnfLegacyImporter::PlaceChunk(CMeasureChunk* chunk, CMeasure* measure, std::int32_t position)
{
    chunk->PrepareLinks();
    chunk->AddPendingLink(0, measure->GetId());
    measure->AddPendingLink(2, chunk->GetId());
    chunk->SetPosition(position);
}

std::int32_t CEnfLegacyImporter::PlainWord(std::int32_t y) const
{
    return static_cast<std::int32_t>(8390656 - std::int64_t(y) * 512 / m_space);
}

std::int32_t CEnfLegacyImporter::FineWord(std::int32_t y) const
{
    return PlainWord(y) | (1 << 27);
}

std::int32_t CEnfLegacyImporter::StepWord(std::int32_t y) const
{
    return static_cast<std::int32_t>(32776 - std::int64_t(y) * 2 / m_space) | (1 << 19);
}

void CEnfLegacyImporter::FinishPart()
{
    // The tuplet end markers stand where the last "tup~" record put them.
    for (const auto& [marker, place] : m_markerPlaces)
        PlaceChunk(marker, place.measure, place.position);
    m_markerPlaces.clear();
    m_tupletEnds.clear();
    for (const auto& [event, children] : m_eventChildren) {
        for (std::uint32_t id : children)
            event->AddPendingLink(kEventRowChildren, id);
    }
    m_eventChildren.clear();
    for (auto& [link, beam] : m_beams) {
        for (std::uint32_t id : beam.second)
            beam.first->AddPendingLink(kBeamRowStems, id);
    }
    m_beams.clear();
    for (auto& [link, tie] : m_ties) {
        for (std::uint32_t id : tie.second)
            tie.first->AddPendingLink(kTieRowNotes, id);
    }
    m_ties.clear();
    for (auto& [arpeggio, neighbours] : m_arpeggioNeighbours) {
        for (std::uint32_t id : neighbours)
            arpeggio->AddPendingLink(kArpeggioRowNeighbours, id);
    }
    m_arpeggioNeighbours.clear();
    m_arpeggios.clear();
    m_pedals.clear();
    m_keyed.clear();
    m_timed.clear();
    m_indent.clear();
    m_line = {};
}
