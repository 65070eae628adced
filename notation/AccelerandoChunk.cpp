/*
 * Implements the tempo-change lines of a score: accelerando, decelerando and ritardando.
 * CAccelerandoChunkData holds what a whole line shares, namely its kind, begin and end values and
 * base pitch, and it creates the CAccelerandoChunk segments that lay out and draw it. The segments
 * read these through GetLine and handle a missing line. Edits to a line go through a transaction,
 * while the constructor and Read set the values directly.
 */
#include "notation/AccelerandoChunk.h"

#include "notation/MarkerBoundedCreate.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "undo/ChangeLineOperations.h"
#include "undo/OperationTransaction.h"

namespace {

constexpr std::int32_t kAccelerandoTool = 16527;
constexpr std::int32_t kDecelerandoTool = 16552;
constexpr std::int32_t kRitardandoTool = 16526;
constexpr std::int32_t kDeleteAccelerandoStep = 44059;   // "Delete accelerando"
constexpr std::int32_t kDeleteDecelerandoStep = 44061;   // "Delete descelerando"

struct TempoLineStart {
    std::int32_t kind;
    std::int32_t beginValue;
    std::int32_t endValue;
};

// The kind and the begin and end values a new line starts with: the internal settings of its kind.
TempoLineStart StartOf(std::int32_t kind)
{
    auto setting = [](std::int32_t id) { return AppProperties().GetSettingInt(id); };
    switch (kind) {
    case CAccelerandoChunkData::kAccelerando:
        return {kind, setting(1047), setting(1048)};
    case CAccelerandoChunkData::kDecelerando:
        return {kind, setting(1049), setting(1050)};
    case CAccelerandoChunkData::kRitardando:
        return {kind, setting(1051), setting(1052)};
    default:
        // An unknown kind becomes an accelerando from 100 to 150, without consulting the settings.
        return {CAccelerandoChunkData::kAccelerando, 100, 150};
    }
}

}  // namespace

CAccelerandoChunkData::CAccelerandoChunkData(std::uint32_t id, std::int32_t kind)
    : CTempoChunkData(MakeTag("acc-"), id)
{
    const TempoLineStart start = StartOf(kind);
    // Taken from the result, not from the argument, so an unknown kind isn't stored.
    m_kind = start.kind;
    SetBeginValue(start.beginValue);
    SetEndValue(start.endValue);
}

void CAccelerandoChunkData::WriteBody(CEnfWriter& writer, int mode) const
{
    CLongChunkData::WriteBody(writer, mode);
    // Read has to take these fields in the same order and widths. The kind and both values keep
    // only 16 bits and come back signed, so they must lie between -32768 and 32767.
    writer.WriteU32(static_cast<std::uint32_t>(GetBasePitch()));
    writer.WriteU16(static_cast<std::uint16_t>(m_kind));
    writer.WriteU16(static_cast<std::uint16_t>(GetBeginValue()));
    writer.WriteU16(static_cast<std::uint16_t>(GetEndValue()));
}

void CAccelerandoChunkData::Read(CEnfReader& reader)
{
    CLongChunkData::Read(reader);
    SetBasePitch(static_cast<std::int32_t>(reader.ReadU32()));
    // The signed 16-bit cast restores negative numbers: -1 is written as 65535 and read back as
    // -1.
    m_kind = static_cast<std::int16_t>(reader.ReadU16());
    SetBeginValue(static_cast<std::int16_t>(reader.ReadU16()));
    SetEndValue(static_cast<std::int16_t>(reader.ReadU16()));
}

CLongChunk* CAccelerandoChunkData::NewSegment(std::uint32_t id)
{
    return new CAccelerandoChunk(id, this);
}

std::int32_t CAccelerandoChunkData::GetDeleteStepId() const
{
    // A ritardando shares the decelerando's step.
    return m_kind == kAccelerando ? kDeleteAccelerandoStep : kDeleteDecelerandoStep;
}

void CAccelerandoChunkData::RecordStateForDelete(COperationTransaction& transaction)
{
    // Passes the line's own current values and pitch, so the transaction holds them without
    // altering them before the line is hidden.
    transaction.Add(std::make_unique<COpAccelBeginEndValues>(this, GetBeginValue(), GetEndValue()));
    SetBasePitchWithUndo(transaction, GetBasePitch());
    Hide(transaction, false);
}

void CAccelerandoChunkData::CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source)
{
    // Any tempo line can be the source, and other lines are ignored. The kind isn't copied, so a
    // decelerando stays one after taking an accelerando's values.
    const auto* other = dynamic_cast<const CTempoChunkData*>(&source);
    if (!other)
        return;
    SetBasePitchWithUndo(transaction, other->GetBasePitch());
    transaction.Add(std::make_unique<COpAccelBeginEndValues>(this, other->GetBeginValue(), other->GetEndValue()));
}

CAccelerandoChunk::CAccelerandoChunk(std::uint32_t id, CAccelerandoChunkData* data)
    : CSharedSelectionChunk(MakeTag("acc~"), id, data)
{
}

std::int32_t CAccelerandoChunk::GetToolId() const
{
    // Kinds not listed get the accelerando tool.
    switch (GetLine() ? GetLine()->GetKind() : 0) {
    case CAccelerandoChunkData::kDecelerando:
        return kDecelerandoTool;
    case CAccelerandoChunkData::kRitardando:
        return kRitardandoTool;
    default:
        return kAccelerandoTool;
    }
}

bool CAccelerandoChunk::IsOwnTool(std::int32_t toolId) const
{
    // Accepts all three tools whatever the line's own kind.
    return toolId == kAccelerandoTool || toolId == kDecelerandoTool || toolId == kRitardandoTool;
}

void CAccelerandoChunk::BuildLayout(const CLayoutContext& context)
{
    if (const CAccelerandoChunkData* line = GetLine())
        AddLineRect(context, line->GetBasePitch());
}

void CAccelerandoChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    const CAccelerandoChunkData* line = GetLine();
    // Leaves before the colour is pushed, so that PushColour and PopAll stay paired.
    if (!line)
        return;
    flags = WithDataSelection(flags);
    painter.PushColour(flags, GetVoice(), 0);
    // The last four arguments run from left to right when both lengths are positive: with x1 100,
    // x2 300, a length before of 50 and an end position of 80 they are 50, 100, 300 and 380.
    painter.DrawTempoChangeLine(rect.x1, line->GetBasePitch(), line->GetKind(), flags, (flags & 0x3000) != 0,
                                rect.x1 - GetLengthBefore(), rect.x1, rect.x2,
                                rect.x2 + GetEndPosition(rect.GetLineSpacing()));
    painter.PopAll(1);
}

CAccelerandoChunkData* CreateAccelerandoData(COperationTransaction& transaction, CMeasure* beginMeasure,
                                             std::int32_t beginPosition, CMeasure* endMeasure,
                                             std::int32_t endPosition, std::int32_t kind)
{
    // The tag has to match the one the data's constructor uses. The result is null when nothing
    // was created or the data is of another type, so callers must check it.
    return dynamic_cast<CAccelerandoChunkData*>(CreateMarkerBoundedData(
        transaction, MakeTag("acc-"), beginMeasure, beginPosition, endMeasure, endPosition, kind));
}
