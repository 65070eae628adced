#pragma once

// The page localizer set: every symbol found on a page so far, the per-stave stem tables, the page mask with the
// saved unmasked picture, and the page-level symbol stages in their fixed order. Each page recogniser owns one,
// built with it and reused for every page; the symbol stage empties it at the end of every page (RemoveAll),
// whatever happened before. The searches themselves are entries of the set's stage table.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "image/ImgBitmap.h"
#include "recognition/PageGeometry.h"
#include "recognition/PageMask.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/ArcDetector.h"
#include "recognition/symbols/LocMgrKinds.h"
#include "recognition/symbols/LocRectList.h"
#include "recognition/symbols/LocStemTable.h"
#include "recognition/symbols/SymbolStages.h"

class CArpeggioChunk;
class CRecogPage;
class CRunImage;
class CSymbolMatcher;
class CZoneHeadPass;
class CStaveLines;
struct TStaveRecord;
struct TSymbolWorkBuffers;

// Tall thin vertical segments that the zone scanner sets aside (arpeggio candidates): broken pieces merged, each
// with the staves it reaches, matched against score objects at export. See SegmentList.cpp.
class CLocSegmentList {
public:
    static constexpr int kCapacity = 100;

    // Merges the piece into a segment it continues up or down (its sides stay) or appends it; false when 100
    // are held and it continues none. The running mean of twice the widths offered changes in every case.
    bool Add(int stave, const TLocRect& rect, const CLocContext& context);
    // The highest and lowest stave that segment i reaches, from the stave it was found in.
    void UpdateStaveRange(int stave, int i, const CLocContext& context);
    // The first free segment reaching staff `staff` that stands just left of the object: true with its rectangle
    // and index.
    bool FindSegment(int staff, const TLocRect& object, TLocRect& segment, int& index) const;
    // The export: on every staff of the page's systems (cursor k), each chord standing right of a free segment
    // that reaches the staff gets an arpeggio over the segment, joined to the one the segment made on the staff
    // above. True, with the list emptied, when every system was walked; false, with the list kept, when the
    // cursor cannot be placed on a system or staff or a system has no staves.
    bool MatchScoreObjects(IRecogPageBuilder& builder, int k);
    void Clear() { m_count = 0; }
    int GetCount() const { return m_count; }
    int GetStave(int i) const { return m_topStaves[static_cast<std::size_t>(i)]; }
    int GetTopStave(int i) const { return m_topStaves[static_cast<std::size_t>(i)]; }
    int GetBottomStave(int i) const { return m_bottomStaves[static_cast<std::size_t>(i)]; }
    const TLocRect& GetAt(int i) const { return m_rects[static_cast<std::size_t>(i)]; }
    double GetWidthMean() const { return m_widthMean; }
    bool IsUsed(int i) const { return m_used[static_cast<std::size_t>(i)]; }
    void SetUsed(int i, bool used) { m_used[static_cast<std::size_t>(i)] = used; }

private:
    int m_count = 0;
    double m_widthMean = 0.0;
    std::array<TLocRect, kCapacity> m_rects{};
    std::array<bool, kCapacity> m_used{};
    std::array<CArpeggioChunk*, kCapacity> m_arpeggios{};  // made at export, owned by the score
    std::array<int, kCapacity> m_topStaves{};
    std::array<int, kCapacity> m_bottomStaves{};
};

// Naturals that cancel the previous key at a measure start: the stave and the region they cover. Kept for the
// page, emptied by RemoveAll; no stage reads them yet.
struct TKeyCancellation {
    int stave = 0;
    TLocRect rect;
};

class CLocContext {
public:
    static constexpr int kStaveSlots = kRecogMaxStaves;

    // Binds the set to the recogniser's run image, staff-line accessor and the recogniser itself (none owned);
    // `page` may be null where no stage reads the page.
    CLocContext(CRunImage* runImage, const CStaveLines* lines, CRecogPage* page);
    CLocContext(const CLocContext&) = delete;
    CLocContext& operator=(const CLocContext&) = delete;
    ~CLocContext();

