#include "score/Measure.h"

#include "score/Staff.h"
#include "score/System.h"
#include "score/TypeTags.h"
#include "shell/EnfStream.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("meas");
// Files before this version have no lyrics position.
constexpr std::uint16_t kLyricsVersion = 518;
}  // namespace

CMeasure::CMeasure(std::uint32_t id) : CScoreObject(kTag, id) {}

CMeasure::~CMeasure() = default;

CPart* CMeasure::GetPart() const
{
    return m_system ? m_system->GetPart() : m_staff ? m_staff->GetPart() : nullptr;
}

CMeasure* CMeasure::Attach(std::unique_ptr<CMeasure> measure, CSystem* system, CStaff* staff)
{
    if (!measure || !system || !staff)
        return nullptr;
    const int s = staff->GetIndex();
    const int k = system->GetIndex();
    if (s < 0 || s >= system->GetSlotCount() || system->GetMeasure(s) || k < 0 || staff->GetMeasure(k))
        return nullptr;
    CMeasure* raw = measure.get();
    raw->m_staff = staff;
    system->SetMeasureAt(s, std::move(measure));
    staff->SetMeasureAt(k, raw);
    return raw;
}

void CMeasure::RemoveFromScore(CMeasure* measure)
{
    if (!measure)
        return;
    if (CStaff* staff = measure->m_staff)
        staff->ClearMeasure(measure);
    if (CSystem* system = measure->m_system) {
        const int s = system->IndexOfMeasure(measure);
        if (s >= 0) {
            system->TakeMeasureAt(s);  // destroys it
            return;
        }
    }
    delete measure;  // a measure outside any column has no other owner
}

std::int32_t CMeasure::GetParam(int kind) const
{
    switch (kind) {
    case kSpaceAbove:
        return m_spaceAbove;
    case kSpaceBelow:
        return m_spaceBelow;
    case kStaffSpacing:
        return m_staffSpacing;
    case kLyricsPosition:
        return m_lyricsPosition;
    default:
        return 0;
    }
}

void CMeasure::SetParam(int kind, std::int32_t value)
{
    switch (kind) {
    case kSpaceAbove:
        m_spaceAbove = value;
        break;
    case kSpaceBelow:
        m_spaceBelow = value;
        break;
    case kStaffSpacing:
        m_staffSpacing = value;
        break;
    case kLyricsPosition:
        m_lyricsPosition = value;
        break;
    default:
        break;
    }
}

void CMeasure::Save(CEnfWriter& writer, int) const
{
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteU32(m_system ? m_system->GetId() : 0);
    writer.WriteU32(m_staff ? m_staff->GetId() : 0);
    writer.WriteU32(0);  // no key signature starts here yet
    writer.WriteU32(static_cast<std::uint32_t>(m_spaceAbove));
    writer.WriteU32(static_cast<std::uint32_t>(m_spaceBelow));
    writer.WriteU16(static_cast<std::uint16_t>(m_staffSpacing));
    writer.WriteU32(static_cast<std::uint32_t>(m_lyricsPosition));
    writer.WriteU16(static_cast<std::uint16_t>(m_recognitionPage));
    if (m_recognitionPage != -1) {
        for (const std::int32_t value : m_recognitionRect)
            writer.WriteU32(static_cast<std::uint32_t>(value));
    }
    writer.WriteBool(m_visible);
    writer.WriteBool(m_repeatLast);
    writer.WriteU16(0);  // no chunks yet
    writer.EndRecord();
}

void CMeasure::Read(CEnfReader& reader)
{
    AddPendingLink(0, reader.ReadU32());
    AddPendingLink(1, reader.ReadU32());
    const std::uint32_t keySignature = reader.ReadU32();
    m_spaceAbove = static_cast<std::int32_t>(reader.ReadU32());
    m_spaceBelow = static_cast<std::int32_t>(reader.ReadU32());
    m_staffSpacing = reader.ReadU16();
    if (reader.GetVersion() >= kLyricsVersion)
        m_lyricsPosition = static_cast<std::int32_t>(reader.ReadU32());
    m_recognitionPage = static_cast<std::int16_t>(reader.ReadU16());
    if (m_recognitionPage != -1) {
        for (std::int32_t& value : m_recognitionRect)
            value = static_cast<std::int32_t>(reader.ReadU32());
    }
    m_visible = reader.ReadBool();
    m_repeatLast = reader.ReadBool();
    const std::uint16_t chunks = reader.ReadU16();
    for (std::uint16_t i = 0; i < chunks && !reader.HasFailed(); ++i)
        AddPendingLink(2, reader.ReadU32());
    AddPendingLink(3, keySignature);
}

void CMeasure::Link(CScoreObject* object)
{
    if (object->GetTag() == MakeTag("syst") && IsLinkIdInRow(0, object->GetId()))
        m_system = static_cast<CSystem*>(object);
    else if (object->GetTag() == MakeTag("staf") && IsLinkIdInRow(1, object->GetId()))
        m_staff = static_cast<CStaff*>(object);
}

void CMeasure::Collect(CScoreObjectList&)
{
    // A measure lists its chunks, not itself; it has none yet.
}
