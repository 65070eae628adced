/*
 * Drives the export of a score to NIFF or FFIN files and builds their setup section. The entry
 * points clear the state left by the previous file, create a new chunk tree and hand it to
 * WriteFile, which maps staves to parts if asked, builds setup and then data, and saves only a
 * tree that was built without failure. The instrument tables filled by the mapping decide which
 * part descriptions are written and which ids they get, so the mapping has to come first. The
 * builders answer false on failure, which stops the chain, and the first message recorded during
 * the build is the one kept.
 */
#include "exchange/EMF_FIN.h"

#include <algorithm>

#include <QString>

#include "core/instruments/InstrumentTemplateTable.h"
#include "core/textstyles/TextStyles.h"
#include "platform/Strings.h"
#include "platform/Ui.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/SystemManager.h"

namespace {

// Offsets of the "part" chunk fields after its two STROFFSETs, by the width of a STROFFSET.
constexpr std::size_t PartField(bool longForms, std::size_t afterTexts)
{
    // The leading 2 is the width of the part id, so these fields start at byte 6 in short forms
    // and at byte 10 in long forms.
    return 2 + 2 * (longForms ? 4 : 2) + afterTexts;
}

} // namespace

CEMF_FIN::CEMF_FIN() = default;
CEMF_FIN::~CEMF_FIN() = default;

// Leaves the options, m_ffin, the score and the path alone; the entry points set those themselves.
// The string table belongs to the tree, so its pointer has to go together with m_root.
void CEMF_FIN::Reset()
{
    m_root.reset();
    m_strings = nullptr;
    m_objectId = -1;
    for (auto* map : { &m_beams, &m_hairpins, &m_ties, &m_tuplets, &m_slurs, &m_trills, &m_octaves, &m_glissandos,
                       &m_arpeggios })
        map->clear();
    m_pendingSlurs.clear();
    m_pendingTrills.clear();
    m_pendingAccelerandos.clear();
    for (CStaffTime& time : m_times)
        time.Reset();
    m_time = nullptr;
    m_lyrics.fill(TLyricVerse());
    m_systemHeight = 0;
    m_vOffset = 0;
    m_message.clear();
}

std::string CEMF_FIN::MakePartFileName(const std::string& path, int partIndex)
{
    const std::string number = "_part" + std::to_string(partIndex + 1);
    // "song.nif" with index 0 becomes "song_part1.nif". A path shorter than four characters gets
    // the number in front.
    const std::size_t cut = path.size() >= 4 ? path.size() - 4 : 0;
    return path.substr(0, cut) + number + path.substr(cut);
}

int CEMF_FIN::ExportNiff(CScore& score, const std::string& path, const TOptions& options)
{
    m_ffin = false;
    m_message.clear();
    const int parts = score.GetPartCount();
    for (int i = 0; i < parts; ++i) {
        const std::string file = parts == 1 ? path : MakePartFileName(path, i);
        // Files written before a failing part stay on disk, as nothing here removes them.
        const int result = ExportScorePart(score, i, file, options);
        if (result != kOk)
            return result;
    }
    return kOk;
}

int CEMF_FIN::ExportScorePart(CScore& score, int partIndex, const std::string& path, const TOptions& options)
{
    Reset();
    m_options = options;
    m_score = &score;
    // Must be set before anything can fail, because Fail puts the path into the message.
    m_path = path;
    m_root = std::make_unique<finscore>(niff::FourCC("NIFF"));
    if (m_root->HasFailed()) {
        Fail(m_root->GetFailureMessage());
        return kBuildFailed;
    }
    return WriteFile(score, path, options.longForms ? "6b" : "6a", partIndex);
}

