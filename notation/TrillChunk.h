#pragma once

#include <cstdint>

#include "notation/MarkChunk.h"

class COperationTransaction;
class CTrillChunkData;

// One piece ("tri~") of a trill in a measure it crosses: the wavy line, with the trill sign and its accidental on
// the first piece. The measure owns it; its trill (not owned) lists it.
class CTrillChunk : public CMarkChunk {
public:
    static constexpr std::int32_t kTrillTool = 16440;
    static constexpr std::int32_t kSharpTool = 16416;
    static constexpr std::int32_t kFlatTool = 16418;
    static constexpr std::int32_t kNaturalTool = 16420;

    CTrillChunk(std::uint32_t id, CTrillChunkData* data);

    CTrillChunkData* GetTrill() const;
    std::int32_t GetToolId() const override { return kTrillTool; }
    // The accidental tools act on a trill in the free mode 0x10 too, and insert it beside the trill tool.
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // The trill's accidental in its own step (the sharp, flat and natural tools).
    void SetAccidentalWithUndo(COperationTransaction& transaction, std::uint8_t accidental);

protected:
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == kTrillTool || IsAccidentalTool(toolId); }

private:
    static bool IsAccidentalTool(std::int32_t toolId)
    {
        return toolId == kSharpTool || toolId == kFlatTool || toolId == kNaturalTool;
    }
};
