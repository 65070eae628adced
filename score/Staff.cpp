/*
 * Keeps one staff of a part: a row of measure cells, one per column, which it only points to, the
 * spanning objects, which it owns, and the instruments of four voices. Loading runs in three
 * stages: Read fills plain values and notes ids, Link matches offered objects to those ids, and
 * AdoptLoadedSpanning takes ownership. The spanning list and its id index must change together
 * whenever an object comes or goes. Names and programs fall back from the staff's own values to
 * its template, and edits with undo add operations to the transaction.
 */
#include "score/Staff.h"

#include <algorithm>

#include "core/instruments/InstrumentTemplateTable.h"
#include "midi/MidiInstrument.h"
#include "midi/ScoreMidiSync.h"
#include "platform/Strings.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkData.h"
#include "notation/MidiChunkKinds.h"
#include "notation/TrillChunkData.h"
#include "notation/TupletChunkData.h"
#include "score/LoadedIndex.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "score/Part.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StaffOperations.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("staf");
constexpr std::uint16_t kVoiceBlockVersion = 521;   // files from here on carry the four voice blocks
constexpr std::uint16_t kVoiceMixVersion = 527;     // ... with volume, pan, mute and solo
constexpr std::uint16_t kVoicePresenceVersion = 530;  // ... and a byte telling which of volume and pan follow
constexpr int kVoices = 4;

constexpr int kOssiaTopName = 63065;
constexpr int kOssiaBottomName = 63066;
}  // namespace

CStaff::CStaff(std::uint32_t id) : CScoreObject(kTag, id) {}

CStaff::~CStaff()
{
    // The MIDI track goes first: its events use the instruments of the voices.
    DropMidiTwin();
    // Unbinding before the members go keeps an instrument from holding a pointer to a staff that
    // is half destroyed.
    for (auto& instrument : m_voices) {
        if (instrument)
            instrument->BindToStaff(nullptr, -1);
    }
}

void CStaff::Init(CSystemManager* manager, int index, int systemCount)
{
    m_manager = manager;
    m_index = index;
    // The cells start empty, one per system, and SetMeasureAt fills them; a negative count is
    // taken as zero.
    m_measures.assign(static_cast<std::size_t>(std::max(systemCount, 0)), nullptr);
}

CPart* CStaff::GetPart() const
{
    return m_manager ? m_manager->GetPart() : nullptr;
}

CMeasure* CStaff::GetMeasure(int i) const
{
    return i >= 0 && i < GetMeasureCount() ? m_measures[static_cast<std::size_t>(i)] : nullptr;
}

void CStaff::SetMeasureAt(int i, CMeasure* measure)
{
    if (i < 0)
        return;
    // Grows the row as far as needed: setting cell 5 of a row of 3 makes it 6 long and leaves
    // cells 3 and 4 empty. A measure already in the cell is replaced, not freed.
    if (i >= GetMeasureCount())
        m_measures.resize(static_cast<std::size_t>(i) + 1, nullptr);
    m_measures[static_cast<std::size_t>(i)] = measure;
    if (measure)
        MidiSyncMeasureAttached(*measure);
}

void CStaff::InsertMeasureSlot(int i)
{
    // Past either end the slot goes to the nearest end, so the call adds exactly one cell whatever
    // the index.
    const auto at = std::clamp(i, 0, GetMeasureCount());
    m_measures.insert(m_measures.begin() + at, nullptr);
}

CMeasure* CStaff::RemoveMeasureAt(int i, bool keepSlot)
{
    if (i < 0 || i >= GetMeasureCount())
        return nullptr;
    CMeasure* measure = m_measures[static_cast<std::size_t>(i)];
    m_measures[static_cast<std::size_t>(i)] = nullptr;
    // Closing the gap removes every empty cell, not just the one vacated: taking B from {A, B,
    // none, C} leaves {A, C}. With keepSlot the row keeps its length and the other measures their
    // indexes.
    if (!keepSlot)
        std::erase(m_measures, nullptr);
    return measure;
}

void CStaff::ClearMeasure(const CMeasure* measure)
{
    // A measure stands in one cell, that of its column: found there at once (a part freeing its columns clears
    // one cell each); the walk stays for a measure whose column does not match its cell.
    if (const CSystem* system = measure ? measure->GetSystem() : nullptr) {
        const int k = system->GetIndex();
        if (k >= 0 && k < static_cast<int>(m_measures.size()) && m_measures[static_cast<std::size_t>(k)] == measure) {
            m_measures[static_cast<std::size_t>(k)] = nullptr;
            return;
        }
    }
    for (auto& entry : m_measures) {
        if (entry == measure)
            entry = nullptr;
    }
}

