#pragma once

#include <cstdint>

#include "notation/TextLines.h"
#include "score/Chunk.h"

class CETextStyleArray;
class IPaintDevice;

// A free text block in a measure (tag "text"): lines in one of the score's text styles, at a position in the
// measure and a vertical position word. The measure owns it through its chunk list; it owns its lines.
class CTextChunk : public CMeasureSimplePosChunk {
public:
    static constexpr std::uint32_t kDefaultWord = 0x8801000;
    static constexpr std::int32_t kToolId = 16529;

    explicit CTextChunk(std::uint32_t id);
    ~CTextChunk() override;

    // A copy of the block, and the plain setter that the change operation calls.
    CTextLines GetLines() const { return m_text; }
    const CTextLines& Lines() const { return m_text; }
    void SetLines(const CTextLines& lines) { m_text = lines; }
    // With a transaction: step "Change text" with one change operation; without one the block is copied in at once.
    void SetTextWithUndo(COperationTransaction* transaction, const CTextLines& lines);
    // Used when a text style is removed: a block in that style takes style 0, with undo.
    void ResetStyleWithUndo(COperationTransaction& transaction, std::int32_t style);
    // Gives the block the style when it has another one, with undo.
    void ApplyStyleWithUndo(COperationTransaction& transaction, std::int32_t style);

    // Whether the block's record, with these lines in place of its own, stays within the 65535 bytes that its
    // length can state.
    bool FitsRecord(const CTextLines& lines) const;

    bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing) { m_editing = editing; }
    std::int32_t GetWidth() const { return m_width; }
    std::int32_t GetHeight() const { return m_height; }
    // Measures the block in its style at 100 percent on the device and keeps width and height. A style outside
    // the table is measured in style 0; without a style 0 nothing is measured.
    void MeasureText(IPaintDevice& device, const CETextStyleArray& styles);

    // The record: the simple-position fields, then the lines. A style that the score's table does not hold falls
    // back to style 0, so that no later drawing or measuring indexes past the table.
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Delete text": the lines, then the simple-position deletion.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return kToolId; }
    // One rectangle from the chunk's x to x + width, from the word down by the height in staff steps.
    void BuildLayout(const CLayoutContext& context) override;
    // A new text at the position plus the offset, with the lines and the word of this one.
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

private:
    CTextLines m_text;
    std::int32_t m_width = -1;
    std::int32_t m_height = -1;
    bool m_editing = false;
};

// Records the insertion of a new text block at the position (step of the caller) and answers it; null when it
// was not made.
CTextChunk* CreateTextWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position);
