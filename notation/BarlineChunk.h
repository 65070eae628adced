#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "notation/JumpChunk.h"
#include "score/Chunk.h"

class CEnfWriter;
class CPart;
class CSystem;

// The barline between two measure columns of a part: the end barline of the column on its left and the begin
// barline of the column on its right (the first barline of a part has no left column, the last none on the right).
// It carries the barline kind, the alternative ending that starts or closes at it, the repeat count, the page
// break before its right column, the measure number shown above it and the jumps (segno, coda, D.C., ...)
// attached to it. The system manager of its part owns it; its columns only point to it. It owns its jumps.
//
// The playback order of a part reads it through IsRepeatStart, IsRepeatEnd, GetRepeatCount, GetEndingNumber /
// IsEndingForPass, IsEndingClosed and the jump look-ups (HasJumpKind, FindJumpOfKind, CollectJumpKinds).
class CBarlineChunk : public CChunk {
public:
    // Barline kinds; any other value draws as a single barline.
    enum Kind : std::int32_t {
        kSingle = 1,
        kDouble = 2,
        kFinal = 3,
        kLeftRepeat = 4,
        kRightRepeat = 5,
        kDoubleRepeat = 6,
        // A double or final barline ending a row, with a left repeat at the start of the next row.
        kDoubleThenLeftRepeat = 7,
        kFinalThenLeftRepeat = 8,
    };
    // The pass counts of a repeat that the barline properties offer.
    static constexpr std::int32_t kMinRepeatCount = 2;
    static constexpr std::int32_t kMaxRepeatCount = 8;
    // Layout rectangle flags: the barline begins the row, ends it, is the repeat sign after the row's begin area;
    // every barline rectangle is an overlay.
    static constexpr std::uint32_t kRectRowStart = 0x4;
    static constexpr std::uint32_t kRectRowEnd = 0x8;
    static constexpr std::uint32_t kRectOverlay = 0x20;
    static constexpr std::uint32_t kRectRepeatSign = 0x40;
    // Handle kind and its owner flags (the sub-index): at a row end, inside a row.
    static constexpr std::int32_t kHandleKind = 2;
    static constexpr std::int32_t kHandleAtRowEnd = 2;
    static constexpr std::int32_t kHandleInRow = 4;
    // One flag per jump kind a file can hold (8 bits).
    using TJumpKindFlags = std::array<bool, 256>;
    // Break kinds before the right column.
    enum Break : std::int32_t { kBreakNone = 0, kBreakPage = 1, kBreakJoin = 2 };
    // Parameter indices of GetParam and SetParam.
    enum Param { kParamKind = 0, kParamHidden = 1, kParamBreak = 2, kParamRepeatCount = 3 };

    // A new barline of `part` with the kind.
    CBarlineChunk(std::uint32_t id, CPart* part, std::int32_t kind);
    // An empty single barline for a reader: no part, no columns, repeat count 2.
    explicit CBarlineChunk(std::uint32_t id);
    ~CBarlineChunk() override;