CMeasure* CStaff::FindMeasureById(std::uint32_t id) const
{
    for (CMeasure* measure : m_measures) {
        if (measure && measure->GetId() == id)
            return measure;
    }
    return nullptr;
}

void CStaff::Write(CEnfWriter& writer, int mode) const
{
    const CPart* part = GetPart();
    // The order of the fields is the file format: Read takes them back in the same sequence, so a
    // change here needs the same change there, with a version limit for older files.
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteU32(part ? part->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_index));
    writer.WriteStdString(m_name);
    writer.WriteStdString(m_abbreviation);
    writer.WriteU32(m_connections);
    writer.WriteU32(static_cast<std::uint32_t>(m_templateIndex));
    writer.WriteU8(static_cast<std::uint8_t>(m_ossiaKind));
    // Stands in for voices that have no instrument yet, so that four blocks are written without
    // creating any.
    const CMidiInstrument defaults;
    for (int voice = 0; voice < kVoices; ++voice) {
        const CMidiInstrument* found = FindInstrument(voice);
        const CMidiInstrument& instrument = found ? *found : defaults;
        writer.WriteU32(static_cast<std::uint32_t>(instrument.GetPort()));
        writer.WriteU8(static_cast<std::uint8_t>(instrument.GetChannel()));
        writer.WriteBool(instrument.IsLocked());
        // The stored values are written, follow marks included, so that Read can tell a voice that
        // follows from one with a value of its own.
        writer.WriteU32(static_cast<std::uint32_t>(instrument.GetStoredTransposition()));
        writer.WriteU8(static_cast<std::uint8_t>(instrument.GetStoredProgram()));
        // Value 1 stands for a set volume and 2 for a set pan: 3 means both bytes follow, 2 only
        // the pan, 0 neither. Read sets only what is present.
        const std::uint8_t presence = (instrument.IsVolumeSet() ? 1 : 0) | (instrument.IsPanSet() ? 2 : 0);
        writer.WriteU8(presence);
        if (presence & 1)
            writer.WriteU8(static_cast<std::uint8_t>(instrument.GetChannelVolume()));
        if (presence & 2)
            writer.WriteU8(static_cast<std::uint8_t>(instrument.GetPan()));
        writer.WriteBool(instrument.IsMuted());
        writer.WriteBool(instrument.IsSolo());
    }
    writer.WriteU16(static_cast<std::uint16_t>(m_measures.size()));
    // Empty cells are written as id 0 to keep each measure at its column.
    for (const CMeasure* measure : m_measures)
        writer.WriteU32(measure ? measure->GetId() : 0);
    std::vector<const CLongChunkData*> spanning;
    // Mode 0 writes the whole list; in other modes only objects selected for copying go out. The
    // count, the ids and the records below all come from this filtered list.
    for (const auto& data : m_spanning) {
        if (mode == 0 || data->IsCopySelected())
            spanning.push_back(data.get());
    }
    writer.WriteU16(static_cast<std::uint16_t>(spanning.size()));
    for (const CLongChunkData* data : spanning)
        writer.WriteU32(data->GetId());
    writer.EndRecord();
    // After EndRecord, so that the objects become records of their own behind the staff's and not
    // part of it.
    for (const CLongChunkData* data : spanning)
        data->SaveRecord(writer, mode);
}