int CEMF_FIN::ExportFfin(CScore& score, const std::string& path)
{
    // Default options mean short forms and no staff parts, so an FFIN export never builds the
    // instrument tables.
    m_options = TOptions();
    m_ffin = true;
    Reset();
    m_score = &score;
    m_path = path;
    m_root = std::make_unique<finscore>(niff::FourCC("FFIN"));
    // The index -1 asks for every score part in one file; BuildSetup receives it as allScoreParts.
    int result = kBuildFailed;
    if (!m_root->HasFailed())
        result = WriteFile(score, path, "1.0", -1);
    else
        Fail(m_root->GetFailureMessage());
    // Cleared on failure too, because ExportScorePart does not set the flag and would otherwise
    // leave out the instrument names.
    m_ffin = false;
    return result;
}

// Keeps the first message, so a general one reported later by a caller does not hide the specific
// cause. Id 0 records nothing. The constant false lets a builder return the call directly.
bool CEMF_FIN::Fail(unsigned messageId)
{
    if (m_message.empty() && messageId != 0)
        m_message =
            QString::fromStdString(platform::LoadString(messageId)).arg(QString::fromStdString(m_path)).toStdString();
    return false;
}

int CEMF_FIN::WriteFile(CScore& score, const std::string& path, const char* version, int partIndex)
{
    // The order matters: BuildSetup reads the tables of MapStavesToParts, and each step runs only
    // if the one before succeeded. The tree's own failure flag is tested last, since some calls,
    // such as Text, do not report a failure as false.
    const bool built = (!m_options.staffParts || MapStavesToParts(score, partIndex))
        && BuildSetup(score, version, partIndex < 0) && BuildData(score, partIndex) && !m_root->HasFailed();
    // The tables serve one file only and are dropped whether or not the build succeeded; the ids
    // are already in the tree.
    m_staffInstruments.clear();
    m_instruments.clear();
    m_haveInstrumentTables = false;
    if (!built) {
        Fail(m_root->HasFailed() ? m_root->GetFailureMessage() : niff::kMsgOutOfMemory);
        return kBuildFailed;
    }
    std::string error;
    if (!m_root->Save(path, &error)) {
        m_message = error;
        return kWriteFailed;
    }
    return kOk;
}

// ---- part ids ----

std::int16_t CEMF_FIN::GetPartId(int instrument)
{
    if (!m_options.staffParts)
        return static_cast<std::int16_t>(instrument);
    int before = 0;
    for (TInstrumentEntry& entry : m_instruments) {
        // Each call uses up one id. If instrument 0 has one staff and instrument 2 has two,
        // instrument 0 gets id 0 and instrument 2 gets 1, then 2. Call ResetPartCounters before
        // another pass, or the ids run on into those of the next instrument.
        if (entry.instrument == instrument)
            return static_cast<std::int16_t>(before + entry.counter++);
        before += entry.staves;
    }
    return -1;
}

// Zeroes only the counters; the staff counts that the ids are based on stay.
void CEMF_FIN::ResetPartCounters()
{
    for (TInstrumentEntry& entry : m_instruments)
        entry.counter = 0;
}

int CEMF_FIN::InstrumentOfStaff(int staffNumber) const
{
    // A number outside the table gives -1, the same answer as for a staff that was missing when
    // the table was filled.
    if (staffNumber < 0 || staffNumber >= static_cast<int>(m_staffInstruments.size()))
        return -1;
    return m_staffInstruments[static_cast<std::size_t>(staffNumber)];
}

