#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "exchange/MusicXmlNumberSlots.h"

class CAll8ChunkData;
class CBarlineChunk;
class CDynaSymbolChunk;
class CDynamicsChunkData;
class CExpressionChunk;
class CGlissChunkData;
class CNoteChunk;
class CPedalChunk;
class CRehearsalChunk;
class CSlurChunkData;
class CTempoMarkChunk;
class CTempoSymbolChunk;
class CTextChunk;
class CTieChunkData;
class CTrillChunkData;
class CTupletChunkData;
class CClefChunk;
class CDurationChunk;
class CKeySignatureChunk;
class CLongChunkData;
class CMeasure;
class CMeasureChunk;
class CPageSystem;
class CPart;
class CRestChunk;
class CScore;
class CScorePage;
class CStaff;
class CStemChunk;
class CSystem;
class CTimeSignatureChunk;
class CVerticalEventChunk;
class CXmlWriter;
class IProgress;

// The layout options of the MusicXML export (application options of the category "Music XML").
struct TMusicXmlOptions {
    static constexpr std::int32_t kPageLayoutOption = 1792;
    static constexpr std::int32_t kSystemLayoutOption = 1793;
    static constexpr std::int32_t kEndOfSystemOption = 1794;
    static constexpr std::int32_t kEndOfPageOption = 1795;

    // "page-layout" in the "print" of the first line of each page.
    bool pageLayout = false;
    // System and staff distances in "print", and "staff-details".
    bool systemLayout = false;
    // "new-system" in "print", and the system margins.
    bool endOfSystem = true;
    // "new-page" in "print".
    bool endOfPage = false;

    // The options as the application's settings store holds them.
    static TMusicXmlOptions FromSettings();
};

// One MusicXML part of the file being written: a group of staves whose barlines are joined (or one staff alone).
struct TMusicXmlPart {
    std::vector<CStaff*> staves;  // not owned: the score part's system manager owns them
    std::string id;               // "P1", "P2", ...
};

// The local date written as the encoding date.
struct TMusicXmlDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The MusicXML 1.1 exporter of one score part (CPart): it writes the partwise document of that score part from the
// first byte to the last through one CXmlWriter and saves it. Inside the file each group of barline-connected
// staves is one MusicXML part, so a piano's two staves form one part of two staves. Lengths on the page are
// written in tenths (54 page units, so that 40 tenths are 6 mm); durations in divisions per quarter note, the
// least common multiple over the score part of what each note and rest needs.
//
// It reads the score (not owned) and its page layout, which must be laid out already (see ExportScoreAsMusicXml);
// it changes nothing. One object is made for one score part and destroyed after writing it.
class CMusicXmlWriter {
public:
    static constexpr const char* kSoftware = "Parlivento 5.3 Tarsel Edition";
    static constexpr const char* kPublicId = "-//Recordare//DTD MusicXML 1.1 Partwise//EN";
    static constexpr const char* kSystemId = "http://www.musicxml.org/dtds/partwise.dtd";
    // Page units per tenth.
    static constexpr std::int32_t kUnitsPerTenth = 54;

    CMusicXmlWriter(const CScore& score, std::string path, const TMusicXmlOptions& options);
    CMusicXmlWriter(const CMusicXmlWriter&) = delete;
    CMusicXmlWriter& operator=(const CMusicXmlWriter&) = delete;
    ~CMusicXmlWriter();

    // Writes and saves the file of score part `index`: to the path unchanged when the score has one score part,
    // else to MakeOutputPath. The progress takes one step per measure column of each MusicXML part. False, with
    // a message naming the file in `error`, when the file could not be written (no partial file is left) or the
    // index names no score part; false with no file and no message when the user cancelled (WasCancelled).
    bool WriteScorePart(IProgress* progress, int index, std::string* error = nullptr);
    bool WasCancelled() const { return m_cancelled; }
    // The whole document of score part `index`, written into `xml` (not saved).
    void WriteDocument(CXmlWriter& xml, int index);