    // The stage table the set's stages, its stem tables and the driver run (not owned).
    CSymbolStages& GetStages() const { return *m_stages; }
    void SetStages(CSymbolStages& stages) { m_stages = &stages; }
    CRecogPage* GetPage() const { return m_page; }
    CRunImage* GetRunImage() const { return m_runImage; }
    const CStaveLines* GetStaveLines() const { return m_lines; }

    // ---- stave records ----
    // The record of stave k, created and reset on first use; CLocExc_BadNumStave(k) outside 0 .. 63,
    // CLocExc_NoMemory when it cannot be had.
    CLocStemTable& GetStave(int k);
    // The records created for the page, counted up to the first missing one.
    int GetStaveCount() const;
    // Deletes every record; every beam pair (1, 1); count 0.
    void FreeStaves();
    std::pair<int, int> GetStaveBeamPair(int k) const;
    // Stem j of stave k; CLocExc_BadNumStave when k has no record, the table's own error for j.
    CLocStem& GetStem(int k, int j);
    void AddSegment(int k, const TLocRect& rect) { m_segments.Add(k, rect, *this); }

    // ---- queries of the other stages (touching edges count; the first item in list order wins) ----
    bool HitsDynamicsOrPedal(TLocRect& rect) const;
    bool SnapToGuitarRegion(TLocRect& rect) const;
    bool SnapToTimeSignature(TLocRect& rect) const { return m_timeSign.SnapToItem(rect); }
    bool SnapToClef(TLocRect& rect) const { return m_clef.SnapToItem(rect); }
    bool SnapToBeam(TLocRect& rect) const { return m_beam.SnapToBeam(rect); }
    bool SnapToEighthRest(TLocRect& rect) const;
    bool HitsStemOrRest(const TLocRect& rect) const;
    // Adds a fret-diagram region unless one lies within 4 pixels of it on every edge; the new item reaches 3
    // pixels further right and down.
    void AddGuitarRegion(int stave, const TLocRect& rect);
    // A five-line ossia staff in `zone` (which becomes the staff's rectangle): true when one was found and its
    // record inserted into the table (at `index` when `insert`, the records from there moving up, else after the
    // last), with its right x into `right`. False, the table unchanged, for no staff or a full table. `work` is
    // the row projection's buffer, grown when needed.
    bool FindOssiaStave(const TStaveRecord& stave, std::vector<std::int16_t>& work, TShortRect& zone, int& right,
                        TStaveTable& table, bool insert, int index);
    // Fretboard strings of the run's options minus 1.
    int GetFretboardStringsIndex() const;
    // Exchanges the saved picture and the page job's picture; twice restores the first state.
    void SwapPageImage();
    // The head finder and stem groups of the running second zone pass (null outside it; not owned).
    CZoneHeadPass* GetZoneHeads() const { return m_zoneHeads; }
    void SetZoneHeads(CZoneHeadPass* pass) { m_zoneHeads = pass; }
    // The dynamics and pedal matcher of the running zone pass (null outside it; not owned).
    CSymbolMatcher* GetMatcher() const { return m_matcher; }
    void SetMatcher(CSymbolMatcher* matcher) { m_matcher = matcher; }
    // The right edge of the last block the jump-sign finder examined on stave k (0 at the page's start).
    int& LastJumpX(int k) { return m_lastJumpX[static_cast<std::size_t>(k)]; }

