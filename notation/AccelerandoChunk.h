#pragma once

#include <cstdint>

#include "notation/SharedSelectionChunk.h"
#include "notation/TempoChunkData.h"

class CMeasure;

// A tempo change line ("acc-"): the word "accel." (kind 3), "decel." (kind 4) or "rit." (kind 9) at its begin
// marker, optionally continued by a dashed line to its end marker; the tempo moves from the begin to the end
// value. Held by its staff's list; its pieces ("acc~") live in the measures it crosses.
class CAccelerandoChunkData : public CTempoChunkData {
public:
    static constexpr std::int32_t kAccelerando = 3;
    static constexpr std::int32_t kDecelerando = 4;
    static constexpr std::int32_t kRitardando = 9;

    // Kinds 3, 4 and 9 take their begin and end values from the internal settings; any other kind (the file
    // reader passes 0) is an accelerando from 100 to 150 percent.
    CAccelerandoChunkData(std::uint32_t id, std::int32_t kind);

    std::int32_t GetKind() const override { return m_kind; }
    // The last piece reaches 9/8 of the staff spacing beyond the end marker.
    std::int32_t GetEndExtension(std::int32_t spacing) const override { return spacing * 9 / 8; }
    // Base pitch and begin and end values.
    void CopyPropertiesWithUndo(COperationTransaction& transaction, const CLongChunkData& source) override;

    // After the base body: base pitch (4 bytes), kind, begin value and end value (2 bytes each).
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void Read(CEnfReader& reader) override;

protected:
    CLongChunk* NewSegment(std::uint32_t id) override;
    // "Delete accelerando" for kind 3, "Delete descelerando" for the others.
    std::int32_t GetDeleteStepId() const override;
    // The begin and end values, the base pitch and shown.
    void RecordStateForDelete(COperationTransaction& transaction) override;

private:
    std::int32_t m_kind = kAccelerando;
};

// One piece of a tempo change line in one measure ("acc~"): its rectangle runs over the piece from a step below
// the base pitch to two steps above it; the first piece writes the word. It answers every voice.
class CAccelerandoChunk : public CSharedSelectionChunk {
public:
    CAccelerandoChunk(std::uint32_t id, CAccelerandoChunkData* data);

    CAccelerandoChunkData* GetLine() const { return static_cast<CAccelerandoChunkData*>(GetData()); }
    int GetVoice() const override { return -1; }
    std::int32_t GetToolId() const override;
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;

protected:
    // The three tempo change tools.
    bool IsOwnTool(std::int32_t toolId) const override;
};

// Creates a tempo change line of `kind` from (begin measure, position) to (end measure, position) in the begin
// measure's staff with undo: the data object and its two markers. Answers the new object, null when it could not
// be made.
CAccelerandoChunkData* CreateAccelerandoData(COperationTransaction& transaction, CMeasure* beginMeasure,
                                             std::int32_t beginPosition, CMeasure* endMeasure,
                                             std::int32_t endPosition, std::int32_t kind);