bool CEMF_FIN::MapStavesToParts(CScore& score, int partIndex)
{
    m_staffInstruments.clear();
    m_instruments.clear();
    // FFIN files have no staff-parts option; a NIFF file maps the staves of its own score part.
    CPart* part = score.GetPart(partIndex < 0 ? 0 : partIndex);
    const CSystemManager* grid = part ? part->GetSystemManager() : nullptr;
    if (!grid)
        return false;
    m_instruments.reserve(static_cast<std::size_t>(score.GetInstrumentTemplates().GetCount()) + 1);
    for (int j = 0; j < grid->GetStaffCount(); ++j) {
        const CStaff* staff = grid->GetStaff(j);
        const int instrument = staff ? staff->GetTemplateIndex() : -1;
        m_staffInstruments.push_back(instrument);
        // The entries stay sorted by instrument because each new one goes in at its lower bound;
        // the search relies on that order. Staves with templates 2, 0, 2 give instrument 0 one
        // staff and instrument 2 two.
        auto at = std::lower_bound(m_instruments.begin(), m_instruments.end(), instrument,
            [](const TInstrumentEntry& entry, int value) { return entry.instrument < value; });
        if (at == m_instruments.end() || at->instrument != instrument)
            at = m_instruments.insert(at, TInstrumentEntry { instrument, 1, 0 });
        ++at->counter;
    }
    bool several = false;
    for (TInstrumentEntry& entry : m_instruments) {
        // During this pass the counter holds the number of staves. It keeps that value until
        // BuildSetup resets it, before any id is given out.
        entry.staves = std::max(entry.staves, entry.counter);
        several = several || entry.staves > 1;
    }
    m_haveInstrumentTables = true;
    // The message only informs: the export goes on after it. It appears at most once per file,
    // however many instruments have several staves.
    if (several) {
        platform::MessageRequest request;
        request.text = platform::LoadString(kMsgStavesBecomeParts);
        request.buttons = platform::Buttons::Ok;
        request.icon = platform::Icon::Warning;
        platform::CurrentUi().ShowMessage(request);
    }
    return true;
}

// ---- setup section ----

void CEMF_FIN::SetTextField(CNiffFields& fields, std::size_t pos, std::int32_t offset)
{
    // Every text field goes through here so that its width follows the chosen forms. The -1 for no
    // text stays -1 in either width.
    if (m_options.longForms)
        fields.SetLong(pos, offset);
    else
        fields.SetShort(pos, static_cast<std::int16_t>(offset));
}

std::int32_t CEMF_FIN::Text(const std::string& text)
{
    // Before BuildSetup has created the string table, every text comes out as no text.
    return m_strings ? m_strings->AddString(text, m_options.longForms) : niff::kNoText;
}

bool CEMF_FIN::BuildPartDescription(finlist* parts, const CScore& score, int entry, int staves, bool allScoreParts)
{
    const CInstrumentTemplateTable& table = score.GetInstrumentTemplates();
    const CInstrumentTemplate& instrument = table.GetEntry(entry);
    fixedchunk* part = m_options.longForms ? static_cast<fixedchunk*>(m_root->NewChunk<chk_lPartDescr>(parts))
                                           : static_cast<fixedchunk*>(m_root->NewChunk<chk_PartDescr>(parts));
    if (!part)
        return false;
    // With staff parts this advances the instrument's counter, so repeated descriptions of one
    // instrument get consecutive ids.
    part->SetShort(0, GetPartId(instrument.id));
    const std::int32_t name = Text(m_ffin ? std::string() : table.GetName(entry));
    const std::int32_t abbreviation = Text(m_ffin ? std::string() : table.GetAbbreviation(entry));
    SetTextField(*part, 2, name);
    // The abbreviation follows the name, whose offset takes four bytes in long forms and two in
    // short ones.
    SetTextField(*part, m_options.longForms ? 6 : 4, abbreviation);
    part->SetByte(PartField(m_options.longForms, 0), static_cast<std::uint8_t>(staves));
    part->SetSignedByte(PartField(m_options.longForms, 1), -1);
    part->SetSignedByte(PartField(m_options.longForms, 2), -1);
    part->SetSignedByte(PartField(m_options.longForms, 3), static_cast<std::int8_t>(instrument.transposition & 0xFF));
    // Only files of a single score part get lyric offsets: verses 1 to 4 at 0, 10, 20 and 30.
    if (!allScoreParts) {
        for (int verse = 1; verse <= 4; ++verse) {
            tag_LyricVOff* offset = m_root->NewTag<tag_LyricVOff>(part);
            if (!offset)
                return false;
            offset->SetByte(0, static_cast<std::uint8_t>(verse));
            offset->SetShort(1, static_cast<std::int16_t>((verse - 1) * 10));
        }
    }
    return true;
}

