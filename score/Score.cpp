/*
 * Keeps the score's parts in order, along with its tempo, port volumes, drum track and settings,
 * and reads and writes the score record. The parts are owned here, while the current part, the
 * drum part and the page list are bare pointers into them and have to be renewed when parts go.
 * Undoable edits wrap an operation in a transaction step. Some settings live in the attached
 * document and fall back to members of the score while there is none.
 */
#include "score/Score.h"

#include <algorithm>

#include "midi/ScoreMidiSync.h"
#include "notation/TimeSignatureChunk.h"
#include "render/RecordPools.h"
#include "render/ScorePage.h"
#include "score/Chunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "score/ModelDocument.h"
#include "undo/OperationTransaction.h"
#include "undo/PartOperations.h"
#include "undo/ScoreOperations.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("scor");
constexpr std::int32_t kSetDefaultTempoStep = 44098;
constexpr std::int32_t kInsertPartStep = 44121;
constexpr std::int32_t kDeletePartStep = 44124;
// Versions from which the score record holds a field.
constexpr std::uint16_t kCurrentPartVersion = 513;
constexpr std::uint16_t kScoreFlagVersion = 516;
constexpr std::uint16_t kDrumTrackMixVersion = 525;
constexpr std::uint16_t kPortVolumesVersion = 528;
constexpr std::int32_t kStartingNumberSetting = 8242;
constexpr std::int32_t kLockToTimeSignatureSetting = 8321;
// What the drum track's pan and volume are written as while there is no MIDI drum track to take them from.
constexpr std::uint32_t kDefaultDrumPan = 64;
constexpr std::uint32_t kDefaultDrumVolume = 100;
}  // namespace

CScore::CScore() : CScoreObject(kTag, 0), m_recordPools(std::make_unique<CScoreRecordPools>())
{
    // Both arrays start with the same value the getters return for a port out of range.
    m_portLeft.fill(kPortVolumeNotSet);
    m_portRight.fill(kPortVolumeNotSet);
}

CScore::~CScore()
{
    // The MIDI twin lets go of its parts while the staves whose instruments they use are still here.
    DropMidiTwin();
    // Only a root that is still this score is detached, so a document that has since been given
    // another score keeps it.
    if (m_document && m_document->GetScorePathRoot() == this)
        m_document->AttachScorePathRoot(nullptr);
}

// The old document is released before the new one is attached, which also makes passing the same
// document again harmless. Null leaves the score on its own id counter and settings members.
void CScore::SetDocument(CModelDocument* document)
{
    if (m_document && m_document->GetScorePathRoot() == this)
        m_document->AttachScorePathRoot(nullptr);
    m_document = document;
    if (m_document)
        m_document->AttachScorePathRoot(this);
}

// The counter belongs to whichever document is attached, so a reference kept across SetDocument
// still points at the former one.
std::atomic<std::uint32_t>& CScore::GetIdCounter()
{
    return m_document ? m_document->GetObjectIdCounter() : m_ownIdCounter;
}

CPart* CScore::GetPart(int index) const
{
    return index >= 0 && index < GetPartCount() ? m_parts[static_cast<std::size_t>(index)].get() : nullptr;
}

// Takes ownership; a null part changes nothing. Unlike InsertNewPart, this neither bumps the
// change counter nor tells the MIDI side.
CPart* CScore::AddPart(std::unique_ptr<CPart> part)
{
    if (!part)
        return nullptr;
    part->SetScore(this);
    m_parts.push_back(std::move(part));
    RenumberParts();
    return m_parts.back().get();
}

// The ids come from the caller instead of being drawn here, so repeating an insertion with the
// same arguments gives the objects the same ids. An index out of range is clamped: -1 inserts at
// the front, a too large one appends.
CPart* CScore::InsertNewPart(int index, std::uint32_t id, const CPartSkeletonIds& ids)
{
    index = std::clamp(index, 0, GetPartCount());
    auto part = std::make_unique<CPart>(id);
    part->Init(this, ids.staffId, ids.systemId, ids.measureId, ids.beginBarlineId, ids.endBarlineId);
    CPart* raw = part.get();
    m_parts.insert(m_parts.begin() + index, std::move(part));
    RenumberParts();
    BumpChangeCounter();
    // Comes last, when the part already has its place and its index in the list.
    MidiSyncPartInserted(*raw);
    return raw;
}