    // The output path of score part `index` of several: "_part" and index + 1 before the file name's extension
    // (at the end of a name without one).
    static std::string MakeOutputPath(const std::string& path, int index);
    // Divisions per quarter note of a score part: 1, then the least common multiple with what every note and rest
    // of the part needs.
    static std::int32_t ComputeDivisions(const CPart& part);
    // The text of an ending's "number" attribute: the 1-based numbers of the set bits, joined by ", ".
    static std::string FormatEndingNumbers(std::int32_t mask);

    // The parts of the score part last grouped, the divisions in use and the encoding date.
    const std::vector<TMusicXmlPart>& GetParts() const { return m_parts; }
    std::int32_t GetDivisions() const { return m_divisions; }
    void SetEncodingDate(const TMusicXmlDate& date) { m_date = date; }
    const TMusicXmlDate& GetEncodingDate() const { return m_date; }

    // Rebuilds the parts from the staves of the score part: a new part at the first staff, at every staff outside
    // a barline-connected group and at the first staff of every group; ossia staves are left out.
    void GroupStavesIntoParts(const CPart& part);

private:
    // ---- document, header and part list (MusicXmlWriter.cpp) ----
    void WriteMovementTitle(CXmlWriter& xml);
    void WriteIdentification(CXmlWriter& xml);
    void WriteDefaults(CXmlWriter& xml, const CPart& part);
    void WriteDefaultPageLayout(CXmlWriter& xml, const CPart& part);
    void AddStaffToPart(CStaff* staff, bool startNewPart);
    void WritePartList(CXmlWriter& xml);
    void WritePart(CXmlWriter& xml, const TMusicXmlPart& part);

    // ---- measures, attributes, barlines and layout (MusicXmlMeasures.cpp) ----
    void WriteMeasure(CXmlWriter& xml, const TMusicXmlPart& part, int index);
    void WriteStaffContent(CXmlWriter& xml, const TMusicXmlPart& part, int staffIndex, int index);
    void WritePrint(CXmlWriter& xml, const CPageSystem& row);
    // The row of music that the column begins, or null when the column stands inside a row (or none was laid
    // out).
    const CPageSystem* LineStartedBy(const CSystem& column);
    void WriteNoNewSystem(CXmlWriter& xml);
    void WritePageLayout(CXmlWriter& xml, const CScorePage& page);
    void WriteFirstAttributes(CXmlWriter& xml, const TMusicXmlPart& part);
    // The transposition of the part's instrument template, when it has one.
    void WriteTranspose(CXmlWriter& xml, const TMusicXmlPart& part);
    void WriteMeasureAttributes(CXmlWriter& xml, const TMusicXmlPart& part, int index);
    void WriteTime(CXmlWriter& xml, const CTimeSignatureChunk* signature);
    void WriteKey(CXmlWriter& xml, const CKeySignatureChunk* signature);
    void WriteClef(CXmlWriter& xml, const CClefChunk* clef, int staffIndex);
    void WriteStaffDetails(CXmlWriter& xml, const CMeasure& measure, int staffIndex);
    void WriteMeasureStyle(CXmlWriter& xml, const CMeasure& measure, int staffIndex, bool start);
    void WriteMeasureRepeatStops(CXmlWriter& xml, const TMusicXmlPart& part, int index);
    void WriteBarline(CXmlWriter& xml, const CBarlineChunk& barline, bool left);
    void WriteBarlineJumps(CXmlWriter& xml, const CBarlineChunk& barline);
    void WriteJumpDirection(CXmlWriter& xml, std::int32_t kind);
    void WriteVerticalEvent(CXmlWriter& xml, const CVerticalEventChunk& event, int staffIndex, int staffCount);
    void WriteBackupForward(CXmlWriter& xml, std::int32_t delta);
    // Whether the measure's only content is one whole rest, written as a "forward" of the full measure.
    static bool IsWholeMeasureRest(const CMeasure& measure);

