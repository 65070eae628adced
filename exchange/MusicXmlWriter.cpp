// The MusicXML exporter's document: the export of the score parts, the header, the grouping of staves into
// MusicXML parts, the part list and the part elements.
#include "exchange/MusicXmlWriter.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <vector>

#include "exchange/XmlWriter.h"
#include "notation/DurationChunk.h"
#include "notation/VerticalEventChunk.h"
#include "render/ScorePage.h"
#include "score/Measure.h"
#include "score/PageTemplates.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/StaffConnectionList.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "core/Progress.h"
#include "core/SettingsOwners.h"

namespace {

// Page units as tenths with two decimals.
double Tenths(std::int32_t units)
{
    // The factor is a double, so fractions survive: 27 units give 0.5 tenths, where dividing by
    // the integer 54 would give 0.
    return units * (1.0 / CMusicXmlWriter::kUnitsPerTenth);
}

void WritePageMargins(CXmlWriter& xml, const CPageLayout& layout, const char* type)
{
    xml.OpenElement("page-margins", false, type != nullptr);
    if (type != nullptr) {
        xml.WriteAttribute("type", type);
        xml.CloseStartTag();
    }
    xml.WriteDoubleElement("left-margin", Tenths(layout.leftMargin));
    xml.WriteDoubleElement("right-margin", Tenths(layout.rightMargin));
    xml.WriteDoubleElement("top-margin", Tenths(layout.topMargin));
    xml.WriteDoubleElement("bottom-margin", Tenths(layout.bottomMargin));
    xml.EndElement();
}

TMusicXmlDate LocalDate()
{
    // Stays all zeros when the clock or the conversion fails, which FormatDate then writes as
    // 0000-00-00.
    TMusicXmlDate date;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr) {
        date.year = local.tm_year + 1900;
        date.month = local.tm_mon + 1;
        date.day = local.tm_mday;
    }
    return date;
}

std::string FormatDate(const TMusicXmlDate& date)
{
    char text[48];
    // Three ints of at most 11 characters, two hyphens and the terminator make 36 bytes, so the
    // buffer holds whatever date SetEncodingDate was given.
    std::snprintf(text, sizeof text, "%04i-%02i-%02i", date.year, date.month, date.day);
    return text;
}

// Beyond this the divisions stop growing: durations of more exotic tuplets are then rounded down rather than
// overflowing the 32-bit durations of the file.
constexpr std::int64_t kMaxDivisions = 1 << 20;

}  // namespace

TMusicXmlOptions TMusicXmlOptions::FromSettings()
{
    IPropertiesOwner& settings = AppProperties();
    TMusicXmlOptions options;
    options.pageLayout = settings.GetOptionBool(kPageLayoutOption);
    options.systemLayout = settings.GetOptionBool(kSystemLayoutOption);
    options.endOfSystem = settings.GetOptionBool(kEndOfSystemOption);
    options.endOfPage = settings.GetOptionBool(kEndOfPageOption);
    return options;
}

// The encoding date is taken here, not when the file is written; SetEncodingDate can replace it in
// between.
CMusicXmlWriter::CMusicXmlWriter(const CScore& score, std::string path, const TMusicXmlOptions& options)
    : m_score(score), m_path(std::move(path)), m_options(options), m_date(LocalDate())
{
}

CMusicXmlWriter::~CMusicXmlWriter() = default;

