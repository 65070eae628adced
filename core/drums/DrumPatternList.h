#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/drums/DrumData.h"

class CEnfReader;
class CEnfWriter;

// The automatic drum track of a score: measure ranges (0-based measure indices of the part that plays the
// drums), each playing a named drum pattern or silent. Owned by the score; copied whole by the undo operation
// that replaces it. After every edit it is in normal form: sorted by first measure, without overlaps or gaps,
// from measure 0 to kToEnd, no two neighbours with the same name. A new list is empty and plays nothing.
class CDrumPatternList {
public:
    // Score files from this version on store ranges; earlier ones a single pattern name.
    static constexpr std::uint16_t kFirstVersionWithRanges = 296;

    // One silence over every measure.
    void Reset();
    // The drum-track block of a score file. Read resets first; a damaged block (data missing, a range that
    // starts below 0 or ends before it starts) answers false and leaves the list reset. Write answers false
    // when the writer has overflowed.
    bool Read(CEnfReader& stream);
    bool Write(CEnfWriter& stream) const;

    // Adds a pattern (loading its events) over a closed range, ending the current final entry before it.
    void AddRange(const std::string& name, std::int32_t first, std::int32_t last);
    // Adds a pattern, or a silence for an empty name, from a measure to the end.
    void AddFrom(const std::string& name, std::int32_t first);

    // The reading cursor of MIDI rendering: Rewind to the entry covering a measure; GetNext gives that entry
    // and the following ones, then false.
    void Rewind(std::int32_t measure);
    bool GetNext(CDrumData*& entry);
    void ResetCursor() { m_cursor = 0; }

    // Selection and editing for the drum-track dialog.
    void Select(int index);
    int GetSelectionIndex() const { return m_selection; }
    CDrumData* GetSelected();
    CDrumData* GetSelectedNext();
    bool IsFirstSelected() const { return m_selection == 0; }
    bool IsLastOrNoneSelected() const { return m_selection < 0 || m_selection == GetCount() - 1; }
    // The range of first measures the selected entry may be moved to.
    std::int32_t GetLowestBegin() const;
    std::int32_t GetHighestBegin() const;
    // Turns the selected entry into a silence (the final silence: extends the entry before it to the end).
    void ClearSelected();
    // Exchange the ranges of the selected entry and its neighbour; false when there is no neighbour.
    bool SwapWithPrev();
    bool SwapWithNext();

    // Loads the events of named entries that have none; whether any entry plays something.
    bool HasUsableEntries();
    int CountNamed() const;

    // The normal form (see the class comment); FillGaps adds silences where no entry covers a measure.
    void Normalize(bool removeSilences);
    void FillGaps();

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CDrumData& GetEntry(int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    CDrumData& GetEntry(int index) { return m_entries.at(static_cast<std::size_t>(index)); }

private:
    void Add(CDrumData entry);
    void SortByFirst();
    bool Swap(int a, int b);
    // Selects the entry that covers the measure, none when no entry does.
    void SelectCovering(std::int32_t measure);

    std::vector<CDrumData> m_entries;
    std::size_t m_cursor = 0;
    int m_selection = -1;
};