bool CScore::RemovePartAt(int index)
{
    if (index < 0 || index >= GetPartCount())
        return false;
    std::unique_ptr<CPart> part = std::move(m_parts[static_cast<std::size_t>(index)]);
    m_parts.erase(m_parts.begin() + index);
    // These two pointers do not own the part, so they are cleared before it is destroyed below.
    if (m_currentPart == part.get())
        m_currentPart = nullptr;
    if (m_drumPart == part.get())
        m_drumPart = nullptr;
    part.reset();
    RenumberParts();
    // m_allPages holds bare pointers, so it is gathered afresh from the parts that remain.
    RebuildPageVector();
    BumpChangeCounter();
    return true;
}

CPartSkeletonIds CPartSkeletonIds::Take(COperationTransaction& transaction)
{
    CPartSkeletonIds ids;
    ids.staffId = transaction.NewObjectId();
    ids.systemId = transaction.NewObjectId();
    ids.measureId = transaction.NewObjectId();
    ids.beginBarlineId = transaction.NewObjectId();
    ids.endBarlineId = transaction.NewObjectId();
    return ids;
}

// All ids are drawn before the step opens and are stored in the operation. The new part is then
// looked up by its id, and the result is null if the score does not hold it.
CPart* CScore::InsertPartWithUndo(COperationTransaction& transaction, int index)
{
    const std::uint32_t id = transaction.NewObjectId();
    const CPartSkeletonIds ids = CPartSkeletonIds::Take(transaction);
    transaction.Begin(kInsertPartStep);
    transaction.Add(std::make_unique<COpPartIns>(this, index, id, ids));
    transaction.End();
    return FindPartById(id);
}

void CScore::DeletePartWithUndo(CPart* part, COperationTransaction& transaction)
{
    // The index serves only as a membership test: null or a part of another score gives -1 and
    // nothing is recorded.
    const int index = IndexOfPart(part);
    if (index < 0)
        return;
    transaction.Begin(kDeletePartStep);
    part->DeleteWithUndo(transaction);
    transaction.End();
    RenumberParts();
    BumpChangeCounter();
}

CPart* CScore::FindPartById(std::uint32_t id) const
{
    for (const auto& part : m_parts) {
        if (part->GetId() == id)
            return part.get();
    }
    return nullptr;
}

int CScore::IndexOfPart(const CPart* part) const
{
    for (int i = 0; i < GetPartCount(); ++i) {
        if (part && m_parts[static_cast<std::size_t>(i)].get() == part)
            return i;
    }
    return -1;
}

// Keeps each part's stored index equal to its place in m_parts. Code that inserts, appends or
// removes a part must call this afterwards.
void CScore::RenumberParts()
{
    for (std::size_t i = 0; i < m_parts.size(); ++i)
        m_parts[i]->SetIndex(static_cast<int>(i));
}

CPart* CScore::FindFirstCopySelectedPart() const
{
    for (const auto& part : m_parts) {
        if (part->IsCopySelected())
            return part.get();
    }
    return nullptr;
}

int CScore::CountCopySelectedParts()
{
    int count = 0;
    for (auto& part : m_parts) {
        // Asks CopySelectionState, not the IsCopySelected that FindFirstCopySelectedPart and
        // SaveEnf go by.
        if (part->CopySelectionState())
            ++count;
    }
    return count;
}

void CScore::BumpChangeCounter()
{
    // An increment that lands on 0 moves on to 1, so a change never leaves the counter at 0.
    if (++m_changeCounter == 0)
        m_changeCounter = 1;
}

void CScore::SetLayoutMode(std::int32_t mode)
{
    m_layoutMode = mode;
    BumpChangeCounter();
}

