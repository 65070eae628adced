#pragma once

#include <cstdint>
#include <vector>

#include "notation/LongChunk.h"

class CLongTremoloChunkData;

// One piece of a two-note tremolo ("tre~"): the part of its bars inside one measure. Built at run time by the
// tremolo and never saved; the measure owns it. It has no handles.
class CLongTremoloChunk : public CLongChunk {
public:
    CLongTremoloChunk(std::uint32_t id, CLongTremoloChunkData* data);

    CLongTremoloChunkData* GetTremolo() const;
    std::int32_t GetToolId() const override { return 0; }
    // Deletes the whole tremolo; always reports success.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    // A tremolo has no handles.
    void AddHandles(CEditHandlePool&, std::vector<std::int32_t>&, CLayoutRect&) override {}
    void MoveHandle(CEditHandle&, std::int32_t, std::int32_t, COperationTransaction*) override {}
    // One rectangle across the piece's span at a fixed height.
    void BuildLayout(const CLayoutContext& context) override;
    // The bars along the line from the first stem's tip to the second's, clipped to the piece.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
};
