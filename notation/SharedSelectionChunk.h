#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "notation/LongChunk.h"
#include "notation/LongChunkData.h"
#include "score/Chunk.h"

// A piece of a spanning object whose selection is the object's: selecting, deselecting or asking any piece reaches
// the data object, so the whole line, wedge or curve is selected as one. Owned by its measure like every piece.
class CSharedSelectionChunk : public CLongChunk {
public:
    using CLongChunk::CLongChunk;

    bool IsSelected() const override { return GetData() ? GetData()->IsSelected() : CLongChunk::IsSelected(); }
    void Select() override
    {
        if (GetData())
            GetData()->Select();
        else
            CLongChunk::Select();
    }
    void Deselect() override
    {
        if (GetData())
            GetData()->Deselect();
        else
            CLongChunk::Deselect();
    }
    // The drawing flags with the selected state (1) when the data object is selected.
    std::uint32_t WithDataSelection(std::uint32_t flags) const { return flags | (IsSelected() ? 0x01u : 0u); }

    // A vertical position word moved by `delta`, held within the 32-bit range (a word read from a file may lie
    // anywhere in it).
    static std::int32_t OffsetWord(std::int32_t word, std::int64_t delta)
    {
        constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(word + delta, kLowest, kHighest));
    }

protected:
    // The rectangle of a word-and-dashed-line piece: over the piece (the last one with its overhang past the end
    // marker) from a step below the word to two steps above it.
    void AddLineRect(const CLayoutContext& context, std::int32_t word)
    {
        const std::int32_t left = context.x + GetBeginX();
        context.AddRect(this, left, OffsetWord(word, -256),
                        context.x + GetEndX() + GetAnchorOffset(context.staffSpacing), OffsetWord(word, 512), left);
    }
};
