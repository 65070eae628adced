#pragma once

// The stem record of the localizers, stored inline in a stave's stem table: the stroke, the beam or flag lines at
// its two ends, the heads beside it (a chord of up to 15 heads in 16 slots) with their accidentals and dots, its
// marks, flags and direction. The record is copied whole by the stem table; the ordered note list therefore
// holds slot indices, not pointers, so a copy orders its notes without a rebuild.
//
// Staff codes of heads: 128 the bottom staff line, 130 .. 136 the lines above it, odd codes the spaces between,
// 138, 140, ... ledger lines above and 126, 124, ... ledger lines below. Sides: a head lies left (0) or right (1)
// of the stem. Direction 0 is stem up (heads at the bottom end), 1 stem down.
//
// The searches along a stem live in their own files: StemEnds.cpp (beam and flag lines at both ends),
// NoteHeads.cpp (the shape tests of one head), HeadSearch.cpp (heads along the stem).

#include <array>
#include <cstdint>

#include "recognition/symbols/LocRect.h"

class CBeamChunkData;
class CLocContext;
class IGraceNoteClassifier;
class CPageMask;
class IRecogPageBuilder;
class CStaveMeasures;
class CStaveLines;
struct TStaveRecord;

// One end of a stem: the stacked beam or flag lines found on each side of it there.
struct CLocStemEnd {
    std::int32_t leftCount = 0;   // lines on the left side (0 none)
    std::int32_t rightCount = 0;  // lines on the right side
    std::int32_t tipRow = 0;      // row of the line nearest the stem's tip
    std::int32_t farLeft = 0;     // row of the last line found on the left, counting from the tip inward
    std::int32_t farRight = 0;
    std::int32_t step = 0;        // thickness of one line: positive at the top end, negative at the bottom end
    double slope = 0.0;           // dy/dx of the lines

    bool HasLines() const { return leftCount > 0 || rightCount > 0; }
};

// A traced piece of a beam or flag line (one per stem end, merged over both sides; also the head of a beam
// record of the beam localizer). See StemEnds.cpp for the tracing.
class CLocLineSegment {
public:
    void Init(const CLocContext* context);
    // Traces a line leaving the stem at (x0, y0) toward column xTarget, downward when y0 < yTarget; true when a
    // line long and thick enough was traced (the segment is then present).
    bool Trace(int x0, int y0, int xTarget, int yTarget, CStaveMeasures& measures);
    // Follows the edge of the line column by column into `edges`; the number of columns.
    int TraceEdge(CStaveMeasures& measures, std::int32_t* edges, int capacity);
    // The number of stacked lines and the thickness of one, from the column runs at the edge rows; false when
    // the columns do not show a thick line. May shorten n.
    bool ClassifyThickness(int& n, const std::int32_t* edges, CStaveMeasures& measures);
    // Slope and intercept from windows of five columns; may shorten n.
    void FitLine(int& n, const std::int32_t* edges, CStaveMeasures& measures);
    int YAt(int x) const;
    void MoveEnds(int newX0, int newX1);
    void UpdateSlope();
    void RefitCount(const CStaveMeasures& measures);
    void BlendSlope(const CLocLineSegment& other);
    // This segment from a left and a right piece; the present flag.
    bool MergeSides(const CLocLineSegment& left, const CLocLineSegment& right);
    // Unites a piece of the same beam line; true when joined.
    bool Join(const CLocLineSegment& other, int gap, CStaveMeasures& measures);
    // True when the rectangle is at most 2 wide or high, or at least five eighths black.
    bool CoversGap(const TLocRect& rect) const;

    std::int32_t present = 0;
    std::int32_t x0 = 0, y0 = 0;
    std::int32_t x1 = 0, y1 = 0;
    std::int32_t thickness = 0;  // negative for a piece traced upward
    std::int32_t lineCount = 0;  // 1 .. 4
    double slope = 0.0;
    double intercept = 0.0;
    const void* beamData = nullptr;      // set by the beam localizer; not read here, not owned
    const CLocContext* set = nullptr;    // not owned
    std::int32_t traceDx = 1;            // the direction of the last trace: columns (+1 right, -1 left)
    std::int32_t traceDown = 1;          // and rows (1 downward)
};

