#pragma once

#include <cstdint>
#include <string>

#include "notation/SimpleMeasureChunk.h"
#include "notation/TempoChange.h"

class CMidiTempo;

// A tempo word ("temp"): "Lento" ... "Prestissimo" and "a tempo" (kinds 1..9), or a text of its own in the tempo
// font, with the tempo it sets in quarter notes per minute (0: the score's default tempo). Its hidden flag is
// stored. Its MIDI twin is a tempo event.
class CTempoSymbolChunk : public CSimpleMeasureChunk, public ITempoChange {
public:
    // The kind is held to 1..9; the tempo is the application setting of the word.
    CTempoSymbolChunk(std::uint32_t id, std::int32_t kind = 1);

    std::int32_t GetTempoValue() const { return m_tempo; }
    // Stores the tempo and updates the MIDI tempo twin.
    void SetTempoValue(std::int32_t tempo);
    // One COpChangeTempo.
    void SetTempoWithUndo(COperationTransaction& transaction, std::int32_t tempo);
    bool HasText() const { return !m_text.empty(); }
    // The MIDI twin as a tempo event, or null.
    CMidiTempo* GetMidiTempo() const;

    void SetText(const std::string& text) override;
    std::string GetText() const override { return m_text; }
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // The number of characters of the text, else the width of the word.
    void UpdateWidth() override;
    std::int32_t GetToolId() const override;
    // Step "Delete symbol": word, tempo, text and visibility are recorded, then the symbol is deleted.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

    // The tempo, or the score's default tempo in quarter notes when it is 0.
    std::int32_t GetQuarterTempo() const override;
    void SetQuarterTempoWithUndo(COperationTransaction& transaction, std::int32_t quarterTempo) override;
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) override;

protected:
    void DrawSymbol(CScorePainter& painter, std::int32_t x) override;
    bool IsOwnTool(std::int32_t toolId) const override;
    bool AnswersProperties() const override { return true; }

private:
    void UpdateMidiTempo();

    std::int32_t m_tempo = 0;
    std::string m_text;
};
