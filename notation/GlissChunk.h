#pragma once

#include <cstdint>

#include "notation/LongChunk.h"

class CGlissChunkData;

// One piece ("gli~") of a glissando in a measure it crosses: its part of the straight line from the first note
// head to the second, clipped to the measure's row. No handles; no palette tool of its own.
class CGlissChunk : public CLongChunk {
public:
    // Where the line's layout rectangle lies: a thin band at the top of the staff's position words.
    static constexpr std::int32_t kRectTop = 0x801000;
    static constexpr std::int32_t kRectBottom = 0x801100;

    CGlissChunk(std::uint32_t id, CGlissChunkData* data);

    CGlissChunkData* GetGlissando() const;
    std::int32_t GetToolId() const override { return 0; }
    bool AcceptsTool(std::uint32_t, std::int32_t, std::int32_t, const CLayoutRect&) const override { return false; }
    void AddHandles(CEditHandlePool&, std::vector<std::int32_t>&, CLayoutRect&) override {}
    void MoveHandle(CEditHandle&, std::int32_t, std::int32_t, COperationTransaction*) override {}
    // One rectangle over the piece's x range.
    void BuildLayout(const CLayoutContext& context) override;
    // The piece's part of the line from one step below the first head to one step below the second, starting and
    // ending the glissando's factors of a staff spacing away from the stems. Nothing while a note is missing.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
};