    // ---- stages, in the driver's order ----
    void FindStemCandidates(TStaveTable& table, const TMeasureZone& zone, int k);
    void FindMultiMeasureRests(const TMeasureZone& zone, int k);
    void FindJumpSigns(const TMeasureZone& zone, int k, IRecogPageBuilder& builder);
    // Stave k's record with its measurements set (the stave's parameters may throw).
    void UpdateStaveMeasures(int k, const TStaveRecord* stave, const TPageGeometry* geometry, std::uint8_t size1,
                             std::uint8_t size2);
    // Contained candidates dropped, then one stem per candidate in stave k's table; a CLocExc of the fill ends
    // it for this stave only.
    void CreateStems(int k);
    void ShareCrossStaffStems();
    void FindAllStemEnds();
    void FindAllNoteHeads();
    void ConsolidateStems();
    void FindGraceNotes();
    // The mask built on the job's picture with the unmasked copy saved, stems and localizer areas erased, the
    // staff lines painted back, the run tables re-encoded, and the accidentals read on the masked page.
    void BuildPageMask(TRecogPageJob& job, const TStaveTable& table);
    void RunSecondZonePass(TRecogPageJob& job, TStaveTable& table);
    // The arc stage on the unmasked picture; the masked one swapped back after (the run tables stay unmasked).
    void FindArcs(TRecogPageJob& job, TStaveTable& table, TSymbolWorkBuffers& buffers);
    // Every localizer's items to the builder in the export order; barlines and fret-diagram regions never.
    void ExportAll(IRecogPageBuilder& builder, int cursor);
    void ExportStems(IRecogPageBuilder& builder, int cursor);
    // Every localizer emptied, the segment list, run search and arc detector cleared, the stave records freed;
    // the unmasked picture put back into the job and the saved copy deleted.
    void RemoveAll();

    // ---- stem consolidation (StemConsolidation.cpp) ----
    // The beam localizer as the stem clean-up sees it: the set's own unless another was put in (tests).
    IBeamStemLinks& GetBeamLinks() const { return *m_beamLinks; }
    void SetBeamLinks(IBeamStemLinks& links) { m_beamLinks = &links; }
    // Stem j of stave k leaves its table, its beam links first.
    void RemoveStem(int k, int j);
    // The stems of stave k whose entry of `gone` is set, removed in one pass as RemoveStem would one by one; an
    // entry is cleared for a stem whose beam links fail to let it go (it stays).
    void RemoveStems(int k, std::vector<char>& gone);
    // The lower part of split stem j put at j + 1 of stave k's table and the beam links shifted; 0 when the table
    // took no record.
    int InsertSplitStem(int k, int j, const CLocStem& stem);
    // The passes of ConsolidateStems, in its order (one stem's or pair's failure ends that stem or pair; in the
    // cross-staff pass that stave).
    void RemoveEmptyStems();
    void SplitStems();
    void ResolveOverlappingStems();
    void ResolveCrossStaffStems();
    void RemoveInvalidStems();
    // Accidentals that two neighbouring stems of a stave both claim stay with one.
    void ResolveSharedAccidentals();
    // The passes after the second zone pass, in their order: dots running into eighth and sixteenth rests, key
    // signatures lying on a chord's accidentals, marks lying on other symbols, marks claimed twice.
    void ResolveRestNoteOverlaps();
    void DropKeySignaturesOnNotes();
    void ValidateStemAttachments();
    void ShareAttachmentsAcrossStaves();
    // Mark `bit` (rectangle c) of stem i of stave k claimed by a following stem too: the nearer keeps it.
    void ResolveSharedAttachment(int k, int i, int bit, int c);
    // True when a stem of stave n keeps mark `bit` (rectangle c) lying on R, the mark of stem S.
    bool TestAttachmentAcrossStaves(const TLocRect& r, int bit, int c, int n, const CLocStem& s);
    // The neighbouring staves of stave k that share stems with it; -1 when none.
    int StaveAbove(int k) const;
    int StaveBelow(int k) const;

    // ---- members ----
    CLocRunSearch& GetRunSearch() { return m_runSearch; }
    CLocSegmentList& GetSegments() { return m_segments; }
    CArcDetector& GetArcDetector() { return m_arcs; }
    CPageMask& GetPageMask() { return m_mask; }
    const ImgBitmap* GetSavedPicture() const { return m_saved.get(); }
    TTransformBuffers& GetTransformBuffers() { return m_transformBuffers; }

    void AddKeyCancellation(int stave, const TLocRect& rect) { keyCancellations.push_back({stave, rect}); }

