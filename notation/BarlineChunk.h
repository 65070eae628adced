#pragma once

#include <cstdint>
#include <vector>

#include "score/Chunk.h"

class CEnfWriter;
class CPart;
class CSystem;

// The barline between two measure columns of a part: the end barline of the column on its left and the begin
// barline of the column on its right (the first barline of a part has no left column, the last none on the right).
// It carries the barline kind, the alternative ending that starts or closes at it, the repeat count, the page
// break before its right column and the measure number shown above it.
//
// This is the part of the barline that the column grid uses: its fields, its two columns, its file record. Jumps,
// drawing, handles and the edits with undo join it with the other notation objects. Until then a record's jump
// ids are read into pending row 2 and not written back. The system manager of its part owns it; its columns only
// point to it.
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
    };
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
    CSystem* GetRightColumn() const { return m_right; }
    bool HasColumns() const { return m_left || m_right; }

    CPart* GetPart() const { return m_part; }
    void SetPart(CPart* part) { m_part = part; }

    std::int32_t GetParam(int index) const;
    void SetParam(int index, std::int32_t value);
    std::int32_t GetKind() const { return m_kind; }
    std::int32_t GetBreakKind() const { return m_breakKind; }
    std::int32_t GetMeasureNumber() const { return m_measureNumber; }
    void SetMeasureNumber(std::int32_t number) { m_measureNumber = number; }
    std::int32_t GetEndingNumber() const { return m_endingNumber; }
    void SetEndingNumber(std::int32_t number) { m_endingNumber = number; }
    bool IsEndingClosed() const { return m_endingCloses; }
    void SetEndingClosed(bool closes) { m_endingCloses = closes; }
    bool IsHidden() const override { return m_hidden; }

    // The "brln" record: header, then kind, left and right column ids, part id, jump ids, ending number, ending
    // closes, repeat count, break kind, hidden flag.
    bool SaveRecord(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;
    // "part" with the id of row 1 becomes the part; "syst" with row 0's first or second id the left or right
    // column.
    void Link(CScoreObject* object) override;

private:
    CSystem* m_left = nullptr;   // not owned
    CSystem* m_right = nullptr;  // not owned
    CPart* m_part = nullptr;     // not owned
    std::int32_t m_measureNumber = 0;
    std::int32_t m_kind = kSingle;
    std::int32_t m_endingNumber = 0;
    std::uint8_t m_repeatCount = 2;
    bool m_endingCloses = false;
    std::int32_t m_breakKind = kBreakNone;
    bool m_hidden = false;
};
