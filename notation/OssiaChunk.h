#pragma once

#include <cstdint>

#include "notation/MarkChunk.h"

class COssiaChunkData;

// One piece ("oss~") of an ossia in a measure of the ossia staff. It draws nothing: what shows is the ossia
// staff's measure made visible. It is hit and selected in the select mode only, never through a handle.
class COssiaChunk : public CMarkChunk {
public:
    static constexpr std::uint32_t kModeSelect = 0x100;

    COssiaChunk(std::uint32_t id, COssiaChunkData* data);

    std::int32_t GetToolId() const override { return 0; }
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    // One rectangle over the piece's x range, a step above and below the middle line.
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter&, CLayoutRect&, std::uint32_t, std::int32_t) override {}

protected:
    bool IsOwnTool(std::int32_t) const override { return false; }
};