void CScore::GetDefaultTempo(int& beat, int& dots, int& rate) const
{
    beat = m_tempoBeat;
    dots = m_tempoDots;
    rate = m_tempoRate;
}

void CScore::SetDefaultTempo(int beat, int dots, int rate)
{
    // The MIDI twin's tempo event takes the rate once the MIDI model is attached to the score.
    m_tempoBeat = beat;
    m_tempoDots = dots;
    m_tempoRate = rate;
}

void CScore::SetDefaultTempoWithUndo(COperationTransaction& transaction, int beat, int dots, int rate)
{
    transaction.Begin(kSetDefaultTempoStep);
    transaction.Add(std::make_unique<COpScoreDefaultTempo>(this, beat, dots, rate));
    transaction.End();
}

// Looks only at the first column of the first part. Without a part, column or signature both
// values stay 0 and the tempo is left alone. The values are compared as written, so 4/8 does not
// count as 2/4.
void CScore::SetDefaultTempoForTwoFour(COperationTransaction& transaction)
{
    const CPart* first = GetPart(0);
    const CSystem* column = first && first->GetSystemManager() ? first->GetSystemManager()->GetFirstSystem() : nullptr;
    const CTimeSignatureChunk* signature = column ? column->GetTimeSignature() : nullptr;
    std::int32_t numerator = 0, denominator = 0;
    if (signature)
        signature->GetValues(numerator, denominator);
    if (numerator == 2 && denominator == 4)
        SetDefaultTempoWithUndo(transaction, 4, 0, 60);
}

// Index 0 is the only parameter: other indices read as false here and are ignored by SetParam.
bool CScore::GetParam(int index) const
{
    return index == 0 && m_flag;
}

void CScore::SetParam(int index, bool value)
{
    if (index == 0)
        m_flag = value;
}

void CScore::SetParamWithUndo(COperationTransaction& transaction, int index, bool value)
{
    // No step is opened here, unlike in SetDefaultTempoWithUndo; the operation joins whatever the
    // caller has begun.
    transaction.Add(std::make_unique<COpScoreParam>(this, index, value));
}

std::int32_t CScore::GetPortVolumeLeft(int port) const
{
    return port >= 0 && port < kPortCount ? m_portLeft[static_cast<std::size_t>(port)] : kPortVolumeNotSet;
}

std::int32_t CScore::GetPortVolumeRight(int port) const
{
    return port >= 0 && port < kPortCount ? m_portRight[static_cast<std::size_t>(port)] : kPortVolumeNotSet;
}

void CScore::SetPortVolumes(int port, std::int32_t left, std::int32_t right)
{
    if (port < 0 || port >= kPortCount)
        return;
    m_portLeft[static_cast<std::size_t>(port)] = left;
    m_portRight[static_cast<std::size_t>(port)] = right;
}

// The page list is gathered only after every part has been laid out, since it copies the pointers
// the parts hold at that moment.
void CScore::Repaginate()
{
    for (auto& part : m_parts)
        part->LayoutSystems();
    RebuildPageVector();
}

// Pages follow the order of the parts, then the order within each part. The pointers are not owned
// and must be gathered again whenever a part's pages are replaced.
void CScore::RebuildPageVector()
{
    m_allPages.clear();
    for (const auto& part : m_parts) {
        for (const auto& page : part->GetPages())
            m_allPages.push_back(page.get());
    }
}

void CScore::RenumberAllMeasures()
{
    for (auto& part : m_parts)
        part->RenumberMeasures();
}

// The score record holds the count and ids of the written parts, then the body; the parts' own
// records follow once it is closed. With three parts of which only the second is copy-selected,
// the count is 1, followed by one id and later one part record.
void CScore::SaveEnf(CEnfWriter& writer, bool copySelectedOnly)
{
    writer.WriteFileHeader();
    writer.BeginRecord(GetTag(), GetId());
    // Chosen once up front, so that the count, the ids and the part records agree.
    std::vector<const CPart*> written;
    for (const auto& part : m_parts) {
        if (!copySelectedOnly || part->IsCopySelected())
            written.push_back(part.get());
    }
    writer.WriteU16(static_cast<std::uint16_t>(written.size()));
    for (const CPart* part : written)
        writer.WriteU32(part->GetId());
    WriteBody(writer);
    writer.EndRecord();
    for (const CPart* part : written)
        part->Write(writer, 0);
}

