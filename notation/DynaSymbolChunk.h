#pragma once

#include <cstdint>
#include <string>

#include "notation/SimpleMeasureChunk.h"

// A dynamics mark ("dyns"): the letters of its kind (0..15; kinds 0..2 have none) or a text of its own in the
// dynamics font, and the MIDI velocity it sets. It sends one channel-volume controller per voice, whose events it
// keeps through IControlChange.
class CDynaSymbolChunk : public CSimpleMeasureChunk, public IControlChange {
public:
    static constexpr int kKinds = 16;

    // The kind is held to 0..15; the velocity is the application setting of the kind.
    CDynaSymbolChunk(std::uint32_t id, std::int32_t kind = 0);
    ~CDynaSymbolChunk() override;

    std::int32_t GetVelocity() const { return m_velocity; }
    // Stores the velocity and gives the symbol's controller events their new value.
    void SetVelocity(std::int32_t velocity);
    // Step "Dynamic symbol properties" with one COpDynamicsSymbolVolume.
    void SetVolumeWithUndo(COperationTransaction& transaction, std::int32_t velocity);

    // The text replaces the letters, for drawing and for the width.
    void SetText(const std::string& text) override;
    std::string GetText() const override { return m_text; }
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // The number of characters of the text, else the width of the kind.
    void UpdateWidth() override;
    std::int32_t GetToolId() const override;
    // Step "Delete symbol": word, visibility, velocity and text are recorded, then the symbol is deleted.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    std::uint32_t PasteCopy(CMeasure* measure, COperationTransaction& transaction, CPasteMap& map,
                            const CPasteOptions& options) override;

    int GetEventCount() const override { return 4; }
    int GetEventVoice(int index) const override { return index % 4; }
    int GetController() const override { return 7; }
    // The velocity in the high seven bits of a 14-bit controller value.
    int GetEventValue(int) const override { return m_velocity * 128; }
    void SetValueWithUndo(COperationTransaction& transaction, int value) override;
    using CMeasureChunk::GetEventTime;
    std::int32_t GetEventTime(int) const override { return GetTime(); }
    void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) override;

protected:
    void DrawSymbol(CScorePainter& painter, std::int32_t x) override;
    bool IsOwnTool(std::int32_t toolId) const override;
    bool AnswersProperties() const override { return true; }
    bool TakesOwnToolOnInsert() const override { return true; }

private:
    std::int32_t m_velocity = 0;
    std::string m_text;
};
