#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "score/Chunk.h"
#include "score/ControlChange.h"

class CMidiSystem;

// A symbol at one point of a measure and one height: breath marks, dynamics, expression texts, pedal marks,
// rehearsal marks and tempo words share this base. It adds the kind (which symbol of the member's set it is) and
// the width in note-head widths that its layout rectangle takes, which is derived from the kind or the text and
// never stored. The measure owns it through its chunk list.
class CSimpleMeasureChunk : public CMeasureSimplePosChunk {
public:
    // Vertical position words: two spaces above the bottom line of the own staff, and seven half-spaces below it.
    static constexpr std::uint32_t kAboveStaff = 0x8800C00;
    static constexpr std::uint32_t kBelowStaff = 0x87FF900;

    CSimpleMeasureChunk(std::uint32_t tag, std::uint32_t id, std::uint32_t word, std::int32_t kind);
    ~CSimpleMeasureChunk() override;

    std::int32_t GetKind() const { return m_kind; }
    // The kind is what re-creation by tag needs besides the id and position.
    int GetCreateParam() const override { return m_kind; }
    std::int32_t GetWidth() const { return m_width; }

    // The measure-chunk fields, the word and the kind (2 bytes); members append their own fields.
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // After a load the width follows the kind and the text again.
    void Refresh() override { UpdateWidth(); }
    // Step "Delete symbol": the word and the visibility are recorded, then the symbol is deleted.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    // One rectangle from half a note-head width left of the symbol's x to `width` note-head widths right of it,
    // GetHeightBelow steps below the word to GetHeightAbove steps above it.
    void BuildLayout(const CLayoutContext& context) override;
    // Nothing without a rectangle; otherwise the symbol in the colour of the flags, the selection and the voice.
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions,
                     const CLayoutRect& rect) const override;
    // A like symbol in `measure` at this position plus the paste offset (not wrapped into the next measure), with
    // this symbol's word; members copy their text and values too.
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

    // Staff steps the rectangle reaches above and below the word.
    virtual int GetHeightAbove() const { return 1; }
    virtual int GetHeightBelow() const { return 1; }
    // Recomputes the width from the kind or the text.
    virtual void UpdateWidth() {}

protected:
    void SetWidth(std::int32_t width) { m_width = width; }
    // Draws the symbol at page x `x` and the chunk's word; the colour is already chosen.
    virtual void DrawSymbol(CScorePainter& painter, std::int32_t x) = 0;
    // Whether the tool is one of the member's own; whether the member answers the properties mode (0x100000) and
    // takes its own tools in insert mode (0x10).
    virtual bool IsOwnTool(std::int32_t toolId) const = 0;
    virtual bool AnswersProperties() const { return false; }
    virtual bool TakesOwnToolOnInsert() const { return false; }
    // The base deletion without a step of its own: the word and visibility, then COpSimpleMeasureChunkDel.
    bool DeleteSymbol(COperationTransaction& transaction);
    // Records the insertion of a like symbol for PasteCopy and copies the word; the new symbol, or null.
    CSimpleMeasureChunk* PasteLike(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                                   const CPasteOptions& options);

private:
    std::int32_t m_kind;
    std::int32_t m_width = 2;
};

// A breath mark ("brth").
class CBreathChunk : public CSimpleMeasureChunk {
public:
    explicit CBreathChunk(std::uint32_t id, std::int32_t kind = 0);
    std::int32_t GetToolId() const override { return 16551; }

protected:
    void DrawSymbol(CScorePainter& painter, std::int32_t x) override;
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == 16551; }
};

// An expression text ("expr"), as wide as its text has characters.
class CExpressionChunk : public CSimpleMeasureChunk {
public:
    explicit CExpressionChunk(std::uint32_t id, std::int32_t kind = 0);

    void SetText(const std::string& text) override;
    std::string GetText() const override { return m_text; }
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    void UpdateWidth() override;
    std::int32_t GetToolId() const override { return 16563; }
    // Step "Delete expression": the text is emptied first, then the symbol is deleted.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

protected:
    void DrawSymbol(CScorePainter& painter, std::int32_t x) override;
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == 16563; }
    bool AnswersProperties() const override { return true; }
    bool TakesOwnToolOnInsert() const override { return true; }

private:
    std::string m_text;
};

// A pedal mark ("pedl"): kind 1 presses the sustain pedal ("Ped."), kind 0 releases it ("*"). A press releases
// and presses again in every voice; a release (and any other kind) releases in every voice.
class CPedalChunk : public CSimpleMeasureChunk, public IControlChange {
public:
    CPedalChunk(std::uint32_t id, std::int32_t kind = 0);
    ~CPedalChunk() override;

    void UpdateWidth() override;
    std::int32_t GetToolId() const override { return GetKind() == 1 ? 16532 : 16533; }

    int GetEventCount() const override { return GetKind() == 1 ? 8 : 4; }
    int GetEventVoice(int index) const override;
    int GetController() const override { return 64; }
    int GetEventValue(int index) const override;
    void SetValueWithUndo(COperationTransaction&, int) override {}
    using CMeasureChunk::GetEventTime;
    std::int32_t GetEventTime(int) const override { return GetTime(); }
    void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) override;

protected:
    void DrawSymbol(CScorePainter& painter, std::int32_t x) override;
    bool IsOwnTool(std::int32_t toolId) const override { return toolId == 16532 || toolId == 16533; }
};

// A rehearsal mark ("fing"), kinds 0..9, whose hidden flag is stored.
class CRehearsalChunk : public CSimpleMeasureChunk {
public:
    CRehearsalChunk(std::uint32_t id, std::int32_t kind = 0);

    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    int GetHeightAbove() const override { return 3; }
    std::int32_t GetToolId() const override { return 16536 + GetKind(); }

protected:
    void DrawSymbol(CScorePainter& painter, std::int32_t x) override;
    bool IsOwnTool(std::int32_t toolId) const override { return toolId >= 16536 && toolId <= 16545; }
};

// The simple symbol of a tag ("brth", "dyns", "expr", "fing", "pedl", "temp") with the id and kind, not yet in a
// measure; null for another tag.
std::unique_ptr<CSimpleMeasureChunk> CreateSimpleMeasureChunk(std::uint32_t tag, std::uint32_t id, std::int32_t kind);

// With undo: a new expression at the position of the measure; the new chunk, or null.
CExpressionChunk* CreateExpressionWithUndo(COperationTransaction& transaction, CMeasure* measure,
                                           std::int32_t position);

// The relocation shared by the tempo and controller symbols when a MIDI view moves their event to `time` (score
// units in the measure) of a MIDI system: the chunk first moves, with undo, to the measure of its staff in the
// column twinned with that system when its own measure belongs to another system, then to the position of the
// time. Nothing happens when the chunk, its measure or a twin on the way is missing.
void MoveChunkToMidiTime(CMeasureChunk& chunk, COperationTransaction& transaction, CMidiSystem* system,
                         std::int32_t time);

// The palette answer of the simple symbols and the metronome mark: a plain hit (hit option 1); in delete-by-group
// mode (0x40) tool 0 or an own tool; select mode (0x100); the properties mode (0x100000) when answered; insert
// mode with hidden symbols shown (0x10 and 0x10000) for tool 0; insert mode with an own tool when taken.
bool AcceptsSimpleSymbolTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions, bool ownTool,
                             bool properties, bool insertOwn);