// The fields carry no names or lengths of their own here, so their order and widths must match
// ReadBody exactly.
bool CScore::WriteBody(CEnfWriter& writer) const
{
    writer.WriteStdString(m_title);
    writer.WriteStdString(m_composer);
    writer.WriteU16(static_cast<std::uint16_t>(m_tempoBeat));
    writer.WriteU8(static_cast<std::uint8_t>(m_tempoDots));
    writer.WriteU16(static_cast<std::uint16_t>(m_tempoRate));
    bool whole = m_instrumentTemplates.Write(writer) && m_textStyles.Write(writer);
    // A score always travels with document settings: one without a document (a clipboard score) writes the
    // defaults, so that its record reads back like any other.
    if (m_document) {
        m_document->WriteSets(writer);
    } else {
        CDocumentSettingsOwner().WriteSets(writer);
    }
    // The call stands left of && so that the patterns are written even when an earlier write
    // reported failure.
    whole = m_drumPatterns.Write(writer) && whole;
    // The part that plays the automatic drum track (the current part when none was chosen): the one part id the
    // record has room for.
    const CPart* named = m_drumPart ? m_drumPart : m_currentPart;
    // An id of 0 stands for no part.
    writer.WriteU32(named ? named->GetId() : 0);
    m_drumSet.Write(writer);
    for (int port = 0; port < kPortCount; ++port) {
        writer.WriteU16(static_cast<std::uint16_t>(m_portLeft[static_cast<std::size_t>(port)]));
        writer.WriteU16(static_cast<std::uint16_t>(m_portRight[static_cast<std::size_t>(port)]));
    }
    writer.WriteU32(kDefaultDrumPan);
    writer.WriteU32(kDefaultDrumVolume);
    writer.WriteBool(m_flag);
    return whole && !writer.HasOverflow();
}

// Starts at the title: the part count and ids that SaveEnf writes ahead of the body must have been
// read already.
bool CScore::ReadBody(CEnfReader& reader)
{
    const std::uint16_t version = reader.GetVersion();
    m_title = reader.ReadStdString();
    m_composer = reader.ReadStdString();
    m_tempoBeat = reader.ReadU16();
    m_tempoDots = reader.ReadU8();
    m_tempoRate = reader.ReadU16();
    if (!m_instrumentTemplates.Read(reader) || !m_textStyles.Read(reader))
        return false;
    // The sets go to the document; a score without one reads them past.
    CDocumentSettingsOwner orphanSettings;
    if (!(m_document ? m_document->ReadSets(reader) : orphanSettings.ReadSets(reader)))
        return false;
    if (!m_drumPatterns.Read(reader))
        return false;
    // Only the id can be kept at this point, because the records of the parts come after the
    // score's.
    if (version >= kCurrentPartVersion)
        m_currentPartId = reader.ReadU32();
    m_drumSet.Read(reader);
    // A field must be read only from the version that has it, or everything behind it shifts. The
    // record is not ordered by version: a file of version 526 has the drum mix and the flag but no
    // port volumes, which then keep their former values.
    if (version >= kPortVolumesVersion) {
        for (int port = 0; port < kPortCount; ++port) {
            m_portLeft[static_cast<std::size_t>(port)] = reader.ReadU16();
            m_portRight[static_cast<std::size_t>(port)] = reader.ReadU16();
        }
    }
    if (version >= kDrumTrackMixVersion) {
        // The drum track's pan and volume go to the document's percussion instrument once it exists.
        reader.ReadU32();
        reader.ReadU32();
    }
    if (version >= kScoreFlagVersion)
        m_flag = reader.ReadU8() != 0;
    // The plain reads above are not checked one by one; a failure in any of them shows here.
    return !reader.HasFailed();
}