    CLocMgrTrash& Trash() { return m_trash; }
    CLocMgrGuitar& Guitar() { return m_guitar; }
    CLocMgrGuitarChord& GuitarChord() { return m_guitarChord; }
    CLocMgrText& Text() { return m_text; }
    CLocMgrBeam& Beam() { return m_beam; }
    CLocMgrClef& Clef() { return m_clef; }
    CLocMgrKeySign& KeySign() { return m_keySign; }
    CLocMgrTimeSign& TimeSign() { return m_timeSign; }
    CLocMgrRest& Rest() { return m_rest; }
    CLocMgrBarline& Barline() { return m_barline; }
    CLocMgrJumps& Jumps() { return m_jumps; }
    CLocMgrMultiMeasureRests& MultiMeasureRests() { return m_multiRests; }
    CLocMgrGraceNotes& GraceNotes() { return m_graceNotes; }
    CLocMgrOssia& Ossia() { return m_ossia; }
    CPedalPed& PedalPed() { return m_pedalPed; }
    CPedalStar& PedalStar() { return m_pedalStar; }
    CSymbol& Dynamic(int i) { return *DynamicsInOrder()[static_cast<std::size_t>(i)]; }
    static constexpr int kDynamics = 13;  // pppp, ppp, pp, p, mp, fp, mf, f, ff, fff, ffff, sf, sfz
    static constexpr int kDynamicFP = 5;

    std::vector<TKeyCancellation> keyCancellations;

private:
    std::array<CSymbol*, kDynamics> DynamicsInOrder() const;
    // f(stem, measures) for every stem in use of every record, one CLocExc abandoning that stem only.
    template <class F>
    void ForEachStem(F f);
    void MaskStems(int pass);
    int MeasureAllNotes();

    CRecogPage* m_page;              // not owned
    CRunImage* m_runImage;           // not owned
    const CStaveLines* m_lines;      // not owned
    int m_recordCount = 0;
    std::array<std::unique_ptr<CLocStemTable>, kStaveSlots> m_staves;
    CLocRunSearch m_runSearch;
    CLocSegmentList m_segments;
    // The localizers in member order.
    CLocMgrTrash m_trash;
    CLocMgrGuitar m_guitar;
    CLocMgrGuitarChord m_guitarChord;
    CLocMgrText m_text;
    CLocMgrBeam m_beam;
    CLocMgrClef m_clef;
    CLocMgrKeySign m_keySign;
    CLocMgrTimeSign m_timeSign;
    CLocMgrRest m_rest;
    CLocMgrBarline m_barline;
    CLocMgrJumps m_jumps;
    CLocMgrMultiMeasureRests m_multiRests;
    CLocMgrGraceNotes m_graceNotes;
    CLocMgrOssia m_ossia;
    CPedalPed m_pedalPed;
    CPedalStar m_pedalStar;
    CDynamicPPPP m_pppp;
    CDynamicPPP m_ppp;
    CDynamicPP m_pp;
    CDynamicP m_p;
    CDynamicMP m_mp;
    CDynamicFP m_fp;
    CDynamicMF m_mf;
    CDynamicF m_f;
    CDynamicFF m_ff;
    CDynamicFFF m_fff;
    CDynamicFFFF m_ffff;
    CDynamicSF m_sf;
    CDynamicSFZ m_sfz;
    CArcDetector m_arcs;
    CPageMask m_mask;
    ImgBitmapPtr m_saved;       // the unmasked page while the mask is in force
    bool m_swapped = false;     // the job shows the saved picture
    TRecogPageJob* m_job = nullptr;     // the job whose picture is masked; not owned
    ImgBitmap* m_original = nullptr;    // the job's own picture (the image holder's); not owned
    std::array<std::pair<int, int>, kStaveSlots> m_beamPairs{};
    TTransformBuffers m_transformBuffers;
    CSymbolStages* m_stages = &DefaultSymbolStages();  // not owned
    CZoneHeadPass* m_zoneHeads = nullptr;              // not owned
    CSymbolMatcher* m_matcher = nullptr;               // not owned
    std::array<int, kStaveSlots> m_lastJumpX{};
    IBeamStemLinks* m_beamLinks = &m_beam;             // not owned
};
