#pragma once

#include <cstdint>

#include "notation/LongChunk.h"

class CMarkChunkData;

// A piece of a mark bounded by markers (octave line, trill, tuplet; ossias and pedal lines build on it): it hands
// selection to its mark, so that selecting one piece selects the whole mark, and it gives the kinds the common
// layout rectangle and the common tool acceptance. The measure owns it; the mark (not owned) lists it.
class CMarkChunk : public CLongChunk {
public:
    // Tool acceptance: the hit flag of a handle, and the editor's mode flags that the marks test.
    static constexpr std::int32_t kHandleHit = 0x1;
    static constexpr std::uint32_t kModeInsert = 0x40;
    static constexpr std::uint32_t kModeAny = 0x100 | 0x400 | 0x100000;
    static constexpr std::uint32_t kModeFreeA = 0x10;
    static constexpr std::uint32_t kModeFreeB = 0x10000;

    // `data` may be null only for a piece read from a file, which is dropped unclaimed.
    CMarkChunk(std::uint32_t tag, std::uint32_t id, CMarkChunkData* data);

    CMarkChunkData* GetMark() const;

    // The mark's selection.
    bool IsSelected() const override;
    void Select() override;
    void Deselect() override;

    // One rectangle from the piece's begin x to its end x (the last piece longer by the end extension), one step
    // above and below the base pitch, with the begin x as reference.
    void BuildLayout(const CLayoutContext& context) override;
    // A handle hit; in insertion mode no tool or one of the kind's own; otherwise select-like modes, or both free
    // modes with no tool.
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;

protected:
    // The palette tools that insert this kind (and act on it in insertion mode).
    bool IsOwnTool(std::int32_t toolId) const override = 0;
};