// With index 1, "out/song.xml" becomes "out/song_part2.xml".
std::string CMusicXmlWriter::MakeOutputPath(const std::string& path, int index)
{
    const std::string suffix = "_part" + std::to_string(index + 1);
    // The extension is what follows the last dot of the file name (not of a folder name, not a leading dot).
    const std::size_t nameStart = path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1;
    const std::size_t dot = path.rfind('.');
    // In "a.b/song" the last dot (1) lies before the name (4), and in ".song" both are 0: the
    // suffix goes to the end in either case.
    if (dot == std::string::npos || dot <= nameStart)
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

// Folds the need of each voice chunk into a running least common multiple: needs of 2, 3 and 4
// take it from 1 to 2, 6 and 12. A part with no grid or no such chunks yields 1.
std::int32_t CMusicXmlWriter::ComputeDivisions(const CPart& part)
{
    std::int64_t divisions = 1;
    const CSystemManager* grid = part.GetSystemManager();
    if (grid == nullptr)
        return 1;
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        const CStaff* staff = grid->GetStaff(s);
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            const CMeasure* measure = staff->GetMeasure(m);
            if (measure == nullptr)
                continue;
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                if (chunk->GetTag() != MakeTag("vert"))
                    continue;
                const auto& event = static_cast<const CVerticalEventChunk&>(*chunk);
                for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v) {
                    const CDurationChunk* voice = event.GetVoiceChunk(v);
                    if (voice == nullptr)
                        continue;
                    const std::int64_t needed = voice->GetDivisionsPerQuarter();
                    if (needed < 1)
                        continue;
                    // The multiple is formed in 64 bits so that it can be held against the cap
                    // before it is narrowed. One that exceeds the cap is dropped and the old value
                    // stays, so later needs that fit can still be merged.
                    const std::int64_t combined = std::lcm(divisions, needed);
                    if (combined <= kMaxDivisions)
                        divisions = combined;
                }
            }
        }
    }
    return static_cast<std::int32_t>(divisions);
}

// Grouping and divisions come before the part list and the parts, because those read m_parts and
// the durations count in m_divisions. An index without a score part still yields a closed
// document, with an empty part list and no defaults.
void CMusicXmlWriter::WriteDocument(CXmlWriter& xml, int index)
{
    const CPart* part = m_score.GetPart(index);
    xml.WriteXmlDeclaration(false);
    xml.WriteDoctype(std::string("score-partwise PUBLIC \"") + kPublicId + "\" \"" + kSystemId + "\"");
    xml.OpenElement("score-partwise", false, true);
    xml.WriteAttribute("version", "1.1");
    xml.CloseStartTag();
    WriteMovementTitle(xml);
    WriteIdentification(xml);
    if (part != nullptr) {
        WriteDefaults(xml, *part);
        m_divisions = ComputeDivisions(*part);
        GroupStavesIntoParts(*part);
    } else {
        m_parts.clear();
    }
    WritePartList(xml);
    // One progress step per measure of each part: a 30-measure score part grouped into two parts
    // gives 60. The minimum of 1 keeps the stage from having no steps when there are no measures.
    int columns = 0;
    for (const TMusicXmlPart& entry : m_parts)
        columns += entry.staves.front()->GetMeasureCount();
    progress::PushStage(m_progress, std::max(columns, 1));
    for (const TMusicXmlPart& entry : m_parts)
        if (!m_cancelled)
            WritePart(xml, entry);
    progress::PopStage(m_progress);
    xml.EndElement();
}

bool CMusicXmlWriter::WriteScorePart(IProgress* progress, int index, std::string* error)
{
    const bool severalParts = m_score.GetPartCount() > 1;
    const std::string path = severalParts ? MakeOutputPath(m_path, index) : m_path;
    if (m_score.GetPart(index) == nullptr) {
        if (error != nullptr)
            *error = "The file \"" + path + "\" was not written: the score has no part " + std::to_string(index + 1) +
                     ".";
        return false;
    }
    m_progress = progress;
    m_cancelled = false;
    CXmlWriter xml;
    WriteDocument(xml, index);
    m_progress = nullptr;
    // The document stays in the XML writer until Save gets the path, so a cancel found here has
    // put nothing on disk.
    if (m_cancelled)
        return false;
    return xml.Save(path, error);
}

void CMusicXmlWriter::WriteMovementTitle(CXmlWriter& xml)
{
    xml.WriteTextElement("movement-title", m_score.GetTitle());
}

void CMusicXmlWriter::WriteIdentification(CXmlWriter& xml)
{
    xml.OpenElement("identification");
    xml.OpenElement("creator", false, true);
    xml.WriteAttribute("type", "composer");
    xml.CloseStartTag();
    xml.WriteText(m_score.GetComposer());
    xml.EndElement();
    xml.OpenElement("encoding");
    xml.WriteTextElement("software", kSoftware);
    xml.WriteTextElement("encoding-date", FormatDate(m_date));
    xml.EndElement();
    xml.EndElement();
}

