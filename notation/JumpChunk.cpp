/*
 * Keeps a jump mark such as a segno, a coda or a written direction at a barline, placed by a
 * vertical word and a horizontal offset from the barline's x. Reading stores just the barline's id
 * as a pending link, and Link sets the pointer once the matching object is offered. BuildLayout
 * puts the mark's position into the rectangle's reference x, which drawing and handles then use.
 * Edits go through undo operations on a transaction.
 */
#include "notation/JumpChunk.h"

#include <algorithm>

#include "notation/BarlineChunk.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "undo/BarlineOperations.h"
#include "undo/OperationTransaction.h"

namespace {
constexpr std::uint32_t kTag = MakeTag("repe");
constexpr std::int32_t kChunkVisibilityStep = 44115;
constexpr std::int32_t kInsertJumpStep = 44083;
constexpr std::int32_t kDeleteJumpStep = 44084;
// The palette tool of each kind (index = kind); other kinds answer the segno's tool.
constexpr std::int32_t kSegnoTool = 16467;
// Holds 13 entries for kinds 0 to 12; kind 2, for example, gives 16464. GetToolId checks the kind
// against kLastKind before indexing, so the two must be extended together.
constexpr std::int32_t kKindTools[] = {kSegnoTool, 16462, 16464, 16463, 16465, 16466, 16467,
                                       16470,      16471, 16472, 16473, 16559, 16560};
// The rectangle reaches from one step below the word to four steps above it.
constexpr std::int32_t kStep = 0x100;
}  // namespace

CJumpChunk::CJumpChunk(std::uint32_t id, std::int32_t kind)
    : CChunk(kTag, id), m_kind(static_cast<std::uint8_t>(kind))  // the file holds 8 bits
{
}

CJumpChunk::~CJumpChunk() = default;

bool CJumpChunk::IsDirection() const
{
    // BuildLayout leaves these kinds out at a barline that opens a row. A new written direction
    // has to be listed here, or it would be laid out there too.
    switch (m_kind) {
    case kDaCapoAlCoda:
    case kDalSegnoAlCoda:
    case kDaCapoAlFine:
    case kDaCapoAlSegno:
    case kFine:
    case kDalSegnoAlFine:
    case kToCoda:
    case kDaCapo:
    case kDalSegno:
        return true;
    default:
        return false;
    }
}

void CJumpChunk::SetPendingBarlineId(std::uint32_t id)
{
    PrepareLinks();
    // Row 0 is the link row that Read fills and Link searches.
    AddPendingLink(0, id);
}

void CJumpChunk::Read(CEnfReader& reader)
{
    CChunk::Read(reader);
    m_kind = reader.ReadU8();
    // Only the id is kept here; m_barline is not set until Link runs. The fields must be read in
    // the order in which WriteBody writes them.
    AddPendingLink(0, reader.ReadU32());
    m_offset = static_cast<std::int32_t>(reader.ReadU32());
    m_word = reader.ReadU32();
    SetHidden(reader.ReadBool());
}

void CJumpChunk::WriteBody(CEnfWriter& writer, int) const
{
    writer.WriteU8(static_cast<std::uint8_t>(m_kind));
    // An id of 0 is written when the mark has no barline.
    writer.WriteU32(m_barline ? m_barline->GetId() : 0);
    writer.WriteU32(static_cast<std::uint32_t>(m_offset));
    writer.WriteU32(m_word);
    writer.WriteBool(IsHidden());
}

void CJumpChunk::Link(CScoreObject* object)
{
    // The tag test comes first because it is what makes the static cast valid; objects of other
    // types or with other ids are ignored.
    if (object->GetTag() == MakeTag("brln") && IsLinkIdInRow(0, object->GetId()))
        m_barline = static_cast<CBarlineChunk*>(object);
}

void CJumpChunk::BuildLayout(const CLayoutContext& context, std::int32_t x, std::int32_t unit, bool rowStart,
                             bool rowEnd)
{
    // The directions stand at the end of the row before a barline that opens a row; segno and coda at the start
    // of the row after a barline that ends one.
    if ((rowStart && IsDirection()) || (rowEnd && StandsAtRowStart()))
        return;
    // With x 1000, offset -50 and unit 20, c is 950. The default rectangle then runs from 930 to
    // 970, the long directions from 770 to 970, Fine from 910 to 990 and To Coda from 810 to 1010.
    const std::int32_t c = x + m_offset;
    std::int32_t left = c - unit;
    std::int32_t right = c + unit;
    switch (m_kind) {
    case kDaCapoAlCoda:
    case kDalSegnoAlCoda:
    case kDaCapoAlFine:
    case kDaCapoAlSegno:
    case kDalSegnoAlFine:
        left = c - 9 * unit;
        break;
    case kFine:
    case kDaCapo:
    case kDalSegno:
        left = c - 2 * unit;
        right = c + 2 * unit;
        break;
    case kToCoda:
        left = c - 7 * unit;
        right = c + 3 * unit;
        break;
    default:
        break;
    }
    const auto word = static_cast<std::int32_t>(m_word);
    // The last argument becomes the reference x. It is c and not the left edge, since the long
    // directions reach much further left than right.
    context.AddRect(this, left, word - kStep, right, word + 4 * kStep, c);
}

