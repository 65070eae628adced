#pragma once

#include <cstdint>
#include <string>

#include "notation/GuitarChordInfo.h"
#include "score/Chunk.h"

// A guitar chord symbol in a measure (tag "guch"): the chord's description, drawn as its name, its fret diagram
// or both, and the display mode that may override the document's appearance setting. The measure owns it
// through its chunk list.
class CGuitarChordChunk : public CMeasureSimplePosChunk {
public:
    static constexpr std::uint32_t kDefaultWord = 0x8800C00;
    static constexpr std::int32_t kToolId = 16531;
    // Files before this version hold no display byte.
    static constexpr std::uint16_t kDisplayByteVersion = 515;

    explicit CGuitarChordChunk(std::uint32_t id);
    ~CGuitarChordChunk() override;

    const CGuitarChordInfo& GetInfo() const { return m_info; }
    // 0 follows the document; 1 name and fretboard, 2 fretboard only, 3 name only.
    std::uint8_t GetDisplayMode() const { return m_displayMode; }
    // The plain setter of the change operation: the whole description and the display byte.
    void SetChord(const CGuitarChordInfo& info, std::uint8_t displayMode);
    // With undo (step "Change guitar chord").
    void ChangeWithUndo(COperationTransaction& transaction, const CGuitarChordInfo& info, std::uint8_t displayMode);

    // The settings of the measure's document; in no measure (library previews), the chord's own settings.
    TGuitarChordSettings GetDocumentProperties() const;
    void SetOwnSettings(const TGuitarChordSettings& settings) { m_ownSettings = settings; }
    // The chord name with the document's long-names setting.
    std::string BuildName() const;
    // What is drawn: the display mode minus 1, or the document's appearance for mode 0 (the drawer's kinds).
    int GetEffectiveDisplay() const;
    std::int32_t GetHeightAbove() const { return 2; }
    std::int32_t GetHeightBelow() const { return 0; }
    // Called after the root and bass were transposed; nothing further to do.
    int OnTransposed(COperationTransaction&, int) { return -1; }

    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // One handle of kind 3 at the rectangle's x and the chord's word.
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Delete guitar chord": back to a new chord's description and word 0, then the deletion.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t extra,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return kToolId; }
    void BuildLayout(const CLayoutContext& context) override;
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

    // The rectangle of the chord at reference x `x` for a unit (note-head width) `w`: left, right, and the top as
    // a vertical word (the bottom is the chord's word).
    struct TExtent {
        std::int32_t left = 0;
        std::int32_t right = 0;
        std::int32_t top = 0;
    };
    TExtent ComputeExtent(std::int32_t x, std::int32_t w) const;

private:
    CGuitarChordInfo m_info = CGuitarChordInfo::NewChord();
    std::uint8_t m_displayMode = 0;
    TGuitarChordSettings m_ownSettings;
};
