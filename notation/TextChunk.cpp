/*
 * Manages a free text block: its lines and style, its measured size, its layout rectangle and its
 * drawing. A change with undo replaces the whole block through one operation, even when only the
 * style differs. MeasureText supplies the size that BuildLayout uses, so it has to run first for a
 * rectangle with any extent. The style is an index into a table that can shrink, so measuring and
 * drawing check it again on a local copy and leave the stored text as it is.
 */
#include "notation/TextChunk.h"

#include <algorithm>
#include <memory>

#include "render/ScorePainter.h"
#include "render/TextStyleFont.h"
#include "score/Measure.h"
#include "score/Score.h"
#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "score/ModelDocument.h"
#include "undo/ChunkOperations.h"
#include "undo/OperationTransaction.h"
#include "undo/TextOperations.h"

namespace {
constexpr std::int32_t kChangeTextStep = 44126;
constexpr std::int32_t kDeleteTextStep = 44127;
}  // namespace

CTextChunk::CTextChunk(std::uint32_t id) : CMeasureSimplePosChunk(MakeTag("text"), id)
{
    SetWord(kDefaultWord);
}

CTextChunk::~CTextChunk() = default;

void CTextChunk::SetTextWithUndo(COperationTransaction* transaction, const CTextLines& lines)
{
    if (!transaction) {
        m_text = lines;
        return;
    }
    transaction->Begin(kChangeTextStep);
    transaction->Add(std::make_unique<COpTextChangeData>(this, lines));
    transaction->End();
}

void CTextChunk::ResetStyleWithUndo(COperationTransaction& transaction, std::int32_t style)
{
    // A block in any other style is left alone and records nothing, so this can be called for each
    // text when a style goes.
    if (m_text.style != style)
        return;
    // The change is made on a copy; the stored block must change only through the operation, which
    // needs the old state for undo.
    CTextLines lines = m_text;
    lines.style = 0;
    SetTextWithUndo(&transaction, lines);
}

void CTextChunk::ApplyStyleWithUndo(COperationTransaction& transaction, std::int32_t style)
{
    // Without this test an unchanged block would still add a step to the undo history.
    if (m_text.style == style)
        return;
    CTextLines lines = m_text;
    lines.style = style;
    SetTextWithUndo(&transaction, lines);
}

bool CTextChunk::FitsRecord(const CTextLines& lines) const
{
    // Written as the save writes it, so the count is the file's own.
    CEnfWriter writer;
    // The class's own WriteBody cannot serve here, since it writes the stored lines and not the
    // ones being tried. The overflow test is needed beside the length, because a count alone does
    // not tell that everything was written.
    CMeasureSimplePosChunk::WriteBody(writer, 0);
    lines.Write(writer);
    return !writer.HasOverflow() && kEnfRecordHeaderSize + writer.GetLength() <= kEnfMaxLength;
}

void CTextChunk::MeasureText(IPaintDevice& device, const CETextStyleArray& styles)
{
    if (styles.GetSize() == 0)
        return;
    // Works on a copy so that the fallback to style 0 affects only this measurement.
    CTextLines lines = m_text;
    if (lines.style < 0 || lines.style >= styles.GetSize())
        lines.style = 0;
    CTextStyleFont font(device, lines, styles, 100, false);
    m_width = font.GetMaxLineWidth();
    m_height = font.GetBlockHeight();
}

void CTextChunk::Read(CEnfReader& reader)
{
    CMeasureSimplePosChunk::Read(reader);
    m_text.Read(reader);
    const CModelDocument* document = reader.GetDocument();
    const CScore* score = document ? document->GetScore() : nullptr;
    // Without a document or score the count is 0 and the style becomes 0. The score's table must
    // therefore be filled before its texts are read. With 4 styles, index 3 is kept and 4 falls
    // back to 0.
    const int count = score ? score->GetTextStyles().GetSize() : 0;
    if (m_text.style < 0 || m_text.style >= count)
        m_text.style = 0;
}

void CTextChunk::WriteBody(CEnfWriter& writer, int mode) const
{
    CMeasureSimplePosChunk::WriteBody(writer, mode);
    m_text.Write(writer);
}

