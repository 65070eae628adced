#include "notation/BarlineChunk.h"

#include "score/Part.h"
#include "score/System.h"
#include "score/TypeTags.h"
#include "shell/EnfStream.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("brln");
// Files before this version have no repeat-count byte.
constexpr std::uint16_t kRepeatCountVersion = 518;
}  // namespace

CBarlineChunk::CBarlineChunk(std::uint32_t id, CPart* part, std::int32_t kind)
    : CChunk(kTag, id), m_part(part), m_kind(kind)
{
}

CBarlineChunk::CBarlineChunk(std::uint32_t id) : CChunk(kTag, id) {}

CBarlineChunk::~CBarlineChunk()
{
    // A barline destroyed while columns still hold it must not leave them pointing at it.
    if (m_left)
        m_left->ForgetBarline(this);
    if (m_right)
        m_right->ForgetBarline(this);
}

void CBarlineChunk::SetColumn(CSystem* column, bool asBegin)
{
    if (!column)
        return;
    CSystem*& side = asBegin ? m_right : m_left;
    // A column that held this barline on that side lets go of it, so that both sides always agree.
    if (side && side != column && (asBegin ? side->GetBeginBarline() : side->GetEndBarline()) == this)
        side->StoreBarline(asBegin, nullptr);
    column->ReleaseBarline(asBegin);
    column->StoreBarline(asBegin, this);
    side = column;
}

void CBarlineChunk::DetachFromColumn(CSystem* column)
{
    if (!column)
        return;
    if (m_left == column) {
        m_left = nullptr;
        column->ForgetBarline(this);
    }
    if (m_right == column) {
        m_right = nullptr;
        column->ForgetBarline(this);
    }
}

void CBarlineChunk::ForgetColumn(CSystem* column)
{
    if (m_left == column)
        m_left = nullptr;
    if (m_right == column)
        m_right = nullptr;
}

void CBarlineChunk::ForgetSide(CSystem* column, bool asBegin)
{
    CSystem*& side = asBegin ? m_right : m_left;
    if (side == column)
        side = nullptr;
}

std::int32_t CBarlineChunk::GetParam(int index) const
{
    switch (index) {
    case kParamKind:
        return m_kind;
    case kParamHidden:
        return m_hidden ? 1 : 0;
    case kParamBreak:
        return m_breakKind;
    case kParamRepeatCount:
        return m_repeatCount;
    default:
        return 0;
    }
}

void CBarlineChunk::SetParam(int index, std::int32_t value)
{
    switch (index) {
    case kParamKind:
        m_kind = value;
        break;
    case kParamHidden:
        m_hidden = value != 0;
        break;
    case kParamBreak:
        m_breakKind = value;
        break;
    case kParamRepeatCount:
        m_repeatCount = static_cast<std::uint8_t>(value);
        break;
    default:
        break;
    }
}

bool CBarlineChunk::SaveRecord(CEnfWriter& writer, int) const
{
    writer.BeginRecord(GetTag(), GetId());
    writer.WriteU32(static_cast<std::uint32_t>(m_kind));
    writer.WriteU32(m_left ? m_left->GetId() : 0);
    writer.WriteU32(m_right ? m_right->GetId() : 0);
    writer.WriteU32(m_part ? m_part->GetId() : 0);
    writer.WriteU16(0);  // no jumps yet
    writer.WriteU32(static_cast<std::uint32_t>(m_endingNumber));
    writer.WriteBool(m_endingCloses);
    writer.WriteU8(m_repeatCount);
    writer.WriteU8(static_cast<std::uint8_t>(m_breakKind));
    writer.WriteBool(m_hidden);
    return writer.EndRecord();
}

void CBarlineChunk::Read(CEnfReader& reader)
{
    m_kind = static_cast<std::int32_t>(reader.ReadU32());
    AddPendingLink(0, reader.ReadU32());
    AddPendingLink(0, reader.ReadU32());
    AddPendingLink(1, reader.ReadU32());
    const std::uint16_t jumps = reader.ReadU16();
    for (std::uint16_t i = 0; i < jumps && !reader.HasFailed(); ++i)
        AddPendingLink(2, reader.ReadU32());
    m_endingNumber = static_cast<std::int32_t>(reader.ReadU32());
    m_endingCloses = reader.ReadBool();
    if (reader.GetVersion() >= kRepeatCountVersion)
        m_repeatCount = reader.ReadU8();
    m_breakKind = reader.ReadU8();
    m_hidden = reader.ReadBool();
}

void CBarlineChunk::Link(CScoreObject* object)
{
    const auto& rows = GetPendingLinks();
    if (object->GetTag() == MakeTag("part") && IsLinkIdInRow(1, object->GetId())) {
        m_part = static_cast<CPart*>(object);
    } else if (object->GetTag() == MakeTag("syst") && rows.size() > 0 && rows[0].size() == 2) {
        if (rows[0][0] == object->GetId())
            SetColumn(static_cast<CSystem*>(object), false);
        if (rows[0][1] == object->GetId())
            SetColumn(static_cast<CSystem*>(object), true);
    }
}
