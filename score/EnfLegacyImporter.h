#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "score/EnfLegacyFile.h"

class CArpeggioChunk;
class CBarlineChunk;
class CBeamChunkData;
class CChunk;
class CLongChunkData;
class CLongChunkEnd;
class CLongPedalChunkData;
class CMeasure;
class CMeasureChunk;
class CPart;
class CScore;
class CScoreObject;
class CStaff;
class CStemChunk;
class CSystem;
class CTieChunkData;
class CVerticalEventChunk;
class IProgress;

// Turns the parts, staves, pages, lines and graphic records of an old ENF file (read whole by CEnfLegacyReader)
// into objects of the current score model: parts, staves, columns, barlines, measures and notation objects.
// Like the reader of current files it does not link them itself: every new object takes a fresh id from the
// document's counter, records the ids it refers to in its pending-link rows (in the rows its own record reader
// would fill) and is appended to the list of created objects; the score's loader then links, renumbers and
// adopts them. One importer serves one load and owns nothing but its maps; the created objects belong to the
// list until the parts take them.
class CEnfLegacyImporter {
public:
    using TCreatedList = std::vector<std::unique_ptr<CScoreObject>>;  // as CLoadedList

    // `folder` is the folder of the old file itself, where page images are looked for when their stored path
    // no longer leads to them.
    CEnfLegacyImporter(std::atomic<std::uint32_t>& idCounter, TCreatedList& created, std::vector<std::uint32_t>& partIds,
                       std::string folder);
    ~CEnfLegacyImporter();

    // Converts every part of the file; records that cannot be placed are dropped.
    void Import(const CEnfLegacyFile& file);

    // The whole load of an old file into `score`: conversion, then the loader's linking and adoption; title,
    // composer, text styles, instrument templates and drum patterns of the file replace the score's. False, with
    // the reason, when the converted objects do not make whole parts; the score then holds what it held before.
    static bool LoadInto(CScore& score, const CEnfLegacyFile& file, const std::string& folder, std::string* error,
                         IProgress* progress = nullptr);

    // The text of a tuplet for `count` notes in the time of `inTimeOf`: the usual ratios show the count alone.
    static std::string TupletText(std::int32_t count, std::int32_t inTimeOf);
    // The barline kind of an old barline record's kind.
    static std::int32_t OldBarlineType(std::int32_t oldKind);

private:
    // Where an x of the line falls: the column, the measure of the staff in it and the position inside it.
    struct Place {
        int column = -1;
        CMeasure* measure = nullptr;
        std::int32_t position = 0;
        std::int32_t columnStart = 0;  // the line x where the column begins
    };
    // The columns of the current line and, per staff of the part, its measure in each of them.
    struct Line {
        std::vector<CSystem*> systems;
        std::vector<CBarlineChunk*> begins;
        std::vector<CBarlineChunk*> ends;
        std::vector<std::vector<CMeasure*>> measures;  // [staff][column]
    };

    std::uint32_t NewId();
    // A new object with a new id, appended to the created objects.
    template <class T, class... Args> T* Make(Args&&... args)
    {
        auto object = std::make_unique<T>(NewId(), std::forward<Args>(args)...);
        T* raw = object.get();
        m_created.push_back(std::move(object));
        return raw;
    }

    void ConvertPart(const CEnfLegacyPart& part);
    void ConvertLine(const CEnfLegacyLine& line, std::int32_t resolution);
    // A new staff at the end of the current part.
    CStaff* AddStaff();
    void CompleteEmptyPart();
    void BuildSystems(const CEnfLegacyRecordList& list);
    CBarlineChunk* NewBarline(const CEnfLegacyRecord* record);
    void ConvertStaffRecords(int staff, const CEnfLegacyRecordList& list, std::int32_t space);
    void FinishPart();

    // The conversion of single records; each drops what it cannot place.
    void ConvertEvent(int staff, const CEnfLegacyRecord& record);
    void ConvertStem(const CEnfLegacyRecord& record);
    void ConvertRest(const CEnfLegacyRecord& record);
    void ConvertNote(const CEnfLegacyRecord& record);
    // The voice slot of the current event for a record's voice: that voice's slot when free, else the first free
    // one; -1 when the event is full.
    int FreeVoiceSlot(std::int32_t voice) const;
    // A stem or rest takes `slot` of the current event.
    void JoinEvent(CChunk* chunk, int slot);
    void ConvertClef(int staff, const CEnfLegacyRecord& record);
    void ConvertKeySignature(int staff, const CEnfLegacyRecord& record);
    void ConvertTimeSignature(int staff, const CEnfLegacyRecord& record);
    void ConvertJump(int staff, const CEnfLegacyRecord& record);
    void ConvertTuplet(int staff, const CEnfLegacyRecord& record);
    void ConvertTupletEnd(const CEnfLegacyRecord& record);
    // A line between two markers at x1 and x2 (hairpins, crescendo and accelerando lines, octave lines, trills).
    void ConvertSpanning(int staff, const CEnfLegacyRecord& record, std::uint32_t tag, std::int32_t kind,
                         std::int32_t word, bool withVoice);
    void ConvertBeam(int staff, const CEnfLegacyRecord& record);
    void ConvertTie(int staff, const CEnfLegacyRecord& record);
    void ConvertSlur(int staff, const CEnfLegacyRecord& record);
    void ConvertPedal(int staff, const CEnfLegacyRecord& record);
    void ConvertArpeggio(const CEnfLegacyRecord& record);
    void ConvertGuitarChord(int staff, const CEnfLegacyRecord& record);
    void ConvertSymbol(int staff, const CEnfLegacyRecord& record);