    // ---- notes and rests (MusicXmlNotes.cpp) ----
    // The notes of `joined` follow the stem's own as notes of its chord.
    void WriteStemNotes(CXmlWriter& xml, const CStemChunk& stem, int staffIndex, int staffCount, bool withLyrics,
                        const std::vector<const CStemChunk*>& joined = {});
    // For each voice slot of the event, the stems of later slots written as notes of its stem's chord: stems the
    // page draws as one stem (same duration, dots, tuplet ratio and direction, none beamed, hidden or grace, no
    // note drawn on another staff). Such a chord, clicked in as notes in the same place, is one chord in the file.
    using TJoinedStems = std::array<std::vector<const CStemChunk*>, 4>;  // by voice slot
    static TJoinedStems JoinedStems(const CVerticalEventChunk& event, int staffIndex, int staffCount);
    static bool CanJoinChord(const CStemChunk* stem, const CVerticalEventChunk& event, int staffIndex,
                             int staffCount);
    static bool DrawAsOneStem(const CStemChunk& a, const CStemChunk& b);
    void WritePitch(CXmlWriter& xml, const CNoteChunk& note);
    void WriteRest(CXmlWriter& xml, const CRestChunk& rest, int staffIndex, bool withLyrics);
    // The only event of a measure that holds one whole rest, written as a rest of the measure's length.
    // One of the measures a multi-measure rest stands for after its first, on one staff: a rest of the measure's
    // length.
    void WriteCountedMeasureRest(CXmlWriter& xml, const CSystem& column, int staffIndex, int staffCount);
    void WriteWholeMeasureRest(CXmlWriter& xml, const CMeasure& measure, const CVerticalEventChunk& event,
                               int staffIndex, int staffCount);
    void WriteNoteBody(CXmlWriter& xml, const CDurationChunk& chunk, bool tieStop, bool tieStart,
                       std::uint8_t accidental, int staffIndex, bool withoutDuration);
    void WriteNoteType(CXmlWriter& xml, const char* name, std::int32_t code);
    void WriteAccidental(CXmlWriter& xml, std::uint8_t code);
    void WriteBeams(CXmlWriter& xml, const CStemChunk& stem);
    void WriteLyrics(CXmlWriter& xml, const CVerticalEventChunk& event);
    // The accidental's name for "accidental" and "accidental-mark"; empty for codes that name none.
    static const char* AccidentalText(std::uint8_t code);

    // ---- notations (MusicXmlNotations.cpp) ----
    // `note` is null for a rest; `firstOfStem` marks the first note of a stem, which carries its slurs, tuplets
    // and trill lines.
    void WriteNotations(CXmlWriter& xml, const CNoteChunk* note, const CDurationChunk& chunk, bool firstOfStem);
    void WriteTied(CXmlWriter& xml, const CTieChunkData& tie, bool start);
    // The start (at the first member) and the stop (at the last) of a numbered span: slurs and tuplets.
    void WriteSpanStartStop(CXmlWriter& xml, CMusicXmlNumberSlots& numbers, std::uint32_t key, const char* element,
                            bool first, bool last);
    void WriteSlur(CXmlWriter& xml, const CSlurChunkData& slur, const CStemChunk& stem);
    void WriteTuplet(CXmlWriter& xml, const CTupletChunkData& tuplet, const CDurationChunk& chunk);
    void WriteGlissando(CXmlWriter& xml, const CGlissChunkData& glissando, bool start);
    void WriteOrnaments(CXmlWriter& xml, const CStemChunk& stem, bool withTrills);
    void WriteTrill(CXmlWriter& xml, const CStemChunk& stem, const CTrillChunkData& trill);
    // `placement`: -1 above, 1 below, 0 none.
    void WriteAccidentalMark(CXmlWriter& xml, std::uint8_t code, int placement);
    void WriteArticulations(CXmlWriter& xml, const CStemChunk& stem);

