#pragma once

#include <cstdint>

#include "score/Chunk.h"

class CBarlineChunk;

// A navigation sign or direction attached to a barline: segno and coda signs, "Fine", "To Coda" and the Da Capo
// and Dal Segno directions. It has no measure of its own; it stands at a horizontal offset from its barline and
// at a vertical position word. The barline owns it through its jump list; the playback order of the part asks
// the barlines which kinds they carry.
class CJumpChunk : public CChunk {
public:
    enum Kind : std::int32_t {
        kDaCapoAlCoda = 1,
        kDalSegnoAlCoda = 2,
        kDaCapoAlFine = 3,
        kDaCapoAlSegno = 4,
        kFine = 5,
        kSegno = 6,
        kDalSegnoAlFine = 7,
        kCoda = 8,
        kToCoda = 9,
        kRepeatLastMeasure = 10,
        kDaCapo = 11,
        kDalSegno = 12,
    };
    // The highest kind that names a sign; CollectJumpKinds arrays hold one entry more than this.
    static constexpr std::int32_t kLastKind = kDalSegno;
    // Own staff, 14 steps above the bottom line.
    static constexpr std::uint32_t kDefaultWord = 0x8800E00;
    static constexpr std::int32_t kHandleKind = 3;

    CJumpChunk(std::uint32_t id, std::int32_t kind);
    // A jump for a reader; the record gives the kind.
    explicit CJumpChunk(std::uint32_t id) : CJumpChunk(id, 0) {}
    ~CJumpChunk() override;

    std::int32_t GetKind() const { return m_kind; }
    std::uint32_t GetWord() const { return m_word; }
    std::int32_t GetOffset() const { return m_offset; }
    // The two position values of the position operation: the vertical word and the horizontal offset.
    void SetPosition(std::uint32_t word, std::int32_t offset)
    {
        m_word = word;
        m_offset = offset;
    }
    // Kinds that stand at the end of a row (the directions) and those that stand at its start (segno, coda).
    bool IsDirection() const;
    bool StandsAtRowStart() const { return m_kind == kSegno || m_kind == kCoda; }

    CBarlineChunk* GetBarline() const { return m_barline; }
    // Stores the barline only; the barline's AddJump lists the jump and takes it over.
    void SetBarline(CBarlineChunk* barline) { m_barline = barline; }
    // The old-file reader's way of naming the barline (pending row 0).
    void SetPendingBarlineId(std::uint32_t id);

    // The "repe" record: kind, barline id, offset, position word, hidden flag.
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // "brln" with the id of row 0 becomes the barline (the barline lists the jump when it links).
    void Link(CScoreObject* object) override;

    // The rectangle beside its barline at `x` on a row; none where the kind stands on the other row (see source).
    // `unit` is the note-head width.
    void BuildLayout(const CLayoutContext& context, std::int32_t x, std::int32_t unit, bool rowStart, bool rowEnd);
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void MoveHandle(CEditHandle& handle, std::int32_t x, std::int32_t y, COperationTransaction* transaction) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override;

    // Records the position and the visibility (so that undo brings them back), then the deletion, in the step
    // "Delete jump symbol". True when the deletion was recorded.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    void SetHiddenWithUndo(COperationTransaction& transaction, bool hidden);
    void SetPositionWithUndo(COperationTransaction& transaction, std::uint32_t word, std::int32_t offset);
    // Step "Insert jump symbol": a new jump of this kind on `target` with this jump's visibility.
    void PasteOntoWithUndo(CBarlineChunk* target, COperationTransaction& transaction) const;

private:
    CBarlineChunk* m_barline = nullptr;  // not owned: the owner
    std::int32_t m_kind = 0;
    std::uint32_t m_word = kDefaultWord;
    std::int32_t m_offset = 0;
};