// One head of a stem.
class CLocNoteSlot {
public:
    void Init(const CLocContext* context)
    {
        *this = CLocNoteSlot();
        set = context;
    }
    // In use, right side, open, score 0, with the code and rectangle, no accidental, no dots.
    void Set(int code, const TLocRect& rect);
    // The head test of one trial (NoteHeads.cpp): 1 accepted, 0 rejected; the slot is filled either way and the
    // trial rectangle narrowed in place.
    int FindHead(bool leftSide, int code, TLocRect& trial, const TLocRect& stemRect, CStaveMeasures& measures);
    // The head test in the trial's rows as they are.
    int ScoreTrial(bool leftSide, int code, TLocRect& trial, const TLocRect& stemRect, CStaveMeasures& measures);
    // The scorers of the head rectangle; `projection` holds the smoothed column ink of the head's columns.
    int ScoreOpenHead(const std::int32_t* projection, CStaveMeasures& measures);
    int ScoreFilledHead(const std::int32_t* projection, CStaveMeasures& measures);
    // Head widths from the smoothed projection of the trial window (n columns), walked from the stem side.
    int EstimateFilledWidth(const std::int32_t* projection, int n, int filledWidth, int height) const;
    int EstimateOpenWidth(const std::int32_t* projection, int n, int openWidth) const;

    std::int32_t inUse = 0;  // also the keep mark of the conflict resolution
    TLocRect head;
    std::int32_t leftSide = 0;
    std::int32_t filled = 0;
    double score = 0.0;
    std::int32_t staffCode = 0;
    TLocRect accidentalRect;
    std::int32_t accidental = -1;  // 8 natural, 32 flat, 48 two flats, 128 sharp, 192 double sharp; -1 none
    std::int32_t accidentalPass = 0;
    std::int32_t dotCount = 0;
    TLocRect dotsRect;
    std::int32_t staffShift = 0;  // -1 the stave above, +1 the stave below
    std::int32_t stemWidth = 0;   // columns of the stem beside the head, set by FindHead (0: unknown)
    const CLocContext* set = nullptr;  // not owned
};

// A trial head position beside a stem.
struct CLocHeadTrial {
    TLocRect rect;
    std::int32_t side = 0;  // 0 left, 1 right
    std::int32_t code = 0;
};

// The working part of a stem: what the stage working on the stem keeps between its steps.
class CLocStemPart {
public:
    // One end of the stem: where its beam or flag ends were found.
    struct TEndRecord {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t kind = 0;
    };

    void Init() { *this = CLocStemPart(); }

    TLocRect workRect;
    TLocRect spareRect;
    std::int32_t counter = 0;
    std::int32_t spareCounter = 0;
    std::array<TEndRecord, 2> topEnds{};
    std::array<TEndRecord, 2> bottomEnds{};
};

class CLocStem {
public:
    static constexpr std::array<std::int8_t, 16> EmptyOrder()
    {
        std::array<std::int8_t, 16> order{};
        order.fill(-1);
        return order;
    }
    static constexpr int kNoteSlots = 16;
    static constexpr int kMaxHeads = 15;  // slots the head search fills at most
    static constexpr int kTrials = 56;
    // Articulation flags (the probes' bits of NoteMarks.h), one rectangle each in `markRects` in bit order. The
    // fermata bits are the end zones: 4 above the notes, 8 below.
    static constexpr int kMarkKinds = 12;
    static constexpr std::int32_t kTopEndZone = 4;
    static constexpr std::int32_t kBottomEndZone = 8;
    static constexpr std::int32_t kAttachmentA = 0x100;  // tenuto above
    static constexpr std::int32_t kAttachmentB = 0x200;  // tenuto below

    // Clears the record (note slots, rectangles, counters) and binds it to the set (may be null).
    void Init(const CLocContext* set);
    // Every field cleared except the bindings; the has-filled-head flag and the flag mark set.
    void Reset();
    // Binds the record, its end segments and its note slots to the set.
    void LinkToSet(const CLocContext* set);
    // True when both points lie inside one of the stem's end zones that are present, each zone first grown by
    // half its width on the left and right and half its height above and below.
    bool HasEndZonePoints(int x1, int y1, int x2, int y2) const;
    // The same test for the fermata rectangles (the end zones).
    bool FermataCovers(int x1, int y1, int x2, int y2) const { return HasEndZonePoints(x1, y1, x2, y2); }

