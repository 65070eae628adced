#pragma once

#include <array>
#include <cstdint>
#include <string>

// The header of a new score: what the new-score dialog chose, read by the score document and the score when they
// build it. Fields the dialog always fills start at 0 here.
class CScoreHeader {
public:
    static constexpr std::size_t kTitleLimit = 15;  // the default title keeps at most 15 characters
    static constexpr std::size_t kTableSize = 64;

    // The defaults: title "Untitled" (string 24613), clefs inserted, title and composer shown, tempo 120 beats
    // per minute of a quarter note (beat 4) without dots.
    CScoreHeader();
    CScoreHeader(const CScoreHeader&) = default;
    CScoreHeader& operator=(const CScoreHeader&) = default;

    std::string m_title;
    std::string m_composer;
    std::int32_t m_systemType = 0;  // index in the new-score dialog's system-template list
    std::int32_t m_insertClefs = 1;
    std::int32_t m_lineSpacing = 0;
    std::string m_partName;
    std::int32_t m_showTitle = 1;
    std::int32_t m_showComposer = 1;
    std::int32_t m_stavesPerSystem = 0;
    std::int32_t m_numberOfSystems = 0;
    std::int32_t m_measuresPerSystem = 0;
    std::int32_t m_staffSpacing = 0;
    std::int32_t m_systemSpacing = 0;
    std::int32_t m_further = 0;  // set and read by the new-score dialog and the score
    std::int32_t m_tempoBeat = 4;
    std::int32_t m_tempoDots = 0;
    std::int32_t m_tempoRate = 120;
    std::array<std::int32_t, kTableSize> m_firstTable{};
    std::array<std::int32_t, kTableSize> m_secondTable{};
};

// Sets the 64 entries of the header's first table to 1 and of its second table to 0.
void ResetPairTable(CScoreHeader& header);
