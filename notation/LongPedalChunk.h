#pragma once

#include <cstdint>
#include <vector>

#include "notation/MarkChunk.h"

class CLongPedalChunkData;
class CLongPedalStepChunk;

// One piece ("ped~") of a pedal line in a measure it crosses, with the steps of its measure: it draws its part of
// the line (hooks in the plain form, the bracket with change notches otherwise) and carries its steps' handles.
class CLongPedalChunk : public CMarkChunk {
public:
    static constexpr std::int32_t kNotchedTool = 16534;
    static constexpr std::int32_t kPlainTool = 16535;

    CLongPedalChunk(std::uint32_t id, CLongPedalChunkData* data);

    CLongPedalChunkData* GetLine() const;
    const std::vector<CLongPedalStepChunk*>& GetSteps() const { return m_steps; }
    void ClearSteps() { m_steps.clear(); }
    void AddStep(CLongPedalStepChunk* step) { m_steps.push_back(step); }

    // 16535 for the plain form, else 16534.
    std::int32_t GetToolId() const override;
    // A handle hit; in insertion mode no tool or a pedal tool; the notched tool in the free mode only on a notched
    // line; else the mode 0x100, or both free modes with no tool.
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    // One rectangle from the base to the top of the line over the piece's x range.
    void BuildLayout(const CLayoutContext& context) override;
    // The handles of the piece's steps.
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    // The piece's part of the line through the painter.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;

protected:
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == kNotchedTool || toolId == kPlainTool; }

private:
    std::vector<CLongPedalStepChunk*> m_steps;  // not owned: the measure owns them
};