void CMusicXmlWriter::WriteDefaults(CXmlWriter& xml, const CPart& part)
{
    xml.OpenElement("defaults");
    xml.OpenElement("scaling");
    // The scaling has to agree with kUnitsPerTenth: 40 tenths of 54 units are 2160 units for 6 mm,
    // or 360 units per mm. Changing one without the other would rescale the lengths in the file.
    xml.WriteDoubleElement("millimeters", 6);
    xml.WriteIntElement("tenths", 40);
    xml.EndElement();
    WriteDefaultPageLayout(xml, part);
    xml.EndElement();
}

// Modes 1, 2 and 5 write one set of margins for both kinds of page, 3 and 4 an odd and an even
// set, and 0 nothing at all. Another mode gets the size of a default CPageLayout without margins.
// Height and width are written once, so only the margins can differ between odd and even pages.
void CMusicXmlWriter::WriteDefaultPageLayout(CXmlWriter& xml, const CPart& part)
{
    const CPageTemplates& templates = part.GetPageTemplates();
    const std::int32_t mode = templates.GetMode();
    if (mode == 0)
        return;
    CPageLayout size;
    switch (mode) {
    case 1:
    case 2:
        size = templates.GetFixedLayout(0);
        break;
    case 3:
    case 4:
        size = templates.GetFixedLayout(2);
        break;
    case 5:
        size = templates.GetLayoutForPage(0);
        break;
    default:
        break;  // the default page layout
    }
    xml.OpenElement("page-layout");
    xml.WriteDoubleElement("page-height", Tenths(size.height));
    xml.WriteDoubleElement("page-width", Tenths(size.width));
    switch (mode) {
    case 1:
    case 2:
    case 5:
        WritePageMargins(xml, size, "both");
        break;
    case 3:
    case 4:
        WritePageMargins(xml, templates.GetLayoutForPage(2), "odd");
        WritePageMargins(xml, templates.GetLayoutForPage(1), "even");
        break;
    default:
        break;
    }
    xml.EndElement();
}

// startNewPart stays set until a main staff uses it up. A lone staff followed by a braced pair
// gives P1 with one staff and P2 with two; when an ossia staff carries the start flag, the next
// main staff opens the part in its place.
void CMusicXmlWriter::GroupStavesIntoParts(const CPart& part)
{
    m_parts.clear();
    bool startNewPart = true;
    const CSystemManager* grid = part.GetSystemManager();
    if (grid == nullptr)
        return;
    // A MusicXML part is a group of staves joined by a brace (a piano's two staves), or one staff alone.
    constexpr auto kGroup = CStaffConnectionList::kBrace;
    for (int s = 0; s < grid->GetStaffCount(); ++s) {
        CStaff* staff = grid->GetStaff(s);
        const std::uint32_t flags = staff->GetConnectionFlags();
        if ((flags & kGroup.member) == 0 || (flags & kGroup.start) != 0)
            startNewPart = true;
        // An ossia staff belongs to no part; its flags still decide whether the next staff starts one.
        if (!staff->IsMainStaff())
            continue;
        AddStaffToPart(staff, startNewPart);
        startNewPart = false;
    }
}

// Each part gets its first staff in the same call that creates it, so no entry is without staves
// and the front() calls elsewhere hold. The id counts the parts before the insertion, so the first
// is P1.
void CMusicXmlWriter::AddStaffToPart(CStaff* staff, bool startNewPart)
{
    if (startNewPart || m_parts.empty())
        m_parts.push_back({{}, "P" + std::to_string(m_parts.size() + 1)});
    m_parts.back().staves.push_back(staff);
}

void CMusicXmlWriter::WritePartList(CXmlWriter& xml)
{
    xml.OpenElement("part-list");
    for (const TMusicXmlPart& entry : m_parts) {
        xml.OpenElement("score-part", false, true);
        xml.WriteAttribute("id", entry.id);
        xml.CloseStartTag();
        const CStaff* first = entry.staves.front();
        std::string name = first->GetName();
        std::string abbreviation = first->GetAbbreviation();
        // The first staff's name labels the whole part, so these two staff names give way to a
        // common one; the staff's own abbreviation is dropped with them.
        if (name == "PianoR" || name == "PianoL") {
            name = "Piano";
            abbreviation = "Pno";
        }
        xml.WriteTextElement("part-name", name);
        xml.WriteTextElement("part-abbreviation", abbreviation);
        xml.EndElement();
    }
    xml.EndElement();
}

