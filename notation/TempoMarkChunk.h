#pragma once

#include <cstdint>

#include "notation/TempoChange.h"
#include "score/Chunk.h"

class CMidiTempo;

// The length of a beat note on a scale where a quarter note is 16384: the beat value is coded like durations
// (1 breve, 2 whole, 3 half, 4 quarter, 5 eighth ... 9); each dot adds half the previous
// addition. A value below 1 counts as a quarter, one above 9 as 9, and dots are held to 0..3, so the length is never
// 0 and every shift is defined.
std::int32_t TempoBeatLength(int beatValue, int dots);

// A metronome mark ("temk"): a beat note with dots and a number of beats per minute, shown when visible. It is
// a sibling of the simple symbols (it derives from the simple-position chunk directly). Its MIDI twin is a tempo
// event.
class CTempoMarkChunk : public CMeasureSimplePosChunk, public ITempoChange {
public:
    static constexpr std::uint32_t kDefaultWord = 0x8800C00;
    static constexpr int kMaxBeatValue = 9;
    static constexpr int kMaxDots = 3;

    // A quarter at 120, visible.
    explicit CTempoMarkChunk(std::uint32_t id);

    void GetTempo(int& beatValue, int& dots, int& beatsPerMinute) const;
    bool IsVisible() const { return m_visible; }
    // Stores the four values and updates the MIDI tempo twin.
    void SetTempo(int beatValue, int dots, int beatsPerMinute, bool visible);
    // Step "Tempo mark properties" with one COpTempoMarkData that keeps the visible flag.
    void SetTempoWithUndo(COperationTransaction& transaction, int beatValue, int dots, int beatsPerMinute);
    // The beat as a fraction of a whole note: a quarter 1/4, dotted 3/8, double-dotted 7/16.
    void GetBeatFraction(std::int32_t& numerator, std::int32_t& denominator) const;
    CMidiTempo* GetMidiTempo() const;

    // The beat value is held to 1..9 (0 reads as a quarter) and the dots to 0..3; the visible flag is in files
    // from version 522 on, older files keep the mark visible.
    void Read(CEnfReader& reader) override;
    void WriteBody(CEnfWriter& writer, int mode) const override;
    // One rectangle, only when visible: half a note-head width left of x to eight right of it, six steps high.
    void BuildLayout(const CLayoutContext& context) override;
    void Draw(CScorePainter& painter, CLayoutRect& rect, std::uint32_t flags, std::int32_t extra) override;
    // Step "Remove tempo mark": tempo and visibility are recorded, then the mark is deleted.
    bool DeleteWithUndo(COperationTransaction& transaction) override;
    bool AcceptsTool(std::uint32_t modeFlags, std::int32_t toolId, std::int32_t hitOptions,
                     const CLayoutRect& rect) const override;
    std::int32_t GetToolId() const override { return 16528; }

    // Beats per minute × beat length / 16384.
    std::int32_t GetQuarterTempo() const override;
    // The microseconds per quarter the mark was made from (SetExactMicroseconds), while its quarter tempo is
    // still the one they round to; an edit of the tempo leaves them aside, its undo brings them back.
    std::int32_t GetExactMicroseconds() const override;
    // Keeps a tempo event's exact value beside the beats per minute (which the file and the painter use) and
    // gives it to the MIDI tempo twin.
    void SetExactMicroseconds(std::int32_t microseconds);
    // Keeps beat value and dots and sets the beats per minute that give the quarter tempo.
    void SetQuarterTempoWithUndo(COperationTransaction& transaction, std::int32_t quarterTempo) override;
    std::int32_t GetTime() const override { return CMeasureChunk::GetTime(); }
    void MoveEvent(COperationTransaction& transaction, CMidiSystem* system, std::int32_t time) override;

private:
    // The MIDI tempo twin takes the exact tempo when there is one, else the quarter tempo.
    void UpdateMidiTempo() const;

    int m_beatValue = 4;
    int m_dots = 0;
    int m_beatsPerMinute = 120;
    bool m_visible = true;
    std::int32_t m_microseconds = 0;  // 0: none kept
};

// With undo: a new metronome mark at the position of the measure (COpMeasureChunkIns); the mark, or null.
CTempoMarkChunk* CreateTempoMarkWithUndo(COperationTransaction& transaction, CMeasure* measure, std::int32_t position,
                                         std::uint32_t id);

// The word of a tempo mark over the measure: its usual place above the staff, or higher, three steps clear of the
// measure's chords (their heads, stems and the beams the stems reach) and of the lines through it (hairpins and
// other lines at their base pitch), as a tempo mark stands above the music.
std::uint32_t TempoMarkWordAboveMusic(const CMeasure& measure);