    // Places at x of the line on staff `staff` (see the measure's left indent); no measure when the line has
    // no column.
    Place Locate(int staff, std::int32_t x) const;
    // Lists a measure chunk in `measure` at `position`.
    void PlaceChunk(CMeasureChunk* chunk, CMeasure* measure, std::int32_t position);
    // Appends a spanning object to the created objects and registers it with the staff.
    CLongChunkData* RegisterSpanning(int staff, std::unique_ptr<CLongChunkData> data);
    // A spanning object registered with the staff, with its two markers placed; null, making nothing, when
    // either end falls outside the line's columns.
    CLongChunkData* MakeSpanning(int staff, std::uint32_t tag, std::int32_t kind, const Place& begin, const Place& end,
                                 CLongChunkEnd** endMarker = nullptr);
    void RaiseIndent(CMeasure* measure, std::int32_t indent);

    // Vertical words of a length y below the staff's top line, in the staff's space.
    std::int32_t FineWord(std::int32_t y) const;
    std::int32_t PlainWord(std::int32_t y) const;
    std::int32_t StepWord(std::int32_t y) const;

    std::atomic<std::uint32_t>& m_counter;
    TCreatedList& m_created;
    std::vector<std::uint32_t>& m_partIds;
    std::string m_folder;

    // The current part, its staves by index, the current line.
    CPart* m_part = nullptr;  // not owned: in the created list
    std::vector<CStaff*> m_staves;
    Line m_line;
    std::int32_t m_space = 1;  // the staff space of the record list being converted
    // Conversion state, cleared per part; the barline carries over from line to line.
    CBarlineChunk* m_barline = nullptr;
    CVerticalEventChunk* m_event = nullptr;
    CMeasure* m_eventMeasure = nullptr;
    int m_eventColumn = 0;
    int m_stemSlot = 0;
    CStemChunk* m_stem = nullptr;
    const CEnfLegacyRecord* m_stemRecord = nullptr;
    CScoreObject* m_note = nullptr;
    std::int32_t m_runningX = 0;
    int m_columnCount = 0;  // the columns of the current part so far
    // The room the signs at the start of each measure take (page units); used only for placing.
    std::map<const CMeasure*, std::int32_t> m_indent;
    // The voice slots and arpeggio of each event, written into its link row when the part is done.
    std::map<CVerticalEventChunk*, std::array<std::uint32_t, 5>> m_eventChildren;
    // Measures that start a key signature and columns that start a time signature.
    std::set<const CMeasure*> m_keyed;
    std::set<const CSystem*> m_timed;
    // Tuplet end markers by link number, and where each one stands until the part is done.
    std::map<std::int32_t, CLongChunkEnd*> m_tupletEnds;
    struct MarkerPlace {
        CMeasure* measure = nullptr;
        std::int32_t position = 0;
    };
    std::map<CLongChunkEnd*, MarkerPlace> m_markerPlaces;
    // Beams by link number with the ids of their stems in order; ties with their begin and end note ids. Their
    // link rows are written when the part is done.
    std::map<std::int32_t, std::pair<CBeamChunkData*, std::vector<std::uint32_t>>> m_beams;
    std::map<std::int32_t, std::pair<CTieChunkData*, std::array<std::uint32_t, 2>>> m_ties;
    // Pedal lines by link number with the record's value (their step count) and start x.
    struct Pedal {
        CLongPedalChunkData* pedal = nullptr;
        std::int32_t value = 0;
        std::int32_t x1 = 0;
    };
    std::map<std::int32_t, Pedal> m_pedals;
    // Arpeggios by link number (the last one entered) and the ids of their neighbours above and below.
    std::map<std::int32_t, CArpeggioChunk*> m_arpeggios;
    std::map<CArpeggioChunk*, std::array<std::uint32_t, 2>> m_arpeggioNeighbours;
};