bool CEMF_FIN::BuildFonts(const CScore& score)
{
    finlist* fonts = m_root->NewFontsList();
    if (!fonts)
        return false;
    const CETextStyleMgr& styles = score.GetTextStyles();
    for (int i = 0; i < styles.GetSize(); ++i) {
        const tagETextStyle& style = styles.GetAt(i);
        fixedchunk* font = m_options.longForms ? static_cast<fixedchunk*>(m_root->NewChunk<chk_lFontDescr>(fonts))
                                               : static_cast<fixedchunk*>(m_root->NewChunk<chk_FontDescr>(fonts));
        if (!font)
            return false;
        // The fields after the face name shift with the width of its offset, so they are addressed
        // from here.
        const std::size_t after = m_options.longForms ? 4 : 2;
        SetTextField(*font, 0, Text(style.GetFaceName()));
        // The factor also turns the sign: a height of -12 is written as 240.
        font->SetShort(after, static_cast<std::int16_t>(-20 * style.font.height));
        font->SetShort(after + 2, 0);
        font->SetShort(after + 4, -1);
        // The bits add up, so bold italic gives 3. Only a weight of exactly 700 counts as bold.
        std::uint8_t bits = style.font.weight == 700 ? 1 : 0;
        if (style.font.italic)
            bits |= 2;
        if (style.font.underline)
            bits |= 4;
        font->SetByte(after + 6, bits);
    }
    return true;
}

bool CEMF_FIN::BuildSetup(CScore& score, const char* version, bool allScoreParts)
{
    if (!m_root->NewLengthTable(m_options.longForms))
        return false;
    chk_FFINInfo* info = m_root->NewInfo();
    if (!info)
        return false;
    info->SetVersion(version);
    info->SetByte(8, 2);
    info->SetByte(9, 1);
    info->SetShort(10, 300);
    info->SetShort(12, -1);
    // A file of one score part, or a score that has only one, carries no such tag.
    if (allScoreParts && score.GetPartCount() >= 2) {
        tag_MultiSPart* multi = m_root->NewTag<tag_MultiSPart>(info);
        if (!multi)
            return false;
        multi->SetShort(0, static_cast<std::int16_t>(score.GetPartCount()));
    }
    finlist* parts = m_root->NewPartsList();
    // Has to exist before the first part description or font, whose names are stored through Text.
    m_strings = m_root->NewStringTable();
    if (!parts || !m_strings)
        return false;
    const CInstrumentTemplateTable& table = score.GetInstrumentTemplates();
    for (int i = 0; i < table.GetCount(); ++i) {
        int staves = 1;
        int descriptions = 1;
        if (m_options.staffParts) {
            const int id = table.GetEntry(i).id;
            auto used = std::find_if(m_instruments.begin(), m_instruments.end(),
                [id](const TInstrumentEntry& entry) { return entry.instrument == id; });
            // With staff parts, instruments without a staff in this score part are left out of the
            // file.
            if (used == m_instruments.end())
                continue;
            staves = used->staves;
            // An instrument of two staves becomes two descriptions of one staff each with
            // allStaves, and a single description of two staves without it.
            if (m_options.allStaves && staves > 1) {
                descriptions = staves;
                staves = 1;
            }
        }
        // Also wipes the staff tally left by MapStavesToParts, without which the first id would
        // start too high.
        ResetPartCounters();
        for (int d = 0; d < descriptions; ++d)
            if (!BuildPartDescription(parts, score, i, staves, allScoreParts))
                return false;
    }
    if (!BuildFonts(score))
        return false;
    return m_root->NewInfoSection("", score.GetComposer(), score.GetTitle()) != nullptr;
}
