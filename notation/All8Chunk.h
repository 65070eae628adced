#pragma once

#include <cstdint>

#include "notation/MarkChunk.h"

class CAll8ChunkData;

// One piece ("al8~") of an octave line in a measure it crosses; the first piece carries the "8va" sign. The measure
// owns it; its octave line (not owned) lists it.
class CAll8Chunk : public CMarkChunk {
public:
    static constexpr std::int32_t kAltaTool = 16546;
    static constexpr std::int32_t kBassaTool = 16547;

    CAll8Chunk(std::uint32_t id, CAll8ChunkData* data);

    CAll8ChunkData* GetLine() const;
    // 16546 "Ottava alto" for an alta, else 16547 "Ottava basso".
    std::int32_t GetToolId() const override;
    // The dashed line with its hook through the painter, the sign on the first piece.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;

protected:
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == kAltaTool || toolId == kBassaTool; }
};