void CStaff::Read(CEnfReader& reader)
{
    // Links go into numbered rows: 0 the part, 1 the measures, 2 the spanning objects. Link reads
    // rows 1 and 2 by these numbers.
    AddPendingLink(0, reader.ReadU32());
    m_index = static_cast<std::int32_t>(reader.ReadU32());
    m_name = reader.ReadStdString();
    m_abbreviation = reader.ReadStdString();
    m_connections = reader.ReadU32();
    m_templateIndex = static_cast<std::int32_t>(reader.ReadU32());
    m_ossiaKind = reader.ReadU8();
    if (m_ossiaKind > kOssiaBelow) {
        reader.SetFailed();  // an ossia kind the program does not know: the record is damaged
        return;
    }
    const std::uint16_t version = reader.GetVersion();
    if (version >= kVoiceBlockVersion) {
        for (int voice = 0; voice < kVoices && !reader.HasFailed(); ++voice) {
            CMidiInstrument& instrument = *GetInstrument(voice);
            instrument.SetPort(static_cast<std::int32_t>(reader.ReadU32()));
            instrument.SetChannel(reader.ReadU8());
            instrument.SetLocked(reader.ReadBool());
            const auto transposition = static_cast<std::int32_t>(reader.ReadU32());
            // The follow mark is skipped instead of being set as if it were a transposition; the
            // program below is treated alike.
            if (transposition != CMidiInstrument::kFollowTransposition)
                instrument.SetTransposition(transposition);
            const std::uint8_t program = reader.ReadU8();
            if (program != CMidiInstrument::kFollowProgram)
                instrument.SetProgram(program);
            if (version < kVoiceMixVersion)
                continue;
            // Versions 527 to 529 have no presence byte but hold both volume and pan, which is the
            // same as 3.
            const int presence = version >= kVoicePresenceVersion ? reader.ReadU8() : 3;
            if (presence & 1)
                instrument.SetChannelVolume(reader.ReadU8());
            if (presence & 2)
                instrument.SetPan(reader.ReadU8());
            instrument.SetMute(reader.ReadBool());
            instrument.SetSolo(reader.ReadBool());
        }
    }
    const std::uint16_t measures = reader.ReadU16();
    // The ids come next in cell order, so a measure's place in link row 1 is also its cell index;
    // Link depends on that.
    m_measures.assign(measures, nullptr);
    for (std::uint16_t i = 0; i < measures && !reader.HasFailed(); ++i)
        AddPendingLink(1, reader.ReadU32());
    const std::uint16_t spanning = reader.ReadU16();
    for (std::uint16_t i = 0; i < spanning && !reader.HasFailed(); ++i)
        AddLoadedSpanningId(reader.ReadU32());
}

void CStaff::AddLoadedSpanningId(std::uint32_t id)
{
    AddPendingLink(2, id);
}

void CStaff::Link(CScoreObject* object)
{
    if (CLongChunkData::IsSpanningDataTag(object->GetTag())) {
        CLongChunkData* data = object->AsSpanningData();
        const auto& rows = GetPendingLinks();
        if (!data || rows.size() < 3)
            return;
        // Offered once for every place of the table that names it: linked at the first.
        const CLinkRow named = rows[2];
        // Resizing to the same length in later calls keeps the marks of the earlier ones.
        m_spanningLinked.resize(named.size(), false);
        bool listed = false;
        bool linked = false;
        // If id 7 stands at places 0 and 3, its first offer marks both and goes on; the second
        // finds them marked and is dropped, so the object enters the list once.
        m_spanningPlaces.ForEach(named, named.size(), data->GetId(), [&](std::size_t k) {
            listed = true;
            linked = linked || m_spanningLinked[k];
            m_spanningLinked[k] = true;
        });
        if (!listed || linked)
            return;
        // Only a borrowed pointer until AdoptLoadedSpanning takes the object over.
        m_loadedSpanning.push_back(data);
        data->BindStaff(this);
        return;
    }
    if (object->GetTag() != MakeTag("meas"))
        return;
    const auto& rows = GetPendingLinks();
    if (rows.size() < 2)
        return;
    // Every place that names the measure (a damaged file may name one twice).
    m_measurePlaces.ForEach(rows[1], m_measures.size(), object->GetId(),
                            [&](std::size_t k) { m_measures[k] = static_cast<CMeasure*>(object); });
}

// ---- spanning objects ----

CLongChunkData* CStaff::GetSpanning(int i) const
{
    return i >= 0 && i < GetSpanningCount() ? m_spanning[static_cast<std::size_t>(i)].get() : nullptr;
}

CLongChunkData* CStaff::FindLongChunkById(std::uint32_t id) const
{
    const auto found = m_spanningById.find(id);
    return found != m_spanningById.end() ? found->second : nullptr;
}

void CStaff::ListSpanning(std::unique_ptr<CLongChunkData> data)
{
    // Must come before the move below, which empties `data`. When two objects share an id, the one
    // listed last is found by it; RemoveSpanning relies on that order.
    m_spanningById[data->GetId()] = data.get();
    m_spanning.push_back(std::move(data));
}

int CStaff::IndexOfSpanning(const CLongChunkData* data) const
{
    const auto at = std::find_if(m_spanning.begin(), m_spanning.end(),
                                 [data](const auto& owned) { return owned.get() == data; });
    return at == m_spanning.end() ? -1 : static_cast<int>(at - m_spanning.begin());
}

