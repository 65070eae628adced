#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/FinLayoutWalker.h"
#include "exchange/FinScore.h"
#include "exchange/Rational.h"
#include "exchange/StaffTime.h"

class CBarlineChunk;
class CDurationChunk;
class CNoteChunk;
class CPart;
class CRestChunk;
class CScore;
class CStemChunk;
class CVerticalEventChunk;

// Writes a score as NIFF files (one per score part, short or long chunk forms) or as one FFIN file (every score
// part, short forms, for import into Finale). For each file it builds a finscore chunk tree: the setup section
// (chunk-length table, file information, part descriptions, string table, fonts, RIFF information texts), then the
// data section from the page layout (pages, systems, staves and the notation of each staff in layout order, with
// exact musical times from a CStaffTime per staff), and finally writes the tree in one pass.
//
// One exporter serves one export command; it reads the score and its page layout and changes nothing of the
// score but the layout rectangles, which it rebuilds. It owns the tree of the file being built.
class CEMF_FIN {
public:
    using CRational = ::CRational;
    using CStaffTime = ::CStaffTime;

    // Results of the entry points: 0 written, 1 the file could not be built (nothing written), 2 the file could not
    // be written (no partial file stays).
    static constexpr int kOk = 0;
    static constexpr int kBuildFailed = 1;
    static constexpr int kWriteFailed = 2;

    // Staves of a score part that have a time context of their own; a score part with more is refused.
    static constexpr int kMaxStaves = 100;
    // Verses of the lyric state.
    static constexpr int kLyricVerses = 8;
    // Message shown when instruments of several staves become several NIFF parts.
    static constexpr unsigned kMsgStavesBecomeParts = 61492;
    // Message of a score part with more staves than time contexts.
    static constexpr unsigned kMsgTooManyStaves = 56104;

    struct TOptions {
        bool longForms = false;
        bool staffParts = false;
        bool allStaves = false;
        bool separateSyllables = false;
    };

    CEMF_FIN();
    virtual ~CEMF_FIN();
    CEMF_FIN(const CEMF_FIN&) = delete;
    CEMF_FIN& operator=(const CEMF_FIN&) = delete;

    // Each score part into its own file: `path` itself for one score part, MakePartFileName(path, i) for several.
    // Stops at the first failure and answers its result; 0 when every file was written (or there is no part).
    int ExportNiff(CScore& score, const std::string& path, const TOptions& options);
    // One score part into `path`.
    int ExportScorePart(CScore& score, int partIndex, const std::string& path, const TOptions& options);
    // Every score part into one FFIN file.
    int ExportFfin(CScore& score, const std::string& path);

    // `path` with "_part" and the 1-based number inserted before its extension (its last four characters).
    static std::string MakePartFileName(const std::string& path, int partIndex);

    // The text of the last failure, naming the file; empty after success.
    const std::string& GetLastMessage() const { return m_message; }

    // The tree of the last file built (kept until the next export), for inspection.
    const finscore* GetRoot() const { return m_root.get(); }

    // Part ids: without the staff-parts option the instrument number itself; with it one id per staff of the
    // instrument, counted on from the staves of the instruments before it.
    std::int16_t GetPartId(int instrument);
    void ResetPartCounters();

private:
    struct TInstrumentEntry {
        int instrument = 0;
        int staves = 1;
        int counter = 0;
    };
    // Per staff walk: the state of an open run of grace notes.
    struct TGraceRun {
        int events = 0;  // grace vertical events in the run; 0 = no run
        bool noMainNote = false;
        CRational factor { 1, 4 };
        CRational offset { 0, 1 };
        std::int32_t mainLeft = 0;
        bool haveMainLeft = false;
    };
    // Where placements are measured from: the measure reference M and the event reference E.
    struct TPoint {
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    struct TPendingSlur {
        const CFinItem* item = nullptr;
    };
    struct TPendingTrill {
        const CFinItem* item = nullptr;
        bool start = true;
    };
    struct TLyricVerse {
        std::int16_t id = -1;
        bool continues = false;
    };

    void Reset();
    int WriteFile(CScore& score, const std::string& path, const char* version, int partIndex);
    bool Fail(unsigned messageId);

    // Setup section.
    bool MapStavesToParts(CScore& score, int partIndex);
    bool BuildSetup(CScore& score, const char* version, bool allScoreParts);
    bool BuildPartDescription(finlist* parts, const CScore& score, int entry, int staves, bool allScoreParts);
    bool BuildFonts(const CScore& score);

    // Data section.
    bool BuildData(CScore& score, int partIndex);
    bool BuildScorePart(CScore& score, int partIndex, bool several);
    bool BuildSystemHeader(std::int32_t systemHeight);
    bool BuildStaffHeader(const TFinRect& rect, int staffNumber, bool named);
    // An inserted staff of the all-staves option: header, then the barline handling of the visible staff
    // `visibleIndex` whose rectangle it borrows.
    bool BuildEmptyStaff(int staffNumber, int visibleIndex, const TFinRect& rect);
    bool BuildStaffObjects();
    bool BuildBarline(const CFinItem& item, bool first);
    bool BuildVerticalEvent(const CFinItem& item, std::size_t index);
    void StartGraceRun(std::size_t index);
    void ClearGraceRun() { m_grace = TGraceRun(); }
    // The staff numbers of the all-staves option: measuring pass and writing.
    void MeasurePage(int page, std::vector<std::int32_t>& systemHeights, std::int32_t& extra);
    // The staves of the current page system, with the inserted staves of the all-staves option: written when
    // `write`, else only measured. `vOffset` grows by what the inserted staves add, `height` by every staff's
    // height and gap.
    bool WalkSystemStaves(bool write, std::int32_t& vOffset, std::int32_t& height);
    int InstrumentOfStaff(int staffNumber) const;

