#pragma once

#include <cstdint>
#include <memory>

#include "undo/ScoreAtomOperation.h"

class CArpeggioChunk;
class CVerticalEventChunk;

// The operations on arpeggios, addressed through their vertical event: the path down to the event's measure,
// the event in the chunk entry and the arpeggio in the child entry.

// Makes an arpeggio with the recorded id and direction on the event.
class COpArpeggioIns : public CScoreAtomOperation {
public:
    COpArpeggioIns(CVerticalEventChunk* event, std::uint32_t id, std::uint8_t direction);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpArpeggioDel;
    COpArpeggioIns() = default;
    std::uint8_t m_direction = 0;
};

// Takes the arpeggio off its event and deletes it.
class COpArpeggioDel : public CScoreAtomOperation {
public:
    explicit COpArpeggioDel(CArpeggioChunk* arpeggio);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    friend class COpArpeggioIns;
    COpArpeggioDel() = default;
    std::uint8_t m_direction = 0;
};

// Sets the range (top and bottom staff positions).
class COpArpeggioChangePitches : public CScoreAtomOperation {
public:
    COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t top, std::int32_t bottom);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpArpeggioChangePitches() = default;
    std::int32_t m_newTop = 0;
    std::int32_t m_oldTop = 0;
    std::int32_t m_newBottom = 0;
    std::int32_t m_oldBottom = 0;
};

// Sets the spread of the arpeggio's chain.
class COpArpeggioProperty : public CScoreAtomOperation {
public:
    COpArpeggioProperty(CArpeggioChunk* arpeggio, std::uint8_t spread);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpArpeggioProperty() = default;
    std::uint8_t m_new = 0;
    std::uint8_t m_old = 0;
};

// Links arpeggio B under arpeggio A, or unlinks them; only arpeggios of one part and one system are linked.
class COpArpeggioConnect : public CScoreAtomOperation {
public:
    COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect);
    bool Execute() override;
    std::unique_ptr<COperation> CreateInverse() const override;

private:
    COpArpeggioConnect() = default;
    CScorePath m_other;
    bool m_connect = true;
};