void CStaff::MoveSpanningTo(const CLongChunkData* data, int index)
{
    const int from = IndexOfSpanning(data);
    if (from < 0 || index < 0 || index >= GetSpanningCount() || index == from)
        return;
    // Rotating shifts the objects between the two places by one and keeps their order. In {A, B,
    // C, D}, moving D to 1 gives {A, D, B, C} and moving A to 2 gives {B, C, A, D}. The id index
    // holds pointers, not positions, and needs no change.
    const auto begin = m_spanning.begin();
    if (from > index)
        std::rotate(begin + index, begin + from, begin + from + 1);
    else
        std::rotate(begin + from, begin + from + 1, begin + index + 1);
}

// Takes ownership of `data` unless the staff already lists it; in that case a second unique_ptr
// would free it twice, so it is only bound again.
void CStaff::AppendSpanning(CLongChunkData* data)
{
    if (!data)
        return;
    // Every listed object's id is indexed: an id not indexed, or indexed to this object, answers at once; only
    // objects that share an id are searched for.
    const auto indexed = m_spanningById.find(data->GetId());
    const bool listed = indexed != m_spanningById.end() &&
                        (indexed->second == data ||
                         std::any_of(m_spanning.begin(), m_spanning.end(),
                                     [data](const auto& owned) { return owned.get() == data; }));
    if (!listed)
        ListSpanning(std::unique_ptr<CLongChunkData>(data));
    data->BindStaff(this);
}

// Hands ownership back to the caller, or null when the staff does not list the object. The
// object's binding to the staff is not touched here.
std::unique_ptr<CLongChunkData> CStaff::RemoveSpanning(CLongChunkData* data)
{
    const auto found = std::find_if(m_spanning.begin(), m_spanning.end(),
                                    [data](const auto& owned) { return owned.get() == data; });
    if (found == m_spanning.end())
        return nullptr;
    std::unique_ptr<CLongChunkData> owned = std::move(*found);
    m_spanning.erase(found);
    const auto indexed = m_spanningById.find(data->GetId());
    if (indexed != m_spanningById.end() && indexed->second == data) {
        // Another object with the same id, listed before this one, is the one found by the id now.
        const auto earlier = std::find_if(m_spanning.rbegin(), m_spanning.rend(),
                                          [data](const auto& other) { return other->GetId() == data->GetId(); });
        if (earlier != m_spanning.rend())
            indexed->second = earlier->get();
        else
            m_spanningById.erase(indexed);
    }
    return owned;
}

void CStaff::AppendMeasuresFrom(CStaff& other)
{
    if (&other == this)
        return;
    for (CMeasure*& measure : other.m_measures) {
        if (measure)
            measure->SetStaff(this);
        m_measures.push_back(measure);
        // The other staff keeps its cells, now empty, so its row does not get shorter.
        measure = nullptr;
    }
    std::vector<std::unique_ptr<CLongChunkData>> moved = std::move(other.m_spanning);
    other.m_spanning.clear();
    other.m_spanningById.clear();
    for (auto& data : moved) {
        data->BindStaff(this);
        ListSpanning(std::move(data));
    }
}

std::atomic<std::uint32_t>* CStaff::GetIdCounter() const
{
    CPart* part = GetPart();
    CScore* score = part ? part->GetScore() : nullptr;
    return score ? &score->GetIdCounter() : nullptr;
}

void CStaff::BuildSpanningSegments()
{
    std::atomic<std::uint32_t>* counter = GetIdCounter();
    for (const auto& data : m_spanning)
        data->BuildSegments(counter);
}

void CStaff::RequestSpanningSegments()
{
    // However many requests come under a hold, they leave one mark, which the last release turns
    // into one build.
    if (m_segmentHolds > 0) {
        m_segmentsPending = true;
        return;
    }
    BuildSpanningSegments();
}

void CStaff::ReleaseSpanningSegments()
{
    // A release without a hold is ignored. With two holds and a request under them, the first
    // release goes from 2 to 1 and returns, the second reaches 0 and builds.
    if (m_segmentHolds == 0 || --m_segmentHolds > 0)
        return;
    if (m_segmentsPending) {
        m_segmentsPending = false;
        BuildSpanningSegments();
    }
}