    // ---- directions and clef changes (MusicXmlDirections.cpp) ----
    // Hands a notation object of a measure (other than a vertical event) to its writer by its type tag.
    void WriteMeasureObject(CXmlWriter& xml, const CMeasureChunk& chunk, int staffIndex, int staffCount,
                            bool firstColumn);
    // Opens "direction" (placement 1 below, -1 above, 0 none) and its "direction-type"; CloseDirection ends both
    // with the "staff" between them.
    void OpenDirection(CXmlWriter& xml, int placement);
    void CloseDirection(CXmlWriter& xml, int staffIndex);
    void WriteStaff(CXmlWriter& xml, int staffIndex);
    void WriteRehearsal(CXmlWriter& xml, const CRehearsalChunk& mark, int staffIndex);
    void WriteDynamics(CXmlWriter& xml, const CDynaSymbolChunk& symbol, int staffIndex);
    void WritePedal(CXmlWriter& xml, const CPedalChunk& pedal, int staffIndex);
    void WriteTempoWords(CXmlWriter& xml, const CTempoSymbolChunk& word, int staffIndex);
    void WriteExpression(CXmlWriter& xml, const CExpressionChunk& expression, int staffIndex);
    void WriteMetronome(CXmlWriter& xml, const CTempoMarkChunk& mark, int staffIndex);
    void WriteTextDirection(CXmlWriter& xml, const CTextChunk& text, int staffIndex);
    // A direction of a numbered spanning object (wedge, octave shift): a start acquires a number from `numbers`,
    // the type "stop" releases it; nothing is written without a number.
    void WriteNumberedDirection(CXmlWriter& xml, CMusicXmlNumberSlots& numbers, const CLongChunkData& data,
                                const char* element, const char* type, int staffIndex);
    void WriteWedgeStart(CXmlWriter& xml, const CDynamicsChunkData& hairpin, int staffIndex);
    void WriteWedgeStop(CXmlWriter& xml, const CDynamicsChunkData& hairpin, int staffIndex);
    void WriteOctaveShiftStart(CXmlWriter& xml, const CAll8ChunkData& octava, int staffIndex);
    void WriteOctaveShiftStop(CXmlWriter& xml, const CAll8ChunkData& octava, int staffIndex);
    void WriteClefChange(CXmlWriter& xml, const CClefChunk& clef, int staffIndex, int staffCount);

    const CScore& m_score;  // not owned
    std::string m_path;
    TMusicXmlOptions m_options;
    std::int32_t m_divisions = 1;
    // The progress of the file being written (none outside WriteScorePart), and whether its user cancelled.
    IProgress* m_progress = nullptr;
    bool m_cancelled = false;
    std::vector<TMusicXmlPart> m_parts;
    // Per lyric line: its last written syllable continues into the next one.
    std::map<std::int32_t, bool> m_lyricContinuation;
    CMusicXmlNumberSlots m_tupletNumbers;
    CMusicXmlNumberSlots m_slurNumbers;
    CMusicXmlNumberSlots m_tieNumbers;
    CMusicXmlNumberSlots m_glissandoNumbers;
    CMusicXmlNumberSlots m_wavyLineNumbers;
    CMusicXmlNumberSlots m_octaveShiftNumbers;
    CMusicXmlNumberSlots m_wedgeNumbers;
    TMusicXmlDate m_date;
    // Per part, the first row of music that holds each of its columns: indexed once when the part's first measure
    // is written, where a search of the part's rows for every measure grew with the square of the score.
    std::unordered_map<const CPart*, std::unordered_map<const CSystem*, const CPageSystem*>> m_rowOfColumn;
    // While one staff of a measure is written: where the next note would start, and where each voice slot's last
    // written chunk ends, in divisions from the start of the measure.
    std::int32_t m_cursor = 0;
    std::array<std::int32_t, 4> m_voiceEnds{};
};

// Exports `score` as MusicXML: one file per score part (see CMusicXmlWriter::WriteScorePart). Runs on the thread
// that owns the score: the pages are laid out first, so that the geometry the "print" elements read is current,
// and nothing is laid out while the files are written. Every score part is attempted; false, with the messages of
// the files that failed (each naming its file) in `error`, when any could not be written.
bool ExportScoreAsMusicXml(CScore& score, const std::string& path, const TMusicXmlOptions& options,
                           std::string* error = nullptr, IProgress* progress = nullptr);
// The two halves of ExportScoreAsMusicXml, for a caller that writes on another thread: the preparation (layout
// and accidentals) on the thread that owns the score, then the writing, which changes nothing in the score. A
// cancel through the progress removes every file of this export and answers false with no message.
void PrepareScoreForMusicXml(CScore& score);
bool WriteScoreAsMusicXml(const CScore& score, const std::string& path, const TMusicXmlOptions& options,
                          std::string* error = nullptr, IProgress* progress = nullptr);
