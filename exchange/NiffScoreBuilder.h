#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "exchange/NiffRead.h"

class CBarlineChunk;
class CMeasure;
class COperationTransaction;
class CPart;
class CRestChunk;
class CScore;
class CStaff;
class CStemChunk;
class CNoteChunk;
class CSystem;
class CSystemManager;
class CTupletChunkData;
class CVerticalEventChunk;

// Creates every score object of a NIFF import in one new part: the lines of measure columns (one line per NIFF
// system), the staves, barlines, signatures, events and spanning objects, all placed by horizontal positions in
// page units measured from the left edge of the line. It remembers, per line, which score staff each NIFF staff
// became and the staff's scaled rectangle, so that the content pass pairs the two in the order the geometry pass
// placed them. The importer owns it; it owns nothing of the score (the part owns what it makes).
class CNiffScoreBuilder {
public:
    // One staff of a line: the score staff index, its NIFF staff record and its rectangle in page units.
    struct TLineStaff {
        int scoreStaff = 0;
        int niffStaff = 0;
        TNiffRect rect;
    };

    CNiffScoreBuilder(CScore& score, COperationTransaction& transaction, CPart& part);
    CNiffScoreBuilder(const CNiffScoreBuilder&) = delete;
    CNiffScoreBuilder& operator=(const CNiffScoreBuilder&) = delete;

    CPart& GetPart() const { return m_part; }
    COperationTransaction& GetTransaction() const { return m_transaction; }
    std::uint32_t NewId();

    // ---- lines and staves ----
    // A new line: the part's first column for the first line, else a new column appended to the part, whose
    // measures start hidden. The new line becomes the current one.
    void NewLine();
    // Back before the first line (NextLine moves to it); false past the last line.
    void ResetLines() { m_line = -1; }
    bool NextLine();
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    int GetCurrentLine() const { return m_line; }
    // Makes sure the part has staff `index` (creating the missing ones one by one), shows its measure in the
    // current line's first column, gives it the staff space of the rectangle, widens the column to the
    // rectangle's width and records the staff for the line. Answers the measure; null for an index the part may
    // not have (`maxStaves` or more).
    CMeasure* AddStaff(int index, int niffStaff, const TNiffRect& rect, int maxStaves);
    // The staves of the current line in the order they were added.
    const std::vector<TLineStaff>& GetLineStaves() const;
    // Makes entry `n` of the current line's staves the current staff.
    void SelectStaff(int n);
    CStaff* GetCurrentStaff() const;
    // The staff mapping: a NIFF length of the current staff whose rectangle is `niff` in page units.
    // Running sums of the file's lengths come as 64-bit values; the answer is held to the 32-bit range.
    std::int32_t MapX(std::int64_t x, const TNiffRect& niff) const;
    // A sum of page lengths held to the 32-bit range.
    static std::int32_t Hold32(std::int64_t x);

    // ---- columns ----
    // The column of the current line that covers `x` (page units from the line's left edge) and x relative to
    // its start; a negative x gives the first column unchanged; null at or past the end of the line.
    CSystem* FindColumn(std::int32_t x, std::int32_t& relative) const;
    // The current staff's measure at x and the position (0..32768, clamped) in it; null outside the line.
    CMeasure* FindMeasure(std::int32_t x, std::int32_t& position) const;
    // Position in a measure of a distance from its column's start: x × 32768 / width, truncated toward zero.
    static std::int32_t XToPosition(const CMeasure& measure, std::int32_t x);
    // The barline at x: a column boundary within a note-head width, else the column covering x is split there.
    // Null past the end of the line.
    CBarlineChunk* GetBarline(std::int32_t x);

    // ---- signatures ----
    bool CreateClef(std::int32_t x, std::uint8_t type, bool hidden);
    bool CreateKeySignature(std::int32_t x, std::uint8_t count, std::uint8_t mode, bool hidden);
    bool CreateTimeSignature(std::int32_t x, std::int32_t top, std::int32_t bottom, bool hidden);

    // ---- events ----
    CVerticalEventChunk* CreateVerticalEvent(std::int32_t x, bool grace);
    // Null (and nothing left behind) when the event has no free slot.
    CRestChunk* CreateRest(CVerticalEventChunk* event, int voice, std::int32_t code, std::int32_t dots,
                           std::int32_t x);
    CStemChunk* CreateStem(CVerticalEventChunk* event, int voice, std::int32_t code, std::int32_t dots, bool up,
                           bool beamContinues, std::int32_t x);
    CNoteChunk* CreateNote(CStemChunk* stem, std::int32_t word);
    // Tuplets by the file's id: a new one around the stem, or the registered one extended to it.
    void CreateTuplet(CStemChunk* stem, int id, int n, int m);
    void ExtendTuplet(CStemChunk* stem, int id);

    // Finishes the score: key signatures and clef chains of every staff, time signatures of the columns,
    // measure numbers, the timing of every measure, pagination. Called once, after the last object.
    void Finish();

private:
    struct TLine {
        int firstColumn = 0;
        int columnCount = 1;
        std::vector<TLineStaff> staves;
    };
    CSystem* LineColumn(int n) const;
    // Splits column n of the line at `relative` (page units from its start); answers the new column.
    CSystem* SplitColumn(int n, std::int32_t relative);

    CScore& m_score;
    COperationTransaction& m_transaction;
    CPart& m_part;
    CSystemManager& m_grid;
    std::vector<TLine> m_lines;
    int m_line = -1;
    int m_staffEntry = -1;
    std::map<int, CTupletChunkData*> m_tuplets;  // not owned: the staves own them
    bool m_finished = false;
};