void CStaff::DeleteUnusedSpanningWithUndo(COperationTransaction& transaction)
{
    // Use is judged after a fresh build, not on segments left from before earlier edits.
    BuildSpanningSegments();
    std::vector<std::uint32_t> unused;  // ids: each deletion changes the list
    for (const auto& data : m_spanning) {
        if (!data->IsInUse())
            unused.push_back(data->GetId());
    }
    for (const std::uint32_t id : unused) {
        // Looked up again, since an earlier deletion may have taken this object too.
        if (CLongChunkData* data = FindLongChunkById(id))
            data->DeleteWithUndo(transaction);
    }
}

void CStaff::ReevaluateSpanningObjects()
{
    for (const auto& data : m_spanning) {
        if (auto* trill = dynamic_cast<CTrillChunkData*>(data.get()))
            trill->SnapToEvent();
        else if (auto* tuplet = dynamic_cast<CTupletChunkData*>(data.get()))
            tuplet->ChooseVoice();
    }
}

bool CStaff::AdoptLoadedSpanning(CLoadedIndex& loaded)
{
    // The list is taken out first and the lookup tables of Link are released: linking is over once
    // the objects are adopted.
    std::vector<CLongChunkData*> named = std::move(m_loadedSpanning);
    m_loadedSpanning.clear();
    m_spanningPlaces.Release();
    m_spanningLinked = {};
    m_measurePlaces.Release();
    // Room for every object the record named at once, instead of the list and its index growing one at a time.
    m_spanning.reserve(m_spanning.size() + named.size());
    m_spanningById.reserve(m_spanningById.size() + named.size());
    bool whole = true;
    // An object that the index cannot give is left out and makes the answer false, but those after
    // it are still adopted.
    for (CLongChunkData* data : named) {
        std::unique_ptr<CLongChunkData> owned = loaded.Take(data);
        if (!owned) {
            whole = false;
            continue;
        }
        owned->BindStaff(this);
        ListSpanning(std::move(owned));
    }
    return whole;
}

// ---- voices ----

CMidiInstrument* CStaff::GetInstrument(int voice)
{
    if (voice < 0 || voice >= kVoices)
        return nullptr;
    auto& slot = m_voices[static_cast<std::size_t>(voice)];
    // Made on first use, so this call can change the staff; code that only asks goes through
    // FindInstrument, which gives null for a voice not yet made.
    if (!slot) {
        slot = std::make_unique<CMidiInstrument>();
        slot->BindToStaff(this, voice);
    }
    return slot.get();
}

const CMidiInstrument* CStaff::FindInstrument(int voice) const
{
    return voice >= 0 && voice < kVoices ? m_voices[static_cast<std::size_t>(voice)].get() : nullptr;
}

bool CStaff::VoiceFollowsTemplateProgram(int voice) const
{
    const CMidiInstrument* instrument = FindInstrument(voice);
    return !instrument || !instrument->HasProgramOverride();
}

void CStaff::SetVoiceProgram(int voice, std::uint8_t program)
{
    if (CMidiInstrument* instrument = GetInstrument(voice))
        instrument->SetProgram(program);
}

int CStaff::GetVoiceProgram(int voice) const
{
    const CMidiInstrument* instrument = FindInstrument(voice);
    // The voice's own program comes first, then the template's, then 0. Masking keeps the answer
    // within 0 to 127; a stored 200 would come out as 72.
    if (instrument && instrument->HasProgramOverride())
        return instrument->GetProgram() & 0x7F;
    const CInstrumentTemplate* entry = GetTemplateEntry();
    return entry ? entry->program & 0x7F : 0;
}

void CStaff::SetVoiceInstrumentWithUndo(COperationTransaction& transaction, int voice, int program)
{
    const CMidiInstrument* instrument = FindInstrument(voice);
    // Nothing is recorded when the voice has this very program as its own. A voice that merely
    // follows a template with the same program still gets the operation, because that gives it a
    // program of its own.
    if (voice < 0 || voice >= kVoices || program < 0 || program > 127 ||
        (instrument && instrument->HasProgramOverride() && instrument->GetProgram() == program))
        return;
    transaction.Add(std::make_unique<COpStaffVoiceInstr>(this, voice, static_cast<std::uint8_t>(program)));
}

void CStaff::SetVoiceTranspositionWithUndo(COperationTransaction& transaction, int voice, std::int32_t transposition)
{
    const CMidiInstrument* instrument = FindInstrument(voice);
    // A voice without an instrument counts as following, so asking it to follow adds no operation.
    const std::int32_t current = instrument ? instrument->GetStoredTransposition() : CMidiInstrument::kFollowTransposition;
    if (voice < 0 || voice >= kVoices || current == transposition)
        return;
    transaction.Add(std::make_unique<COpStaffVoiceTransposition>(this, voice, transposition));
}