    // ---- notes ----
    // Slot i for 0 <= i <= 15; CLocExc_BadNumNote(i) otherwise.
    CLocNoteSlot& GetNoteSlot(int i);
    const CLocNoteSlot& GetNoteSlot(int i) const;
    // The next slot set from the rectangle; the bounds, heads rectangle and stem rectangle become the union of
    // the heads. CLocExc_NoEmptyNote when 15 heads are held.
    void AddNote(int code, const TLocRect& rect);
    // Slot i removed (later slots move down, the side count follows); CLocExc_BadNumNote(i) unless
    // 0 <= i < note count. The ordered list holds again only after OrderNotes.
    void RemoveNote(int i);
    // Removes the notes of the other fill kind; the bounds recomputed when any went.
    void KeepNotesOfFill(bool filled);
    // Side counts from the slots, then the ordered list: highest code first, left-side heads stored first, a
    // right-side head first on equal codes.
    void OrderNotes();
    // The slot of the k-th ordered note (k < note count); OrderNotes first.
    CLocNoteSlot& Ordered(int k) { return notes[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])]; }
    void UpdateHeadRects();
    void UpdateBounds(bool recompute);
    // Erases the record's symbols in the mask; the number of notes visited.
    int MaskAreas(CPageMask& mask, bool accidentalsOnly, const CStaveMeasures& measures) const;
    // The end segment of the top (0) or bottom (1) end; CLocExc_NotRecognizedBeam when absent.
    CLocLineSegment& GetEndSegment(int end);

    // ---- the stem's ends (StemEnds.cpp) ----
    // Beam or flag lines at both ends; true when a line was found at either.
    bool FindStemEnds(CStaveMeasures& measures);
    // A white gap across the stem between `from` (exclusive) and `to`; true with its first and last rows.
    bool FindTipGap(int mode, int from, int to, int left, int right, int& gapFirst, int& gapLast) const;
    bool AttachBeamEnd(int tipRow, int leftReach, int rightReach, int thickness, double slope, int end);
    void ClearEndRecord(int end);
    // True when either end record counts a beam or flag line on either side.
    bool HasEndLines() const { return endRecords[0].HasLines() || endRecords[1].HasLines(); }
    void ExtendEndLines(int end, CStaveMeasures& measures);
    bool GetEndLineSpan(int end, int side, int& x, int& rowA, int& rowB) const;
    void RefitEndSegment(int end, CStaveMeasures& measures);
    // The end records set from the traced end segments, one line on each side a segment reaches past the stem
    // (AttachBeamEnd): what the head search knows of beams before beams are joined across stems.
    void AttachTracedEnds();

    // ---- marks and export (StemExport.cpp) ----
    // The articulation probes above and below the stem and its heads (bowings only with the run's "Bowings"
    // option): the flags and their rectangles; true when any mark was found.
    bool FindArticulations(CStaveMeasures& measures);
    // The same probes as the second pass of the stems runs them.
    bool FindBowings(CStaveMeasures& measures) { return FindArticulations(measures); }
    // A tenuto whose rectangle meets `rect` lengthened at both ends by a tenth of the stave height is dropped
    // (below first, then above): true when one was.
    bool ClearAttachmentFlags(const TLocRect& rect, const CStaveMeasures& measures);
    // The duration code the export gives the stem with the beam lines of end record `end`: 2 built from head
    // candidates, 3 open heads only, else 4 + the larger side count of the end's lines, else 4 + the flags.
    int ExportDurationCode(int end) const;
    // The stem as one chord of cursor `staff`'s staff: the chord event (linked to `beamData` when given), its
    // marks and fermata, one note per head (staffShift, when not 0, in place of every note's own) and the stem's
    // length; the stem is then marked exported. 0 when no chord event was made (no heads, or x in no measure),
    // else 1.
    int Export(IRecogPageBuilder& builder, int staff, int staffShift, int end, CBeamChunkData* beamData);

    // ---- the heads (HeadSearch.cpp) ----
    int FindNoteHeads(CStaveMeasures& measures);
    int AssignHeads(CStaveMeasures& measures);
    int PlaceTrials(CStaveMeasures& measures);
    // Staff and ledger lines in a window: rows into `rows` (codes into `codes`), top to bottom, at most
    // `capacity`; the number of ledger lines found outside the beam span.
    int FindLinePositions(const TLocRect& window, const TStaveRecord& stave, std::int32_t* rows, std::int32_t* codes,
                          int& count, int& topCode, TLocRect& ledgerRect, int capacity, const TLocRect& beamSpan,
                          CStaveMeasures& measures) const;
    // FindLinePositions on a head box with capacity min(d + 2, 20) and no beam span: the ledger lines beside a
    // head d ledger steps from the stave.
    int ExamineCandidate(const TLocRect& box, const TStaveRecord& stave, int limit, CStaveMeasures& measures) const;
    void AddTrial(const TLocRect& rect, int code, int side);
    void ResolveHeadConflicts(CStaveMeasures& measures);
    int MeasureNotes(CStaveMeasures& measures, int pass);
    void FindDots(CStaveMeasures& measures);
    void DecideDirection();
    void RecountEndLines(int end, CStaveMeasures& measures);
    // A stroke thinned to a pixel on a turned page may step a column aside where it meets its beam: the stem's own
    // column then stops short of the beam's far edge (at its near edge, or a staff line past it), while the beam's
    // last column beside the stem holds the stroke on to it, and the tip taken from the stem's end lies a line too
    // deep, so the further lines are looked for where the second one already lies. The tip of end record `end`
    // moves to the far end of that column's ink, on a side with lines, when it lies more than a third of a line
    // and at most one and a half lines beyond the tip and the stem's columns are paper on the rows between.
    void RaiseTipIntoBeamEnd(int end);
    int MeasureRunLength(int x, int row, int thickness, double slope, int direction) const;

    // ---- tremolo strokes (TremoloStrokes.cpp) ----
    // The bars of a tremolo when the ink `found` beside the stem in the rows `tipPart` between its heads and its
    // tip crosses the stem and leaves the tip clear (a flag leaves the stem at its tip, on one side): 1 to 4, else 0.
    int CountTremoloStrokes(const TLocRect& found, const TLocRect& tipPart, const CStaveMeasures& measures) const;

    // ---- a grace note left of the stem (GraceNotes.cpp) ----
    // 1 when a grace note stands left of the stem, with its rectangle and the staff code of its head; the
    // classifier judges the picture of the region that holds a short stem.
    int FindGraceNote(CStaveMeasures& measures, IGraceNoteClassifier& classifier, TLocRect& rect, int& code) const;
    // The region searched: from 1.5 open-head widths left of the bounds to 5 columns before them, over the bounds'
    // rows and the stave's; clipped to the page (empty without a stave or a page).
    TLocRect GraceRegion(const CStaveMeasures& measures) const;
    // 1 when the region holds a short stem of a grace note; the region is then narrowed to it and its head.
    int FindGraceStem(TLocRect& region, CStaveMeasures& measures) const;
    // The staff code of a grace head from the band of its lowest rows.
    int GraceHeadCode(const CStaveMeasures& measures, const TLocRect& band) const;

    // ---- repairs of the consolidation passes (StemRepairs.cpp) ----
    // Marks of MatchHeads, per note slot: 0 unmatched, 1 shared with the other stem, 2 in conflict with it.
    using TMatchMarks = std::array<std::int32_t, kNoteSlots>;
    // True when the stem holds two voices: beam or flag lines at both ends, or heads on both sides with the
    // stroke reaching 3/8 of the stave height beyond the heads at both ends.
    bool NeedsSplit(const CStaveMeasures& measures) const;
    // The upper part stays here as a stem up, the lower part goes to `newStem` as a stem down (by fill kind
    // when the fills are mixed); CLocExc_NoEmptyNote when more than 15 notes would go there.
    void SplitInto(CLocStem& newStem);
    void SplitByFill(CLocStem& newStem);
    // The pair rules: true when a stem is to be deleted, removeThis saying which (1 this, 0 the other). A stroke
    // through the other's accidental; open heads on the other's flag; heads claimed by both.
    bool ResolveAccidentalStroke(CLocStem& other, int& removeThis, const CStaveMeasures& measures);
    bool ResolveFlagHeads(CLocStem& other, int& removeThis, const CStaveMeasures& measures);
    bool ResolveOverlap(CLocStem& other, int& removeThis, const CStaveMeasures& measures);
    // Accidentals of this stem lying on one of the other's lose it; true when any did.
    bool DropSharedAccidentals(const CLocStem& other, const CStaveMeasures& measures);
    // On the copy of a cross-staff stem that stays: its heads lying on the other copy's stave get that stave's
    // staff codes and a staff shift (-1 when the other lies above).
    void TakeOverFrom(const CStaveMeasures& ownMeasures, const CLocStem& other, const CStaveMeasures& otherMeasures,
                      int otherAbove);
    // Dots running into the rest's rectangle are dropped or shrunk to what fits left of it; true when changed.
    bool ClipToRest(const TLocRect& rect);
    // The dots that fit in a dots rectangle: ((height / 4 + width) / ((height + 1) / 2) + 2) / 3, none for a
    // rectangle of no rows.
    static int DotsThatFit(const TLocRect& dotsRect);
    // Accidentals inside a key signature's rectangle are cleared unless one lies close before its head (onNote
    // 1, answered at once); true when anything was cleared or onNote set.
    bool HasAccidentalsIn(const TLocRect& rect, int& onNote);
    // 1 when the stem is to be deleted; otherwise its chord, dots, flags and stroke are tidied and its marks read.
    int IsInvalid(CStaveMeasures& measures);
    int StemPlausibility(const CStaveMeasures& measures, const CLocStem& other) const;
    bool MatchHeads(CLocStem& other, const TLocRect& r, TMatchMarks& mine, TMatchMarks& theirs, int& shared,
                    int& conflicts, int& minCode, int& maxCode);
    // The chord rules of the stem's direction; with marks only marked heads go. True when any head went.
    bool PruneDetachedHeads(const TMatchMarks* marks);
    void DropSide(int side);
    bool ClipStem(int top, int bottom);
    void DecideDots();

    CLocStemPart part;
    std::int32_t shared = 0;    // 1 once a copy of the stem went to another stave
    std::int32_t exported = 0;  // 1 once the stem went to the builder
    std::int32_t located = 0;   // 1 after the head search succeeded
    TLocRect bounds;          // the stem tables are ordered by this rectangle's left edge, right to left
    TLocRect stemLine;        // the stroke as the later stages adjust it
    TLocRect candidate;       // the stem candidate as the run search gave it
    std::int32_t direction = 0;
    std::array<CLocStemEnd, 2> endRecords{};      // 0 top, 1 bottom
    std::array<CLocLineSegment, 2> endSegments{};  // 0 top, 1 bottom
    std::array<CLocHeadTrial, kTrials> trials{};
    std::int32_t trialCount = 0;
    std::int32_t headCount = 0;  // notes in use, 0 .. 16
    std::array<CLocNoteSlot, kNoteSlots> notes{};
    std::array<std::int8_t, kNoteSlots> order = EmptyOrder();  // slot indices, highest code first; -1 past the count
    TLocRect headRect;
    TLocRect notesRect;  // heads and accidentals
    std::int32_t hasFilled = 1;
    std::int32_t fromCandidates = 0;  // built from head candidates: exports as a whole note
    std::int32_t leftHeads = 0;
    std::int32_t rightHeads = 0;
    std::int32_t ledger = 0;
    TLocRect ledgerRect;
    std::int32_t dots = 0;  // 0 to 3
    std::int32_t dotsRight = 0;
    std::int32_t flags = 0; // articulations: end zones (4, 8), attachments (0x100, 0x200), ...
    std::array<TLocRect, kMarkKinds> markRects{};  // rectangle k belongs to flag bit k (2, 3 the fermatas)
    std::int32_t flagMark = 1;
    std::int32_t flagCount = 0;
    std::int32_t tremoloStrokes = 0;  // bars across the stem (0 none), not flags
    TLocRect flagRegion;
    const CLocContext* set = nullptr;  // not owned
};
