#include "score/Staff.h"

#include <algorithm>

#include "score/Measure.h"
#include "score/Part.h"
#include "score/SystemManager.h"
#include "score/TypeTags.h"
#include "shell/EnfStream.h"
#include "undo/MeasureOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/StaffOperations.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("staf");
constexpr std::uint16_t kVoiceBlockVersion = 521;   // files from here on carry the four voice blocks
constexpr std::uint16_t kVoiceMixVersion = 527;     // ... with volume, pan, mute and solo
constexpr std::uint16_t kVoicePresenceVersion = 530;  // ... and a byte telling which of volume and pan follow
constexpr int kVoices = 4;
constexpr std::int32_t kDeleteStaffStep = 44004;

// Passes over n bytes; a record too short for them leaves the reader failed.
void Skip(CEnfReader& reader, int n)
{
    for (int i = 0; i < n; ++i)
        reader.ReadU8();
}
}  // namespace

CStaff::CStaff(std::uint32_t id) : CScoreObject(kTag, id) {}

CStaff::~CStaff() = default;

void CStaff::Init(CSystemManager* manager, int index, int systemCount)
{
    m_manager = manager;
    m_index = index;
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
    if (i >= GetMeasureCount())
        m_measures.resize(static_cast<std::size_t>(i) + 1, nullptr);
    m_measures[static_cast<std::size_t>(i)] = measure;
}

void CStaff::InsertMeasureSlot(int i)
{
    const auto at = std::clamp(i, 0, GetMeasureCount());
    m_measures.insert(m_measures.begin() + at, nullptr);
}

CMeasure* CStaff::RemoveMeasureAt(int i)
{
    if (i < 0 || i >= GetMeasureCount())
        return nullptr;
    CMeasure* measure = m_measures[static_cast<std::size_t>(i)];
    m_measures.erase(m_measures.begin() + i);
    return measure;
}

void CStaff::ClearMeasure(const CMeasure* measure)
{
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

void CStaff::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteStaffStep);
    for (int i = GetMeasureCount() - 1; i >= 0; --i) {
        if (CMeasure* measure = GetMeasure(i))
            transaction.Add(std::make_unique<COpMeasureDel>(measure));
    }
    transaction.Add(std::make_unique<COpStaffDel>(this));
    transaction.End();
}

void CStaff::Write(CEnfWriter& writer, int) const
{
    const CPart* part = GetPart();
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteU32(part ? part->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_index));
    writer.WriteStdString(m_name);
    writer.WriteStdString(m_abbreviation);
    writer.WriteU32(m_connections);
    writer.WriteU32(static_cast<std::uint32_t>(m_templateIndex));
    writer.WriteU8(static_cast<std::uint8_t>(m_ossiaKind));
    for (int voice = 0; voice < kVoices; ++voice) {
        writer.WriteU32(0);    // port
        writer.WriteU8(0);     // channel
        writer.WriteU8(0);     // not locked
        writer.WriteU32(100);  // follows the template's transposition
        writer.WriteU8(255);   // follows the template's program
        writer.WriteU8(0);     // neither volume nor pan changed
        writer.WriteU8(0);     // not muted
        writer.WriteU8(0);     // not soloed
    }
    writer.WriteU16(static_cast<std::uint16_t>(m_measures.size()));
    for (const CMeasure* measure : m_measures)
        writer.WriteU32(measure ? measure->GetId() : 0);
    writer.WriteU16(0);  // no spanning objects yet
    writer.EndRecord();
}

void CStaff::Read(CEnfReader& reader)
{
    AddPendingLink(0, reader.ReadU32());
    m_index = static_cast<std::int32_t>(reader.ReadU32());
    m_name = reader.ReadStdString();
    m_abbreviation = reader.ReadStdString();
    m_connections = reader.ReadU32();
    m_templateIndex = static_cast<std::int32_t>(reader.ReadU32());
    m_ossiaKind = reader.ReadU8();
    const std::uint16_t version = reader.GetVersion();
    if (version >= kVoiceBlockVersion) {
        // The voice blocks belong to the voice instruments; they are passed over until those exist.
        for (int voice = 0; voice < kVoices && !reader.HasFailed(); ++voice) {
            Skip(reader, 4 + 1 + 1 + 4 + 1);  // port, channel, lock, transposition, program
            if (version < kVoiceMixVersion)
                continue;
            const int mix = version >= kVoicePresenceVersion ? reader.ReadU8() : 3;
            Skip(reader, ((mix & 1) ? 1 : 0) + ((mix & 2) ? 1 : 0) + 2);  // volume, pan, mute, solo
        }
    }
    const std::uint16_t measures = reader.ReadU16();
    m_measures.assign(measures, nullptr);
    for (std::uint16_t i = 0; i < measures && !reader.HasFailed(); ++i)
        AddPendingLink(1, reader.ReadU32());
    const std::uint16_t spanning = reader.ReadU16();
    for (std::uint16_t i = 0; i < spanning && !reader.HasFailed(); ++i)
        AddPendingLink(2, reader.ReadU32());
}

void CStaff::Link(CScoreObject* object)
{
    if (object->GetTag() != MakeTag("meas"))
        return;
    const auto& rows = GetPendingLinks();
    if (rows.size() < 2)
        return;
    for (std::size_t i = 0; i < rows[1].size() && i < m_measures.size(); ++i) {
        if (rows[1][i] == object->GetId())
            m_measures[i] = static_cast<CMeasure*>(object);
    }
}
