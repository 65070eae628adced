#pragma once

// The stage table of the symbol stage: the searches that the symbol-stage driver and the page's localizer set run
// on the page, each an entry of this table, called in the driver's fixed order. A default entry whose stage is not
// built yet finds nothing, so a page passes through the whole symbol stage, exporting what the localizers hold,
// until the stage that fills the entry is given. A localizer set holds one table (not owned); tests give their own
// to watch or fail a stage.
//
// Entries raise localizer exceptions as their stages do; the driver and the set catch them where the stages'
// rules say, and nowhere else.

#include <cstdint>
#include <memory>

#include "recognition/ShortRect.h"
#include "recognition/StaveTable.h"

class CLocContext;
class IGraceNoteClassifier;
class CLocRunSearch;
class CLocStem;
class CPageMask;
class CRecogPage;
class CStaveMeasures;
class IRecogPageBuilder;
struct ImgBitmap;
struct TLocRect;
struct TRecogPageJob;
struct TSignsBuffer;
struct TSymbolWorkBuffers;

// The zones of one measure of a stave: the stave band, the zone above and the zone below.
struct TMeasureZone {
    TShortRect band;
    TShortRect above;
    TShortRect below;
};

class CSymbolStages {
public:
    virtual ~CSymbolStages() = default;

    // ---- start signs, measure zones and fret diagrams (the driver) ----
    // The clef at the start of stave `stave`: its code (0 none), its rectangle into the slot's rectangle 0.
    virtual int ClassifyClef(CRecogPage&, TStaveTable&, int stave, TShortRect& clefRect);
    // The key signature right of `rects[0]`: the result (0 none), the accidentals into rects[0 ..].
    // (recognition/symbols/StartSigns.cpp)
    virtual int RecognizeKeySignature(CRecogPage&, TStaveTable&, int stave, int mode, int clef, TShortRect* rects);
    // The signs of every system at measure column `block` (time signatures into rectangle 8 of the slots, voted
    // over each system's staves and handed to the time-signature localizer).
    virtual void RecognizeSystemStartSigns(CRecogPage&, TStaveTable&, int mode, int block, TSignsBuffer&);
    // Signs at the start of measure `block` of stave `stave` (the table's current stave): a key change, the
    // naturals before it, a time signature; non-zero when some were found.
    virtual int RecognizeStaffStartSigns(CRecogPage&, TStaveTable&, int stave, int block, TSignsBuffer&);
    // The clef changes in `rect` of stave `stave` into the clef localizer: the code (without 0x80) of the
    // rightmost, 0 when none.
    virtual int ClassifyClefInMeasure(CRecogPage&, TStaveTable&, int stave, const TShortRect& rect);
    // The zones of measure `measure` of the table's current stave, seeded with `seed`: 0 when there is none.
    virtual int GetMeasureZones(CRecogPage&, TStaveTable&, int measure, const TShortRect& seed, TMeasureZone& zone);
    // The symbol spans of a measure zone into the work lists (the located clefs, keys and time signatures left
    // out).
    virtual void AnalyseMeasureZone(CRecogPage&, TStaveTable&, const TMeasureZone&, TSymbolWorkBuffers&);
    // The zones of the system of the table's current stave, and the fret diagrams above it.
    virtual void GetStaveZones(CRecogPage&, TStaveTable&, TStavePoint* samples, TMeasureZone&);
    virtual void FindFretDiagrams(CRecogPage&, TStaveTable&, TSymbolWorkBuffers&, const TMeasureZone&);
    // Dynamics and pedal marks between the staves.
    virtual void RunFirstZonePass(CRecogPage&, TRecogPageJob&, TStaveTable&);
    // The zone scanner's recognisers after the rests: note heads of a component (true when some were taken) and
    // the dynamics and pedal matcher of the running pass (true when a dynamics or pedal kind took it).
    virtual bool FindZoneHeads(CLocContext&, TShortRect& rect, int stave);
    virtual bool MatchSymbol(CLocContext&, const TShortRect& rect, int stave);