// ---- names and templates ----

const CInstrumentTemplateTable* CStaff::GetInstrumentTemplates() const
{
    const CPart* part = GetPart();
    const CScore* score = part ? part->GetScore() : nullptr;
    return score ? &score->GetInstrumentTemplates() : nullptr;
}

const CInstrumentTemplate* CStaff::GetTemplateEntry() const
{
    const CInstrumentTemplateTable* templates = GetInstrumentTemplates();
    // A negative index and one beyond the table both mean that the staff has no template entry.
    if (!templates || m_templateIndex < 0 || m_templateIndex >= templates->GetCount())
        return nullptr;
    return &templates->GetEntry(m_templateIndex);
}

// The name and abbreviation of the staff's template; empty when the staff has none.
std::string CStaff::GetTemplateName() const
{
    return GetTemplateEntry() ? GetInstrumentTemplates()->GetName(m_templateIndex) : std::string();
}

std::string CStaff::GetTemplateAbbreviation() const
{
    return GetTemplateEntry() ? GetInstrumentTemplates()->GetAbbreviation(m_templateIndex) : std::string();
}

std::string CStaff::GetName() const
{
    if (m_ossiaKind == kOssiaAbove)
        return platform::LoadString(kOssiaTopName);
    if (m_ossiaKind != kMainStaff)
        return platform::LoadString(kOssiaBottomName);
    if (!m_name.empty())
        return m_name;
    return GetTemplateName();
}

std::string CStaff::GetAbbreviation() const
{
    if (m_ossiaKind != kMainStaff)
        return {};
    if (!m_abbreviation.empty())
        return m_abbreviation;
    return GetTemplateAbbreviation();
}

void CStaff::SetNamesWithUndo(COperationTransaction& transaction, const std::string& name,
                              const std::string& abbreviation)
{
    // A name equal to the template's is stored empty, so that it follows the template; without a template entry
    // every name is the staff's own.
    const bool hasTemplate = GetTemplateEntry() != nullptr;
    const bool templateName = hasTemplate && name == GetTemplateName();
    const bool templateAbbreviation = hasTemplate && abbreviation == GetTemplateAbbreviation();
    transaction.Add(std::make_unique<COpStaffNameAbbr>(this, templateName ? std::string() : name,
                                                       templateAbbreviation ? std::string() : abbreviation));
    // Follows the name operation because the event takes its text from GetName.
    UpdateTrackNameEvent(&transaction);
}

void CStaff::SetTemplateWithUndo(COperationTransaction& transaction, std::int32_t templateIndex)
{
    transaction.Add(std::make_unique<COpStaffTemplate>(this, templateIndex));
    UpdateTrackNameEvent(&transaction);
}

CMetaEvChunk* CStaff::FindTrackNameEvent() const
{
    for (const CMeasure* measure : m_measures) {
        if (!measure)
            continue;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            // The tag is compared first, which spares the cast for chunks of other kinds. The
            // first track name in measure order is the one found.
            auto* meta = chunk->GetTag() == CMetaEvChunk::kTag ? dynamic_cast<CMetaEvChunk*>(chunk) : nullptr;
            if (meta && meta->GetMetaType() == CMetaEvChunk::kTrackName)
                return meta;
        }
    }
    return nullptr;
}

void CStaff::UpdateTrackNameEvent(COperationTransaction* transaction)
{
    CMetaEvChunk* event = FindTrackNameEvent();
    // An ossia staff carries no track name event: an existing one is deleted through the
    // transaction when there is one, otherwise detached directly.
    if (!IsMainStaff()) {
        if (event && transaction)
            event->DeleteWithUndo(*transaction);
        else if (event && event->GetMeasure())
            event->DetachFromMeasure(event->GetMeasure(), true, nullptr);
        return;
    }
    const std::string name = GetName();
    if (event) {
        if (event->GetText() == name)
            return;
        if (transaction)
            event->SetTextWithUndo(*transaction, name);
        else
            event->SetText(name);
        return;
    }
    CMeasure* first = GetMeasure(0);
    if (!first)
        return;
    if (transaction) {
        CreateMetaTextEventWithUndo(*transaction, first, transaction->NewObjectId(), CMetaEvChunk::kTrackName, 0, name);
        return;
    }
    std::atomic<std::uint32_t>* counter = GetIdCounter();
    if (!counter)
        return;
    // fetch_add answers the value before the addition: a counter at 41 becomes 42 and the event
    // gets id 42.
    auto made = std::make_unique<CMetaEvChunk>(counter->fetch_add(1) + 1, CMetaEvChunk::kTrackName);
    made->SetPosition(0);
    made->SetText(name);
    first->AddChunk(made.release());
}

