#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/NiffRead.h"
#include "exchange/NiffScoreBuilder.h"

class CDurationChunk;
class CHairpinChunkData;
class CNoteChunk;
class COperationTransaction;
class CPart;
class CScore;
class CStemChunk;
class CVerticalEventChunk;
class CMeasure;
class CPageLayout;

// Message of a file whose pages, systems, staves or staff lines the import cannot take.
namespace niff {
inline constexpr unsigned kMsgBadCounts = 57368;
} // namespace niff

// Turns a NIFF file into one new part of a score. The file is read through CNiffRead; the score is built from the
// file's graphics by a CNiffScoreBuilder: pages become page formats, NIFF systems lines of measure columns, NIFF
// staves the part's staves, barlines cut the lines into columns, and every notation chunk becomes a notation
// object placed by its horizontal position. Musical times written in the file are not read: durations come from
// note-head shapes, flags and beams.
//
// Use: construct for the score, Import, then Finish (which completes the part: key signatures, clef chains, time
// signatures, numbers, timing and pages). The importer owns the reader and the builder; the score owns the part.
class CNiffImport {
public:
    explicit CNiffImport(CScore& score);
    CNiffImport(const CNiffImport&) = delete;
    CNiffImport& operator=(const CNiffImport&) = delete;
    ~CNiffImport();

    // Reads `path` and builds the part through `transaction`: nonzero on success. A refusal has been shown to the
    // user (and is kept in GetLastMessage); nothing is created when the file is refused before the part is made.
    int Import(COperationTransaction& transaction, const std::string& path);
    // Completes the imported part; once, after Import (nothing without a part).
    void Finish();

    const std::string& GetLastMessage() const { return m_message; }
    CPart* GetPart() const { return m_part; }
    const CNiffRead& GetReader() const { return m_reader; }

    // The page scale: page units (9144 per inch) per NIFF unit; 0 for units the import does not know.
    static std::int32_t PageScale(int standardUnits, int absoluteUnits);

    // The tempo word (1..9) and the tempo change kind (9, 3 or 4) a tempo text names, ignoring case and white
    // space at both ends; 0 for none.
    static int TempoWordKind(const std::string& text);
    static int TempoChangeKind(const std::string& text);

    // Limits of the file's counts.
    static constexpr int kMaxSystems = 100;
    static constexpr int kMaxStaves = 100;

private:
    // One chunk and what the walks read of it.
    struct TChunk;
    // The state of one event pass over a staff.
    struct TEventPass;

    bool CheckCounts();
    void ImportPartsAndInfo();
    void ImportFonts();
    bool Walk();
    void SetupPage(int page);
    void SetupSystem(int system, const CPageLayout& layout);
    void SetupStaff(int staff, int indexInSystem);
    bool ImportSystem(int system);
    bool ImportBarlines(const TNiffStaffRec& staff, int system);
    // Moves every barline but the last between the latest event before it and the earliest measure start after
    // it over the system's staves (files whose measures start at their first note).
    void RefineBarlines(int system, std::vector<std::int64_t>& positions);
    void ImportStaff(const TNiffStaffRec& staff);
    void ImportMeasureSymbols(const TNiffStaffRec& staff);
    bool ImportEvents(const TNiffStaffRec& staff, int pass);
    void ImportOtherSymbols(const TNiffStaffRec& staff);
    void ImportTempo(const CNiffChunk& chunk, CMeasure* measure, std::int32_t position, bool hidden);
    void ApplyArticulation(const CNiffChunk& chunk, CDurationChunk* target);
    void ApplyOrnament(const CNiffChunk& chunk, const CNiffChunk& next, CDurationChunk* target);
    void ApplyTuplets(TEventPass& pass, CStemChunk* stem);
    void AddSlurNode(const CNiffChunk& chunk, CStemChunk* stem);
    void CreateSlurs();
    void CreateTrills();
    // Puts an imported hairpin where the file draws it: `top` and `height` in the staff's NIFF units, from its
    // top line down.
    void PlaceHairpin(CHairpinChunkData& hairpin, std::int64_t top, std::int32_t height);
    void CreateTies();

    // Tag helpers over the reader.
    bool HasTag(const CNiffChunk& chunk, std::uint8_t tag) const;
    bool TagShort(const CNiffChunk& chunk, std::uint8_t tag, std::int16_t& value) const;
    bool TagByte(const CNiffChunk& chunk, std::uint8_t tag, std::size_t pos, std::uint8_t& value) const;
    bool Place(const CNiffChunk& chunk, std::int32_t& x, std::int32_t& y) const;
    TNiffRect ScaleRect(const TNiffRect& rect) const;

    struct TTieStart {
        CNoteChunk* note;
        int side;
        bool hidden;
    };
    struct TSlur {
        CStemChunk* start = nullptr;
        CStemChunk* end = nullptr;
        int side = 1;
    };
    struct TTrill {
        std::int32_t start = -1;
        std::int32_t end = -1;
        std::uint8_t accidental = 0;
        int id = -1;
        bool hidden = false;
        bool below = false;                  // the file places the trill below the staff
        const CStemChunk* stem = nullptr;    // the stem it starts on; not owned
    };

    CScore& m_score;
    CNiffRead m_reader;
    std::unique_ptr<CNiffScoreBuilder> m_builder;
    CPart* m_part = nullptr;  // not owned: the score's
    std::string m_path;
    std::string m_message;
    std::int32_t m_scale = 1;
    bool m_finished = false;
    // Geometry pass: the scaled rectangle of the staff placed before (for the space above).
    bool m_havePrevious = false;
    TNiffRect m_previousStaff;
    std::vector<CMeasure*> m_pageMeasures;  // not owned: the measures of the current page, to set space below
    std::vector<TNiffRect> m_pageRects;
    std::vector<TTieStart> m_ties;
    std::map<int, TSlur> m_slurs;
    std::vector<TTrill> m_trills;
    // The NIFF rectangle of the staff being walked (the staff mapping's source).
    TNiffRect m_staffRect;
};