    // Measure-level objects and events.
    bool BuildBarlineChunks(int type);
    bool BuildJump(const CFinItem& item);
    bool BuildClef(const CFinItem& item);
    bool BuildKeySignature(const CFinItem& item);
    bool BuildTimeSignature(const CFinItem& item);
    bool BuildStem(const CFinItem& item);
    bool BuildRest(const CFinItem& item);
    bool BuildBreath(const CFinItem& item);
    bool BuildNote(const CFinItem& item);
    bool BuildBeam(const CFinItem& item);
    bool BuildTuplet(const CFinItem& item, bool start);
    bool BuildArticulations(const CDurationChunk& voice, const CStemChunk* stem);

    // Spanning objects, texts and lyrics.
    bool BuildHairpin(const CFinItem& item, bool start);
    bool BuildOctave(const CFinItem& item, bool start);
    bool BuildTies(const CNoteChunk& note, std::uint32_t anchor);
    bool BuildGlissandos(const CNoteChunk& note, std::uint32_t& anchor);
    bool BuildArpeggio(const CNoteChunk& note, std::uint32_t anchor);
    bool BuildPendingSlurs();
    bool BuildSlurEnd(const CFinItem& item);
    bool BuildTrill(const CFinItem& item, bool start);
    bool BuildPendingTrills();
    bool WriteTrill(const CFinItem& item, bool start);
    bool BuildDynamic(const CFinItem& item);
    bool BuildCrescendoText(const CFinItem& item);
    bool BuildTempoMark(const CFinItem& item);
    bool BuildTempoText(const CFinItem& item);
    bool BuildAccelerando(const CFinItem& item, std::size_t index);
    bool WriteAccelerando(const CFinItem& item);
    bool BuildTextBlock(const CFinItem& item);
    bool BuildFingering(const CFinItem& item);
    bool BuildPedal(const CFinItem& item);
    bool BuildLyrics(const CFinItem& item, std::size_t index);

    // Chunk and tag helpers on the current file.
    template <class T> T* Chunk() { return m_root->NewChunk<T>(); }
    bool Place(chunk* owner, std::int32_t x, std::int32_t y);
    bool ShortTag(chunk* owner, std::uint8_t id, std::int32_t value);
    bool Id(chunk* owner, std::int32_t value) { return ShortTag(owner, 18, value); }
    bool Width(chunk* owner, std::int32_t value) { return ShortTag(owner, 48, value); }
    bool Height(chunk* owner, std::int32_t value) { return ShortTag(owner, 17, value); }
    bool NumNodes(chunk* owner, std::int32_t value) { return ShortTag(owner, 28, value); }
    bool LogPlace(chunk* owner, std::uint8_t horizontal, std::uint8_t vertical);
    bool Anchor(chunk* owner, std::uint32_t kind);
    bool Hidden(chunk* owner, bool hidden);
    template <class T> bool Flag(chunk* owner) { return m_root->NewTag<T>(owner) != nullptr; }
    // The string-table offset of `text`; -1 (no text) when it could not be stored.
    std::int32_t Text(const std::string& text);
    // A STROFFSET field of the current forms at `pos`.
    void SetTextField(CNiffFields& fields, std::size_t pos, std::int32_t offset);
    // A staff step from a vertical offset in absolute units below the top reference line.
    std::int32_t StaffStep(std::int32_t y) const;
    // New id of a multi-node object kind, stored under the score object's id.
    std::int16_t NewObjectId(std::map<std::uint32_t, std::int16_t>& map, std::uint32_t objectId);
    static std::int16_t FindObjectId(const std::map<std::uint32_t, std::int16_t>& map, std::uint32_t objectId,
                                     bool& found);

    // Options and modes of the current file.
    TOptions m_options;
    bool m_ffin = false;
    CScore* m_score = nullptr;  // not owned
    std::string m_path;
    std::string m_message;

    std::unique_ptr<finscore> m_root;
    chk_StringTbl* m_strings = nullptr;  // not owned: the root's

    std::int16_t m_objectId = -1;
    std::map<std::uint32_t, std::int16_t> m_beams, m_hairpins, m_ties, m_tuplets, m_slurs, m_trills, m_octaves,
        m_glissandos, m_arpeggios;
    std::vector<TPendingSlur> m_pendingSlurs;
    std::vector<TPendingTrill> m_pendingTrills;
    std::vector<const CFinItem*> m_pendingAccelerandos;

    std::array<CStaffTime, kMaxStaves> m_times;
    CStaffTime* m_time = nullptr;  // not owned: the current staff's entry of m_times
    std::array<TLyricVerse, kLyricVerses> m_lyrics;

    std::vector<int> m_staffInstruments;
    std::vector<TInstrumentEntry> m_instruments;
    bool m_haveInstrumentTables = false;
    std::int32_t m_systemHeight = 0;
    std::int32_t m_vOffset = 0;

    CFinLayoutWalker m_walker;

    // The staff walk.
    TPoint m_measureRef;
    TPoint m_eventRef;
    std::int32_t m_staffHeight = 0;
    TGraceRun m_grace;
    const CStemChunk* m_currentStem = nullptr;  // not owned
    const CDurationChunk* m_currentVoice = nullptr;  // not owned: the current stem or rest
    std::size_t m_currentIndex = 0;
    // The stem point S of the current stem, which slurs are placed from.
    std::int32_t m_pointX = 0;
    std::int32_t m_pointY = 0;
    std::int32_t m_currentStemLeft = 0;
};