void CJumpChunk::AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect)
{
    const std::int32_t index = pool.Allocate();
    pool[index].Bind(rect.refX, static_cast<std::int32_t>(m_word), kHandleKind, this, 0);
    // The handle stands at row x; a free drag hands the new x in the same frame, so that the drag is their
    // difference (the barline and the jump have no measure of their own to measure it in).
    pool[index].flags |= 2 | CEditHandle::kFreeDrag;
    list.push_back(index);
}

void CJumpChunk::MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction)
{
    // The drag distance is added to the current offset: a handle at 950 dropped at 980 turns -50
    // into -20. Without a transaction nothing moves.
    if (transaction)
        SetPositionWithUndo(*transaction, static_cast<std::uint32_t>(y), m_offset + (x - handle.x));
}

void CJumpChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    // A hidden mark is still drawn, with the extra flag 0x10 passed to the colour choice.
    painter.PushColour(flags | (IsHidden() ? 0x10u : 0u), -1, 0);
    painter.DrawJump(rect.refX, static_cast<std::int32_t>(m_word), m_kind);
    painter.PopAll(1);
}

bool CJumpChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    // The lowest bit of extra accepts the mark whatever the tool and mode.
    if (extra & 1)
        return true;
    const bool jumpTool = (toolId >= 16462 && toolId <= 16467) || (toolId >= 16470 && toolId <= 16472) ||
                          toolId == 16559 || toolId == 16560;
    if ((modeFlags & 0x40) && (toolId == 0 || jumpTool))
        return true;
    // Both mode bits are needed, and no tool may be chosen: 0x10010 with tool 0 is accepted, 0x10
    // alone is not.
    return (modeFlags & 0x10) && (modeFlags & 0x10000) && toolId == 0;
}

std::int32_t CJumpChunk::GetToolId() const
{
    // The kind is read from a file byte that can hold up to 255, so values past the table must be
    // caught here.
    if (m_kind >= 0 && m_kind <= kLastKind)
        return kKindTools[m_kind];
    return kSegnoTool;
}

bool CJumpChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteJumpStep);
    // Position and hidden state go into the transaction while the mark still exists, ahead of the
    // deletion. The position is set to its present value, so this operation moves nothing.
    SetPositionWithUndo(transaction, m_word, m_offset);
    SetHiddenWithUndo(transaction, false);
    const bool deleted = transaction.Add(std::make_unique<COpJumpSymbolDel>(this));
    transaction.End();
    return deleted;
}

void CJumpChunk::SetHiddenWithUndo(COperationTransaction& transaction, bool hidden)
{
    transaction.Begin(kChunkVisibilityStep);
    transaction.Add(std::make_unique<COpHideJumpSymbol>(this, hidden));
    transaction.End();
}

void CJumpChunk::SetPositionWithUndo(COperationTransaction& transaction, std::uint32_t word, std::int32_t offset)
{
    // Opens no step of its own: DeleteWithUndo calls it inside the step it has begun, and
    // MoveHandle relies on the transaction it is given.
    transaction.Add(std::make_unique<COpJumpSymbolPos>(this, word, offset));
}

void CJumpChunk::PasteOntoWithUndo(CBarlineChunk* target, COperationTransaction& transaction) const
{
    if (!target)
        return;
    transaction.Begin(kInsertJumpStep);
    const std::uint32_t id = transaction.NewObjectId();
    // The insertion takes just the new id and the kind, so the hidden state follows as a second
    // operation on the mark found by that id. If the insertion fails, the step is still closed
    // below.
    if (transaction.Add(std::make_unique<COpJumpSymbolIns>(target, id, m_kind))) {
        if (auto* made = dynamic_cast<CJumpChunk*>(target->FindChildById(id)))
            made->SetHiddenWithUndo(transaction, IsHidden());
    }
    transaction.End();
}