void CStaff::SetBracketingWithUndo(COperationTransaction& transaction, std::uint32_t flags)
{
    transaction.Add(std::make_unique<COpStaffBracketing>(this, flags));
}

// ---- neighbours and ossia staves ----

CStaff* CStaff::GetNextStaff() const
{
    return m_manager ? m_manager->GetStaff(m_manager->IndexOfStaff(this) + 1) : nullptr;
}

CStaff* CStaff::GetPrevStaff() const
{
    if (!m_manager)
        return nullptr;
    const int index = m_manager->IndexOfStaff(this);
    return index > 0 ? m_manager->GetStaff(index - 1) : nullptr;
}

int CStaff::GetNonOssiaIndex() const
{
    return m_manager && IsMainStaff() ? m_manager->GetNonOssiaIndex(this) : -1;
}

int CStaff::CountOssiaAbove() const
{
    if (!IsMainStaff())
        return -1;
    int count = 0;
    // Counts the unbroken run directly above: in {above, above, main, below} the main staff gets 2
    // here and 1 from CountOssiaBelow. An ossia staff has answered -1 before this, which leaves
    // its callers no valid n.
    for (const CStaff* staff = GetPrevStaff(); staff && staff->m_ossiaKind == kOssiaAbove; staff = staff->GetPrevStaff())
        ++count;
    return count;
}

int CStaff::CountOssiaBelow() const
{
    if (!IsMainStaff())
        return -1;
    int count = 0;
    for (const CStaff* staff = GetNextStaff(); staff && staff->m_ossiaKind == kOssiaBelow; staff = staff->GetNextStaff())
        ++count;
    return count;
}

CStaff* CStaff::GetOssiaAbove(int n) const
{
    const int count = CountOssiaAbove();
    if (n < 0 || n >= count)
        return nullptr;
    // Number 0 is the topmost. With the main staff at 5 and two above, n 0 gives staff 3 and n 1
    // gives staff 4. A positive count implies a manager.
    return m_manager->GetStaff(m_manager->IndexOfStaff(this) - count + n);
}

CStaff* CStaff::GetOssiaBelow(int n) const
{
    if (n < 0 || n >= CountOssiaBelow())
        return nullptr;
    return m_manager->GetStaff(m_manager->IndexOfStaff(this) + 1 + n);
}

namespace {
// Copies the three measure parameters of the model's first measure to every measure of the new staff.
void FormatLike(CStaff& staff, const CStaff* model, COperationTransaction& transaction)
{
    const CMeasure* first = model ? model->GetMeasure(0) : nullptr;
    if (first)
        staff.SetMeasureParamsWithUndo(transaction, first->GetParam(0), first->GetParam(1), first->GetParam(2));
}
}  // namespace

CStaff* CStaff::GetOrCreateOssiaAbove(COperationTransaction& transaction, int n, const CStaff* model)
{
    const int count = CountOssiaAbove();
    // n may name an existing staff or the one right after the last, but none further on, so no gap
    // arises. An ossia staff has count -1 and is refused.
    if (!m_manager || count < 0 || n < 0 || n > count)
        return nullptr;
    if (n < count)
        return GetOssiaAbove(n);
    // The new staff is given the main staff's own place, which moves the main staff down: at 5
    // with two above, the new one stands at 5 and the main staff at 6, and 6 - 3 + 2 finds it
    // again as n 2.
    CStaff* made = m_manager->InsertStaffOp(transaction, kOssiaAbove, m_manager->IndexOfStaff(this));
    if (made)
        FormatLike(*made, model, transaction);
    return made;
}

CStaff* CStaff::GetOrCreateOssiaBelow(COperationTransaction& transaction, int n, const CStaff* model)
{
    const int count = CountOssiaBelow();
    if (!m_manager || count < 0 || n < 0 || n > count)
        return nullptr;
    if (n < count)
        return GetOssiaBelow(n);
    CStaff* made = m_manager->InsertStaffOp(transaction, kOssiaBelow, m_manager->IndexOfStaff(this) + count + 1);
    if (made)
        FormatLike(*made, model, transaction);
    return made;
}

// ---- measures ----