void CTextChunk::Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t)
{
    if (m_editing)
        return;
    const CETextStyleMgr* styles = painter.GetTextStyleTable();
    if (!styles || styles->GetSize() == 0)
        return;
    CTextLines lines = m_text;
    if (lines.style < 0 || lines.style >= styles->GetSize())
        lines.style = 0;  // a style removed since the load: drawn as the fallback it will get
    // The index is valid here because the table was found not to be empty and the style was
    // brought into its range just above.
    painter.PushColour(OwnDrawState(flags) | 0x40, -1, styles->GetAt(lines.style).colour);
    painter.DrawTextBlock(rect.x1, static_cast<std::int32_t>(GetWord()), lines);
    painter.PopAll(1);
}

bool CTextChunk::DeleteWithUndo(COperationTransaction& transaction)
{
    transaction.Begin(kDeleteTextStep);
    // Sets the text to what it already is, purely to have it in the transaction before the block
    // goes; without undo that would be wasted work.
    if (transaction.RecordsUndo())
        SetTextWithUndo(&transaction, m_text);
    const bool result = CMeasureSimplePosChunk::DeleteWithUndo(transaction);
    transaction.End();
    return result;
}

bool CTextChunk::AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                             const CLayoutRect&) const
{
    // Bit 0 of extra and mode bit 0x100 accept whatever the tool. Mode bit 0x10 wants the text
    // tool, and 0x40 takes tool 0 as well. With none of these bits set the answer is false.
    if (extra & 1)
        return true;
    if ((modeFlags & 0x10) && toolId == kToolId)
        return true;
    if (modeFlags & 0x100)
        return true;
    return (modeFlags & 0x40) && (toolId == kToolId || toolId == 0);
}

void CTextChunk::BuildLayout(const CLayoutContext& context)
{
    const std::int32_t x = static_cast<std::int32_t>(GetX()) + context.x;
    // Width and height are -1 until the block has been measured; they count as 0 here so that the
    // rectangle is not turned inside out.
    const std::int32_t width = std::max<std::int32_t>(m_width, 0);
    const std::int32_t height = std::max<std::int32_t>(m_height, 0);
    // At least 1, because the height is divided by it below.
    const std::int32_t w = std::max<std::int32_t>(context.headWidth, 1);
    const auto word = static_cast<std::int32_t>(GetWord());
    // One head width corresponds to 512 in the word's units, two steps of 256: a height of 30 with
    // a head width of 10 becomes 30 * 512 / 10 = 1536, six steps.
    context.AddRect(this, x, word - height * 512 / w, x + width, word, x);
}

std::uint32_t CTextChunk::PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                    const CPasteOptions& options)
{
    if (!measure)
        return 0;
    // Taken before the insertion, as the id is the only handle by which the new block is found
    // again.
    const std::uint32_t id = transaction.NewObjectId();
    if (!transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, GetTag(), GetPosition() + options.offset, id, 0)))
        return 0;
    auto* copy = dynamic_cast<CTextChunk*>(measure->FindChunkById(id));
    if (!copy)
        return 0;
    // Entered only once the copy is known to exist, so the map never points to a block that was
    // not made.
    map[GetId()] = id;
    // The copy is made empty: it takes the whole block, so that a paste never loses the text.
    transaction.Add(std::make_unique<COpTextChangeData>(copy, m_text));
    // The constructor places a block at kDefaultWord, so the height of the source has to be set
    // separately.
    copy->SetPitchWithUndo(transaction, GetWord());
    return id;
}

CTextChunk* CreateTextWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position)
{
    if (!measure)
        return nullptr;
    const std::uint32_t id = transaction.NewObjectId();
    // The result is not tested here: after a failed insertion the lookup of the fresh id finds
    // nothing and the caller gets null.
    transaction.Add(std::make_unique<COpMeasureChunkIns>(measure, MakeTag("text"), position, id, 0));
    return dynamic_cast<CTextChunk*>(measure->FindChunkById(id));
}