void CMusicXmlWriter::WritePart(CXmlWriter& xml, const TMusicXmlPart& part)
{
    // The continuation flags are kept by lyric line, not by part: left over, a syllable unfinished
    // at the end of one part would reach into the next.
    m_lyricContinuation.clear();
    xml.WriteSeparatorComment();
    xml.OpenElement("part", false, true);
    xml.WriteAttribute("id", part.id);
    xml.CloseStartTag();
    const int measures = part.staves.front()->GetMeasureCount();
    for (int index = 0; index < measures; ++index) {
        if (progress::IsCancelRequested(m_progress)) {
            m_cancelled = true;
            break;
        }
        WriteMeasure(xml, part, index);
        progress::Step(m_progress);
    }
    xml.EndElement();
}

void PrepareScoreForMusicXml(CScore& score)
{
    // The "print" elements read the page layout: lay the pages out now, on the thread that owns the score, so
    // that no layout runs while the files are written (and none on a worker thread under a painting view).
    bool laidOut = true;
    // One score part without pages ends the loop and has the whole score paginated anew; when
    // every part has pages, the pagination stands and only the systems are laid out again.
    for (int i = 0; i < score.GetPartCount() && laidOut; ++i)
        laidOut = score.GetPart(i)->GetPageCount() > 0;
    if (!laidOut)
        score.Repaginate();
    for (CScorePage* page : score.GetAllPages())
        page->RelayoutSystems();
    // The notes are spelled from the accidentals in force, which every measure threads afresh first: an edit may
    // have left them as they stood before it.
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager* grid = score.GetPart(i)->GetSystemManager();
        for (int c = 0; grid && c < grid->GetSystemCount(); ++c)
            for (int s = 0; s < grid->GetStaffCount(); ++s)
                if (CMeasure* measure = grid->GetSystem(c)->GetMeasure(s))
                    measure->UpdateAccidentals();
    }
}

// A failed file does not end the export: its message is collected, the next score part is tried
// and files already written stay. Only a cancel stops the loop.
bool WriteScoreAsMusicXml(const CScore& score, const std::string& path, const TMusicXmlOptions& options,
                          std::string* error, IProgress* progress)
{
    bool allWritten = true;
    std::string messages;
    std::vector<std::string> written;
    progress::PushStage(progress, score.GetPartCount());
    for (int i = 0; i < score.GetPartCount(); ++i) {
        // A fresh writer per score part starts with empty number slots, lyric flags and voice
        // ends, so spans left open in one file cannot take numbers in the next.
        CMusicXmlWriter writer(score, path, options);
        std::string message;
        if (writer.WriteScorePart(progress, i, &message)) {
            // The path has to be formed as WriteScorePart forms it, or a later cancel would remove
            // the wrong file.
            written.push_back(score.GetPartCount() > 1 ? CMusicXmlWriter::MakeOutputPath(path, i) : path);
        } else if (writer.WasCancelled()) {
            // A cancelled export leaves nothing behind, not even the files of the score parts before.
            for (const std::string& file : written)
                std::filesystem::remove(file);
            progress::PopStage(progress);
            if (error != nullptr)
                error->clear();
            return false;
        } else {
            allWritten = false;
            messages += (messages.empty() ? "" : "\n") + message;
        }
        progress::Step(progress);
    }
    progress::PopStage(progress);
    if (error != nullptr)
        *error = messages;
    return allWritten;
}

bool ExportScoreAsMusicXml(CScore& score, const std::string& path, const TMusicXmlOptions& options,
                           std::string* error, IProgress* progress)
{
    // Must come first: the writer only reads the page layout and the accidentals, and would
    // otherwise write them as the last edit left them.
    PrepareScoreForMusicXml(score);
    return WriteScoreAsMusicXml(score, path, options, error, progress);
}