    // ---- stems, heads and the second pass (the localizer set) ----
    // Stem candidates of one measure zone into the search's list.
    virtual void RunStemSearch(CLocContext&, CLocRunSearch&, TStaveTable&, const TMeasureZone&);
    // The multi-measure rests of one measure zone (recognition/symbols/MultiMeasureRests.cpp).
    virtual void FindMultiMeasureRests(CLocContext&, int stave, const TMeasureZone&);
    // Segno and coda signs above the stave around the measure's left barline (recognition/symbols/JumpSigns.cpp).
    virtual void FindJumpSigns(CLocContext&, int stave, const TMeasureZone&, IRecogPageBuilder&);
    // The class of a block cut out of the page, ink as set bits: 'S' a segno, 'C' a coda, '0' neither (the trained
    // jump-sign classifier; JumpSigns.cpp).
    virtual char ClassifyJumpPicture(const ImgBitmap& picture);
    // Searches along one stem: its beam or flag ends, its note heads.
    virtual void FindStemEnds(CLocStem& stem, CStaveMeasures& measures);
    virtual void FindNoteHeads(CLocStem& stem, CStaveMeasures& measures);
    // The stems reaching into a neighbouring stave copied there (StemConsolidation.cpp, as are ConsolidateStems,
    // ResolveSharedAccidentals and CleanUpAfterSecondPass).
    virtual void ShareCrossStaffStems(CLocContext&);
    // The beams of the page joined from the traced stem ends (the beam localizer's search).
    virtual void FindBeams(CLocContext&);
    virtual void ConsolidateStems(CLocContext&);
    // A grace note left of a copy of a stem: true with its rectangle and head's staff code
    // (recognition/symbols/GraceNotes.cpp).
    virtual bool FindGraceNote(CLocContext&, CLocStem& copy, CStaveMeasures&, TLocRect& rect, int& code);
    // The classifier that judges one grace-note picture, built for that picture (the blank one until the trained
    // one is given).
    virtual std::unique_ptr<IGraceNoteClassifier> CreateGraceNoteClassifier();
    // A stem's heads and marks erased in the page mask (pass 0, then 1 after the accidentals were read).
    virtual void MaskStemAreas(CLocStem& stem, CStaveMeasures& measures, CPageMask& mask, int pass);
    // The stem's heads ordered and their accidentals read: the number of heads that got one.
    virtual int MeasureNotes(CLocStem& stem, CStaveMeasures& measures, int pass);
    virtual void ResolveSharedAccidentals(CLocContext&);
    // The zone scanner's second pass with the stem groups; then the clean-up rules after the three localizers
    // were sorted.
    virtual void RunSecondZonePass(CLocContext&, TRecogPageJob&, TStaveTable&);
    virtual void CleanUpAfterSecondPass(CLocContext&);
    // Slurs, ties, hairpins, tuplets and endings on the unmasked page.
    virtual void RunArcDetector(CLocContext&, TRecogPageJob&, TStaveTable&, TSymbolWorkBuffers&);

    // ---- export ----
    // One stem not yet exported, as a chord of the cursor's staff (the export marks it).
    virtual void ExportStem(CLocStem& stem, IRecogPageBuilder& builder, int cursor);
    // Every beam with the stems it carries, as chords linked to the beam.
    virtual void ExportBeams(CLocContext&, IRecogPageBuilder&, int cursor);
    // The arpeggios: the set's vertical segments matched against the chords the export made (the segment list's
    // export, SegmentList.cpp).
    virtual void MatchSegments(CLocContext&, IRecogPageBuilder&, int cursor);
    virtual void ExportArcs(CLocContext&, IRecogPageBuilder&, int cursor);
    // The fermata above (flag 4) and below (flag 8) a rest, with their rectangles: the fermata probe of the page
    // in the six line spacings beyond the rest or the outer staff line (ArticulationProbes.cpp).
    virtual int ProbeFermata(const CRecogPage&, const TShortRect& rect, int spacing, int topLine, int bottomLine,
                             CStaveMeasures&, TShortRect& above, TShortRect& below);
};

// The table every localizer set starts with: the entries built so far, and the others finding nothing.
CSymbolStages& DefaultSymbolStages();