// The patterns are copied, and null resets them. The part is only pointed to: RemovePartAt clears
// the pointer, and with null WriteBody names the current part instead.
void CScore::SetDrumTrack(const CDrumPatternList* track, CPart* part)
{
    if (track)
        m_drumPatterns = *track;
    else
        m_drumPatterns.Reset();
    m_drumPart = part;
}

IPropertiesOwner* CScore::GetDocumentSettings() const
{
    return m_document;
}

// The member counts only while there is no document. Attaching one does not carry the member's
// value over, so the getter then answers with the document's option.
std::int32_t CScore::GetStartingMeasureNumber() const
{
    return m_document ? m_document->GetOptionInt(kStartingNumberSetting) : m_startingNumber;
}

void CScore::SetStartingMeasureNumber(std::int32_t number)
{
    if (m_document)
        m_document->SetOptionInt(kStartingNumberSetting, number);
    else
        m_startingNumber = number;
}

bool CScore::GetPlayAllMeasuresAsWritten() const
{
    // Only the option value 1 means true.
    return m_document ? m_document->GetOptionInt(kLockToTimeSignatureSetting) == 1 : m_playAllAsWritten;
}

void CScore::SetPlayAllMeasuresAsWritten(bool playAll)
{
    if (m_document)
        m_document->SetOptionInt(kLockToTimeSignatureSetting, playAll ? 1 : 0);
    else
        m_playAllAsWritten = playAll;
}

void CScore::CopyTemplatesAndStyles(const CScore& other)
{
    m_instrumentTemplates = other.m_instrumentTemplates;
    m_textStyles = other.m_textStyles;
}

void CScore::Collect(CScoreObjectList& list)
{
    for (auto& part : m_parts)
        part->Collect(list);
}

// The finders walk down from part to system or staff, measure, chunk and child, and null passes
// through each of them, so a lookup that fails early ends in null. The casts are unchecked: the
// caller must pass an object of the expected type.
CScoreObject* CScore::FindSystemById(CScoreObject* part, std::uint32_t id) const
{
    return part ? static_cast<CPart*>(part)->FindSystemById(id) : nullptr;
}

CScoreObject* CScore::FindStaffById(CScoreObject* part, std::uint32_t id) const
{
    return part ? static_cast<CPart*>(part)->FindStaffById(id) : nullptr;
}

CScoreObject* CScore::FindMeasureInSystem(CScoreObject* system, std::uint32_t id) const
{
    return system ? static_cast<CSystem*>(system)->FindMeasureById(id) : nullptr;
}

CScoreObject* CScore::FindMeasureInStaff(CScoreObject* staff, std::uint32_t id) const
{
    return staff ? static_cast<CStaff*>(staff)->FindMeasureById(id) : nullptr;
}

CScoreObject* CScore::FindChunkById(CScoreObject* measure, std::uint32_t id) const
{
    return measure ? static_cast<CMeasure*>(measure)->FindChunkById(id) : nullptr;
}

CScoreObject* CScore::FindChildById(CScoreObject* chunk, std::uint32_t id) const
{
    // Checked at run time, unlike the casts above: null or an object that is no CChunk gives null.
    auto* owner = dynamic_cast<CChunk*>(chunk);
    return owner ? owner->FindChildById(id) : nullptr;
}

void CScore::RunColumnGrids()
{
    for (auto& part : m_parts)
        part->RunColumnGrids();
}

void CScore::UpdateSystemParams()
{
    for (auto& part : m_parts) {
        CSystemManager* grid = part->GetSystemManager();
        // The grid test in the loop condition skips parts without a grid.
        for (int k = 0; grid && k < grid->GetSystemCount(); ++k)
            grid->GetSystem(k)->UpdateMidiLengthMode();
    }
}

// Measure numbers and length modes are renewed for all parts before the systems are updated, and
// the column grids run last.
void CScore::RefreshAfterPreferences()
{
    RenumberAllMeasures();
    UpdateSystemParams();
    UpdateAllSystems();
    RunColumnGrids();
}
