/*
 * Handles a dynamics symbol in a measure: its velocity, an optional text shown in place of the
 * kind's sign, and the width that follows from either. The kind picks the starting velocity from
 * the application settings and the width and tool from one table. Edits go through the transaction
 * as operations, while the plain setters change the object at once and refresh what depends on the
 * value.
 */
#include "notation/DynaSymbolChunk.h"

#include <algorithm>

#include <QString>

#include "render/ScorePainter.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "core/SettingsOwners.h"
#include "undo/OperationTransaction.h"
#include "undo/SymbolOperations.h"

namespace {
constexpr std::int32_t kDeleteSymbolStep = 44040;
constexpr std::int32_t kPropertiesStep = 44109;
// The application setting that holds the velocity of kind 0; kind k uses this + k.
constexpr std::int32_t kFirstVelocitySetting = 1031;

// Per kind: the width in note-head widths (0: the family default is kept) and the palette tool.
struct TDynamicsKind {
    std::int32_t width;
    std::int32_t tool;
};
// Indexed by kind: kind 4 is 2 wide and belongs to tool 16509.
constexpr TDynamicsKind kDynamics[CDynaSymbolChunk::kKinds] = {
    {0, 16513}, {0, 16513}, {0, 16513}, {3, 16508}, {2, 16509}, {1, 16510}, {3, 16511}, {3, 16512},
    {1, 16513}, {2, 16514}, {2, 16515}, {0, 16513}, {0, 16513}, {4, 16554}, {3, 16555}, {2, 16558},
};

bool InTable(std::int32_t kind)
{
    return kind >= 0 && kind < CDynaSymbolChunk::kKinds;
}
}  // namespace

CDynaSymbolChunk::CDynaSymbolChunk(std::uint32_t id, std::int32_t kind)
    : CSimpleMeasureChunk(MakeTag("dyns"), id, kAboveStaff, std::clamp(kind, 0, kKinds - 1))
{
    // Uses the clamped kind, so the setting stays within the table's range: kind 4 reads setting
    // 1035.
    m_velocity = AppProperties().GetSettingInt(kFirstVelocitySetting + GetKind());
    UpdateWidth();
}

CDynaSymbolChunk::~CDynaSymbolChunk()
{
    RemoveAllMidiEvents();
}

void CDynaSymbolChunk::SetVelocity(std::int32_t velocity)
{
    m_velocity = velocity;
    RefreshMidiEvents();
}

void CDynaSymbolChunk::SetVolumeWithUndo(COperationTransaction& transaction, std::int32_t velocity)
{
    transaction.Begin(kPropertiesStep);
    transaction.Add(std::make_unique<COpDynamicsSymbolVolume>(this, velocity));
    transaction.End();
}

void CDynaSymbolChunk::SetText(const std::string& text)
{
    m_text = text;
    UpdateWidth();
}

void CDynaSymbolChunk::Read(CEnfReader& reader)
{
    CSimpleMeasureChunk::Read(reader);
    // The order must match WriteBody: base fields, 16-bit velocity, text. The width is not stored
    // here, so it is derived again once kind and text are known.
    m_velocity = reader.ReadU16();
    m_text = reader.ReadStdString();
    UpdateWidth();
}

void CDynaSymbolChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CSimpleMeasureChunk::WriteBody(writer, mode);
    writer.WriteU16(static_cast<std::uint16_t>(m_velocity));
    writer.WriteStdString(m_text);
}

void CDynaSymbolChunk::UpdateWidth()
{
    // Text takes precedence over the kind. The length counts UTF-16 units, not the bytes of the
    // stored string: "più f" gives 5, though it takes 6 bytes in UTF-8.
    if (!m_text.empty())
        SetWidth(static_cast<std::int32_t>(QString::fromStdString(m_text).size()));
    else if (InTable(GetKind()) && kDynamics[GetKind()].width > 0)
        SetWidth(kDynamics[GetKind()].width);
}

std::int32_t CDynaSymbolChunk::GetToolId() const
{
    return InTable(GetKind()) ? kDynamics[GetKind()].tool : 16513;
}

bool CDynaSymbolChunk::IsOwnTool(std::int32_t toolId) const
{
    // Accepts the tools of every kind in the table, not just this symbol's own; a new tool in
    // kDynamics has to be added here too.
    return (toolId >= 16508 && toolId <= 16515) || toolId == 16554 || toolId == 16555 || toolId == 16558;
}

bool CDynaSymbolChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteSymbolStep);
    if (transaction.RecordsUndo()) {
        // Runs while the symbol still exists. Pitch and volume are set to the values they already
        // have, so these steps are there for the undo record, not for a visible change.
        SetPitchWithUndo(transaction, GetWord());
        HideWithUndo(transaction, false);
        SetVolumeWithUndo(transaction, m_velocity);
        SetUncommonNameWithUndo(transaction, "");
    }
    const bool deleted = transaction.Add(std::make_unique<COpSimpleMeasureChunkDel>(this));
    transaction.End();
    return deleted;
}

std::uint32_t CDynaSymbolChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                          const CPasteOptions& options)
{
    auto* copy = dynamic_cast<CDynaSymbolChunk*>(PasteLike(measure, transaction, map, options));
    if (!copy)
        return 0;
    // A new symbol starts with its kind's velocity from the settings, so the source's own velocity
    // and text are carried over explicitly, inside the same transaction.
    copy->SetUncommonNameWithUndo(transaction, m_text);
    copy->SetVolumeWithUndo(transaction, m_velocity);
    return copy->GetId();
}

void CDynaSymbolChunk::SetValueWithUndo(COperationTransaction& transaction, int value)
{
    // Integer division drops the remainder: 8000 becomes 62.
    SetVolumeWithUndo(transaction, value / 128);
}

void CDynaSymbolChunk::MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time)
{
    MoveChunkToMidiTime(*this, transaction, system, time);
}

void CDynaSymbolChunk::DrawSymbol(CScorePainter& painter, std::int32_t x)
{
    const auto word = static_cast<std::int32_t>(GetWord());
    if (!m_text.empty())
        painter.DrawDynamicText(x, word, QString::fromStdString(m_text));
    else
        painter.DrawDynamic(x, word, GetKind());
}