    // Registers the barline with `column` as its begin barline (`asBegin`) or its end barline: the column first
    // lets go of the barline it held on that side, then stores this one, and the barline records the column.
    void SetColumn(CSystem* column, bool asBegin);
    // Forgets `column` on the side where it holds it; the column lets go of the barline there. Nothing when the
    // barline holds the column on neither side.
    void DetachFromColumn(CSystem* column);
    // Clears every side that names `column`, without telling the column (used by a column being destroyed).
    void ForgetColumn(CSystem* column);
    // Clears one side, without telling the column: the right side when the column held this as its begin
    // barline, the left side when it held it as its end barline.
    void ForgetSide(CSystem* column, bool asBegin);
    CSystem* GetLeftColumn() const { return m_left; }
    // The highest position word of the slurs in the left column's first shown measure that run on past this
    // barline (its measure number stands above them); 0 without one.
    std::int32_t HighestSlurOverBarline() const;
    CSystem* GetRightColumn() const { return m_right; }
    bool HasColumns() const { return m_left || m_right; }

    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }

    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetRepeatCount() const { return m_repeatCount; }
    // A repeated section starts here (kinds 4, 6, 7, 8) or ends here (kinds 5 and 6).
    bool IsRepeatStart() const;
    bool IsRepeatEnd() const;
    std::int32_t GetBreakKind() const { return m_breakKind; }
    std::int32_t GetMeasureNumber() const { return m_measureNumber; }
    void SetMeasureNumber(std::int32_t number) { m_measureNumber = number; }
    // The numbers of the alternative ending that starts here as a mask: bit k set for ending k + 1; 0 for none.
    std::int32_t GetEndingNumber() const { return m_endingNumber; }
    // Whether the ending that starts here is played on pass `pass` (1 to 32); false for any other pass.
    bool IsEndingForPass(int pass) const;
    void SetEndingNumber(std::int32_t number) { m_endingNumber = number; }
    bool IsEndingClosed() const { return m_endingCloses; }
    void SetEndingClosed(bool closes) { m_endingCloses = closes; }
    // Recognition marks the barline when an ending bracket's left or right hook was found against it.
    bool HasSideMark(bool left) const { return left ? m_leftMark : m_rightMark; }
    void SetSideMark(bool left) { (left ? m_leftMark : m_rightMark) = true; }
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }

    // Jumps, in insertion order.
    int GetJumpCount() const { return static_cast<int>(m_jumps.size()); }
    CJumpChunk* GetJump(int n) const;
    CScoreObject* FindChildById(std::uint32_t id) const override;
    bool HasJumpKind(std::int32_t kind) const { return FindJumpOfKind(kind) != nullptr; }
    CJumpChunk* FindJumpOfKind(std::int32_t kind) const;
    // Sets the entry of every attached jump's kind.
    void CollectJumpKinds(TJumpKindFlags& flags) const;
    // Appends the jump and becomes its barline.
    CJumpChunk* AddJump(std::unique_ptr<CJumpChunk> jump);
    // Takes the jump out of the list and hands it back (null when it is not here); it no longer has a barline.
    std::unique_ptr<CJumpChunk> RemoveJump(CJumpChunk* jump);
    void DeleteJumpsWithUndo(COperationTransaction& transaction);

    // Edits with undo: each records one operation in the caller's step; the two ending setters then bring the
    // kind in line with the ending (see source).
    void SetParamWithUndo(COperationTransaction& transaction, int index, std::int32_t value);
    void SetAltRepeatNumberWithUndo(COperationTransaction& transaction, std::int32_t number);
    void SetAltRepeatEndWithUndo(COperationTransaction& transaction, bool closes);
    // Step "Remove alt repeat" on the barline where an ending starts: the barline where it closes loses its
    // closing flag and this one its number.
    void RemoveEndingWithUndo(COperationTransaction& transaction);
    // Removes the barline by merging the column it begins into the column it ends: the barline resets itself
    // with undo, the left column takes the right column's measures and the sum of both laid-out widths, and the
    // right column is deleted with undo. False when either column is missing.
    bool MergeColumnsWithUndo(COperationTransaction& transaction, bool keepPositions);
    // Gives `target` this barline's kind, closing flag and ending number, and a copy of every jump, with undo.
    void CopyToWithUndo(CBarlineChunk* target, COperationTransaction& transaction) const;

    // Where an ending closes here: the number (mask) of the ending it closes, found by walking back through the
    // begin barlines of the columns to the left, and the barline where it starts; 0 otherwise.
    std::int32_t GetClosedEndingNumber(CBarlineChunk** start = nullptr) const;
    // Where an ending starts here: the barline where it closes, null when none.
    CBarlineChunk* FindEndingEnd() const;
    // Takes over another barline's ending numbers (or), the larger repeat count, the closing flag (or) and its
    // jumps.
    void MergeFrom(CBarlineChunk& other);
    void ClearMarkedDeep();

    // Layout on one staff row at x (page units from the row origin): one overlay rectangle flagged for a row
    // start or end, and for the repeat-start kinds at a row start a second one at `repeatX` (after the row's
    // begin area) where the repeat sign is drawn; then the jumps' rectangles with the note-head width as unit.
    void BuildLayout(const CLayoutContext& context, std::int32_t x, bool rowStart, bool rowEnd, std::int32_t repeatX);
    void BuildJumpLayouts(const CLayoutContext& context, std::int32_t x, std::int32_t unit, bool rowStart,
                          bool rowEnd);
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // A drag of the barline between its columns: the left column grows and the right one shrinks by the drag,
    // each keeping a width of at least 1; at a row end the row's columns are scaled instead.
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    // `extra` not 0: draw the jumps as well.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override;

    // The "brln" record: kind, left and right column ids, part id, jump ids, ending number, ending closes, repeat
    // count, break kind, hidden flag; the jumps' records follow it.
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void SaveChildren(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;
    // "part" with the id of row 1 becomes the part; "syst" with row 0's first or second id the left or right
    // column; "repe" with an id of row 2 joins the jumps once the load is adopted.
    void Link(CScoreObject* object) override;
    bool AdoptLoadedChildren(CLoadedIndex& loaded) override;
    // The jumps, then the barline.
    void Collect(CScoreObjectList& list) override;
    // The old-file reader's way of naming the columns, the part and the jumps.
    void SetPendingIds(std::uint32_t leftId, std::uint32_t rightId, std::uint32_t partId);
    void AddPendingJumpId(std::uint32_t id);

private:
    // The kind that goes with the ending after an ending change: a closing ending with a number starts from a
    // right repeat, a closing one without a number ends on a final barline, an ending that only starts here has a
    // single barline.
    void AdjustKindToEnding(COperationTransaction& transaction);

    CSystem* m_left = nullptr;   // not owned
    CSystem* m_right = nullptr;  // not owned
    CPart* m_part = nullptr;     // not owned
    std::int32_t m_measureNumber = 0;
    std::int32_t m_kind = kSingle;
    std::int32_t m_endingNumber = 0;
    std::int32_t m_repeatCount = kMinRepeatCount;
    bool m_endingCloses = false;
    bool m_leftMark = false;
    bool m_rightMark = false;
    std::int32_t m_breakKind = kBreakNone;
    bool m_hidden = false;
    std::vector<std::unique_ptr<CJumpChunk>> m_jumps;
    std::vector<CJumpChunk*> m_loadedJumps;  // not owned: linked by a load, until adopted
};