int CStaff::IndexOfMeasure(const CMeasure* measure) const
{
    const auto at = std::find(m_measures.begin(), m_measures.end(), measure);
    // A null measure would match the first empty cell, hence the test.
    return measure && at != m_measures.end() ? static_cast<int>(at - m_measures.begin()) : -1;
}

CMeasure* CStaff::GetMeasureAfter(const CMeasure* measure) const
{
    if (m_measures.empty())
        return nullptr;
    // Null asks for the start of the row. Further down the answer is null for a measure not in
    // this staff, and also when the next cell is empty.
    if (!measure)
        return m_measures.front();
    const int index = IndexOfMeasure(measure);
    return index >= 0 ? GetMeasure(index + 1) : nullptr;
}

void CStaff::SetAllMeasureParam(int kind, std::int32_t value)
{
    // Kinds other than 0 to 2 are ignored. The value is written directly, with nothing to undo,
    // unlike in SetMeasureParamsWithUndo.
    if (kind < 0 || kind > 2)
        return;
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->SetParam(kind, value);
    }
}

void CStaff::SetMeasureParamsWithUndo(COperationTransaction& transaction, std::int32_t p0, std::int32_t p1,
                                      std::int32_t p2)
{
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->SetParamsWithUndo(transaction, p0, p1, p2);
    }
}

bool CStaff::HasVisibleMeasure() const
{
    return std::any_of(m_measures.begin(), m_measures.end(), [](const CMeasure* m) { return m && m->IsVisible(); });
}

bool CStaff::HasLaidOutMeasure() const
{
    return std::any_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* m) { return m && m->IsShownInLayout(); });
}

bool CStaff::AllMeasuresComplete() const
{
    return std::all_of(m_measures.begin(), m_measures.end(),
                       [](const CMeasure* m) { return !m || m->AllEventsComplete(); });
}

void CStaff::UpdateClefChains()
{
    for (CMeasure* measure : m_measures) {
        if (measure)
            measure->UpdateClefChain();
    }
}

void CStaff::LinkKeySignatures()
{
    LinkKeysFrom(0, nullptr, false);
}

int CStaff::LinkKeySignaturesFrom(int first)
{
    // The key in force before `first` is the one its last measure before holds, the staff being linked there.
    CKeySignatureChunk* inForce = nullptr;
    // Only the nearest filled cell before `first` is asked; if its measure has no key, none is in
    // force.
    for (int i = first - 1; i >= 0; --i)
        if (const CMeasure* measure = GetMeasure(i)) {
            inForce = measure->GetKeySignature();
            break;
        }
    return LinkKeysFrom(std::max(first, 0), inForce, true);
}

// Walks the cells with the key in force, joining each starting key to the one before and giving
// that key the measures in between. With keys at 0, 4 and 8 of ten measures and a start at 4 with
// early stop, the key at 4 is joined to the one at 0, measures 5 to 7 take it, it is joined to the
// key at 8, and 8 is returned. A walk to the end returns the measure count.
int CStaff::LinkKeysFrom(int first, CKeySignatureChunk* inForce, bool stopAtNextStart)
{
    const int count = GetMeasureCount();
    for (int i = first; i < count; ++i) {
        CMeasure* measure = GetMeasure(i);
        if (!measure)
            continue;
        CKeySignatureChunk* own = measure->KeySignatureStartsHere() ? measure->GetKeySignature() : nullptr;
        if (own) {
            // A key already in force must not be linked to itself.
            if (own != inForce) {
                own->SetPrevious(inForce);
                if (inForce)
                    inForce->SetNext(own);
            }
            // A key starting at `first` itself does not stop the walk: the measures after it may
            // still hold an older key.
            if (stopAtNextStart && i > first)
                return i;  // from here on the links are those of before
            inForce = own;
        } else if (inForce) {
            if (measure->GetKeySignature() != inForce)
                inForce->AddMeasure(measure);
        } else if (CKeySignatureChunk* held = measure->GetKeySignature()) {
            // A key that does not start here and none in force before: the measure has no key.
            held->RemoveMeasure(measure, true, nullptr);
        }
    }
    // Reached only when the row was walked to its end, so the key in force is the last and has no
    // successor.
    if (inForce)
        inForce->SetNext(nullptr);
    return count;
}

void CStaff::RunColumnGrids()
{
    for (int i = 0; i < GetMeasureCount(); ++i) {
        if (CMeasure* measure = GetMeasure(i))
            measure->RunColumnGrids();
    }
}
