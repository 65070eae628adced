#pragma once

// The recognition engine of one worker thread: the page's units and geometry, its run tables, its stave table and
// the staff-line accessor. Created with the worker and reused for every page it takes; the per-page tables are
// rebuilt for each page.
//
// Page units: dpi is the page's resolution (300 when it has none); the line unit u = dpi / 64 (1 below 128 dpi);
// the sixth S = dpi / 6, a sixth of an inch. Thresholds of every stage are written in these.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "recognition/BarlineTable.h"
#include "recognition/BraceStretchList.h"
#include "recognition/LongRun.h"
#include "recognition/PageGeometry.h"
#include "recognition/PageRecogniser.h"
#include "recognition/RecogOptions.h"
#include "recognition/RunImage.h"
#include "recognition/ShortRect.h"
#include "recognition/StaveCandidate.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveTable.h"

struct ImgBitmap;
class CLocContext;
class CStaveMeasures;
struct TNoteAccidentalRecord;
struct TProbeScale;
struct TMeasureZone;
struct TSymbolWorkBuffers;
class IProgress;
class IRecogPageBuilder;
struct TRecogPageJob;

class CRecogPage : public IPageRecogniser {
public:
    CRecogPage();
    explicit CRecogPage(const TRecogOptions& options);
    ~CRecogPage() override;
    CRecogPage(const CRecogPage&) = delete;
    CRecogPage& operator=(const CRecogPage&) = delete;

    // Page set-up: the units from the page's resolution and the geometry from its size, polarity 1 (the page is in
    // working polarity: a clear bit is ink). False, with nothing changed, for a page that is not 1-bit, is empty or
    // is over 32000 pixels a side. The page is not owned and must outlive the page's recognition.
    bool SetUpPage(const ImgBitmap* page, const TRecogOptions& options = {});
    // Both run tables of the page set up last; false when they could not be built.
    bool BuildRunTables();
    // Frees the run tables and clears the stave table.
    void ReleasePage();

    // The whole page: units and geometry from the job's picture, run tables, staves, the skew refusal (a turned
    // page on its first attempt fails with the skew measure in the job and never begins a page in the builder),
    // then the page's systems built, barlines, ossias and symbols. Every per-page table is released before it
    // returns, whatever the outcome. Non-zero on success.
    int RecognizePage(TRecogPageJob& job, IRecogPageBuilder& builder, IProgress* row) override;
    // The run tables of the page set up last and the staff detection on them: 1 when staves were looked for, 0
    // when a table could not be built or the page has no long runs.
    int PrepareRunTables();
    // The barlines of every stave into the page's barline rows (see the barline section below): 1, or 0 when the
    // page has no barline rows.
    int GetBarlines(TStaveTable& table);
    // After the builder made the page's systems: the rows of each system aligned, every barline handed to the
    // builder (it splits the system's measure column there) and the rows rewritten to one entry per barline.
    int AlignSystemBarlines(TStaveTable& table, IRecogPageBuilder& builder);
    // The ossia pass: measure by measure the zone above every stave searched for an ossia staff, each found one
    // inserted into the table before its stave, then the builder's ossia staves made. 0 when the row asks to
    // stop, else 1 (also when its work memory cannot be had: the user is told and the page goes on without).
    int FindOssias(TStaveTable& table, TRecogPageJob& job, IProgress* row, IRecogPageBuilder& builder);
    // Every barline of the page's rows into the barline localizer, with the space barlines that stand within two
    // units of one of them (flag 1).
    void FeedBarlines(const TStaveTable& table);
    // The symbol stage of the page, in twelve progress steps (recognition/symbols/SymbolStageDriver.cpp): 0 for a
    // page without staves, a cancel, refused memory or a stage that threw; on every way out once begun the
    // localizer set is emptied, the work memory freed and the progress stage closed.
    int RecognizeSymbols(TStaveTable& table, TRecogPageJob& job, IProgress* row, IRecogPageBuilder& builder);
    // The page's localizer set, reused for every page.
    CLocContext& GetLocalizers() { return *m_localizers; }
    // The two head sizes of a stave of height h: about a staff space and an eighth, and and a quarter (bytes).
    static std::pair<int, int> HeadSizes(int h);
    // Stave i made current, with the neighbours the per-stave stages read: -1 when there is none; ossia staves
    // passed over, and a split system's part on the far side passed over as a whole.
    static void SetStaveNeighbours(TStaveTable& table, int i);
    // The last stave of the system that `first` opens.
    int SystemEndOf(int first) const { return SystemEnd(first); }
    // Whether the run tables are held (between PrepareRunTables and the page's end).
    bool HasRunTables() const;

    std::int16_t GetDpi() const { return m_dpi; }
    std::int16_t GetUnit() const { return m_unit; }
    std::int16_t GetSixth() const { return m_sixth; }
    const TPageGeometry& GetGeometry() const { return m_geometry; }
    const TRecogOptions& GetOptions() const { return m_options; }
    const CRunImage& GetRunImage() const { return m_runImage; }
    // The page being recognised (working polarity: a clear bit is ink); null before SetUpPage.
    const ImgBitmap* GetPagePicture() const { return m_page; }
    TStaveTable& GetStaveTable() { return *m_staveTable; }
    const CStaveLines& GetStaveLines() const { return m_staveLines; }

    // The input clipped to the page [0, width] × [0, height]: false for an empty input or an empty result.
    bool ClipRect(TShortRect& out, const TShortRect& in) const;
    // Grows by dx on both sides and dy at top and bottom and clips to the page; true when no side was clipped.
    bool InflateRectClipped(TShortRect& rect, int dx, int dy) const;

    // Long horizontal runs (the first layer of staff detection). Every step works on the row table.
    // The long-run layer as staff detection runs it: build, extend, drop short, merge, extend twice, drop short,
    // filter by spacing. 1 when records were built; 0 when the page has none or the table overflowed.
    int FindLongRuns(TLongRunTable& table) const;
    // The segments of the page, top to bottom; -1 when more than the table holds (the table is then emptied).
    int BuildLongRuns(TLongRunTable& table) const;
    // Traces the band of rows that starts at y0 into a new record; the rows after y0 that belong to the band, or
    // -1 when the table is full (it is then emptied).
    int TraceLongRun(int y0, TLongRunTable& table, int halfWindow, int x0) const;
    // The extent of the ink around x on a row, short gaps bridged: length (0 when none) and right end.
    void RunExtentAt(int row, int x, int& length, int& end) const;
    // The single ink run holding x: length (0 in a gap or off the page) and right end.
    void RunLengthAt(int row, int x, int& length, int& end) const;
    // Bit 1 extends the right ends, bit 2 the left ends; then the mean length is updated. True when an end moved.
    bool ExtendLongRunEnds(TLongRunTable& table, int which) const;
    // side -1: the left end, +1: the right end. True when the end moved.
    bool ExtendLongRunEnd(TLongRun& record, int side) const;
    static void DropShortLongRuns(TLongRunTable& table, int minLength);
    int EstimateLineDistance(const TLongRunTable& table) const;
    void MergeLongRuns(TLongRunTable& table) const;
    int FilterLongRunsBySpacing(TLongRunTable& table) const;

    // Staff-line detection: fills the stave table from the long runs and groups the staves into systems. 1 when
    // long runs were found (the table then holds zero or more staves); 0 when the page has none, holds more staves
    // than the table takes, or a work buffer could not be had (after telling the user). A page that the skew
    // estimate finds turned is detected on a levelled copy; the table always describes the page itself.
    int FindStaves();
    // The staves of the long runs, top to bottom, then the system grouping: the number of staves, or -1 when the
    // page holds more than kRecogMaxStaves (the table is then emptied).
    int DetectStaves(TLongRunTable& table);
    // Staves whose lines were all traced away from the page's middle (`offMiddle`, by table index) and that are
    // ossias of the stave below them (a narrower staff whose lines lie closer by more than a unit, in that stave's
    // zone above: at most two stave heights over its top line) taken out of the table: the ossia pass finds them.
    void DropOssiaStaves(const std::array<bool, kRecogMaxStaves>& offMiddle);
    // How far the page's lines fall per column, from the skew estimate of the whole page: 0 when the page is level
    // within kDeskewDegrees.
    double EstimatePageFall() const;
    // Staff detection on the page sheared level by `fall` (rows per column), the staves then carried back onto the
    // page: the result of DetectStaves, or -2 when the sheared page has no long runs.
    int DetectStavesLevelled(double fall, TLongRunTable& table);
    // Gathers the lines of a stave from record k down into `candidate`: the long runs taken as lines (3 or more),
    // or 0. With `splitWidePair`, records k and k + 1 two line spacings apart take the line found between them.
    int AssembleStave(int k, TStaveCandidate& candidate, TLongRunTable& table, bool splitWidePair = false) const;
    // Traces rows y, y + 1, ... (at most `rows`) into the one-record table `scratch`: the rows scanned before one
    // gave a segment, or `rows` when none did.
    int ProbeLineInBand(int y, int rows, int halfWindow, int x0, TLongRunTable& scratch) const;
    void LineSlotFromLongRun(TLineSlot& slot, const TLongRun& record, int sixth) const;
    // Writes the candidate's five lines as the record at the table's cursor; false when refused.
    bool StoreStave(TStaveTable& table, const TStaveCandidate& candidate);
    static int LineYAt(int x, const TLineSlot& slot);

    // Refinement of a stave candidate. side 0: left ends, 1: right ends.
    void RefineCandidate(TStaveCandidate& candidate);
    static void ClusterLineEnds(TStaveCandidate& candidate, int side, int unit);
    int TrimStaveLines(TStaveCandidate& candidate, bool fill) const;
    // The rows between line i of a candidate and the line below it, at the middle of the shorter of the two; the
    // median of these gaps over the candidate's lines (0 without two lines).
    static int LineGap(const TStaveCandidate& candidate, int i);
    static int MedianLineGap(const TStaveCandidate& candidate);
    void ExtendLinePolylines(TStaveCandidate& candidate, int type, int side) const;
    // endIndex 0: the first point, 2: the last point. True when the end moved.
    bool FollowLineEnd(TLineProbe& probe, int endIndex, int type) const;
    // Non-zero when the end is settled.
    int ReachStaveEnds(TStaveCandidate& candidate, bool improve, int side);
    int ImproveEnds(TStaveCandidate& candidate, int& newEnd, TShortRect& window, int side);
    int FindLinePeak(int& start, int& peak, int lineDistance, int maximum, int floor,
                     std::span<const std::int16_t> projection) const;
    void FindProjectionGap(int& position, int length, bool forward, std::span<const std::int16_t> projection) const;

    // The finish of the stave table: ends and line rows re-measured, systems, clean points, skew, split systems.
    void RefineStaveEnds();
    // The rows of the five lines at a control point of the stave, from the thin runs of the window's columns.
    void RefineLineRows(const TShortRect& window, const TStaveRecord& stave, TStavePoint& point);
    bool FindStaveLeftEnd(TStaveRecord& stave, const TShortRect& window, int largest);
    bool FindStaveRightEnd(TStaveRecord& stave, const TShortRect& window, int largest);
    bool CheckStaveRightEnd(TStaveRecord& stave, int margin);
    // Moves the stave's ends to where its five lines stop together (the end points take the lines' rows there).
    void SettleStaveEndsOnLines(TStaveRecord& stave) const;
    // What the five lines of a stave do in one column.
    enum class ELineColumn {
        None,    // three or more lines have no ink there
        Broken,  // one or two lines have no ink there (a line broken by a speck of paper, or where it ends)
        Stroke,  // every line has ink there, some of it taller than a line (a stroke crossing them)
        Lines,   // every line passes as a thin run
    };
    ELineColumn LineColumnKind(const TStaveRecord& stave, int x) const;
    // The row of a line of the stave at x: linear between the control points, the end segments extended beyond.
    static double StaveLineRowAt(const TStaveRecord& stave, int line, int x);
    int GetSystems();
    void PairStaves();
    void CleanStavePoints();
    int MeasureSkew();
    int SplitSystemsAtGaps();
    // Whether a vertical line in `rect` connects at the stave: positive when it does.
    int TestStaveConnection(const TStaveRecord& stave, const TShortRect& rect, int a) const;
    // The columns that a line square to the stave's lines crosses over `height` rows, rounded up (0 on a level
    // stave): how far a barline of a turned page steps sideways along its height.
    static int StepColumns(const TStaveRecord& stave, int height);

    // Measurements shared by the symbol readers (recognition/symbols/ProfileMeasures.cpp, FindDot.cpp).
    // Profiles hold one entry per row or column of a rectangle, from its top row or left column.
    // The zero entries among the rectangle's rows.
    static int CountEmptyRows(const TShortRect& rect, std::span<const std::int16_t> rowProfile);
    // The smallest of profile[from, to); profile[from] when from >= to.
    static int MinInRange(std::span<const std::int16_t> profile, int from, int to);
    // The column of a stroke: the first index holding `key` (the profile's maximum), or the best entry within
    // `tolerance` of it once the profile has fallen back below both; -1 when nothing qualifies.
    static int FindPeakIndex(std::span<const std::int16_t> profile, int key, int tolerance);
    // The same from `start` down to 0.
    static int FindPeakIndexBackward(std::span<const std::int16_t> profile, int start, int key, int tolerance);
    // At most one falling stretch among the first `length` entries (true for length <= 1).
    static bool IsSinglePeaked(std::span<const std::int16_t> profile, int length);
    // Area of a ∩ b × 1000 / area of a; 0 when they do not overlap.
    static int OverlapPerMille(const TShortRect& a, const TShortRect& b);
    // The length of the ink run of column x (row y) through the point, with its [start, end); 0 on paper.
    int ColumnRunAt(int x, int y, int& start, int& end) const;
    int RowRunAt(int x, int y, int& start, int& end) const;
    // Run profiles over columns [left, right) (rows [from, to] for the row profile), one entry each into `out`,
    // with the largest entry and the smallest (4095 before any entry).
    void ProfileColumnRuns(int left, int right, int y, std::span<std::int16_t> out, int& largest, int& smallest) const;
    // The column runs through row y, with the run `skip` rows beyond the start (end) of the run or gap at the point
    // added when the point lies fewer than `reach` rows from that start (end).
    void ProfileColumnRunsBridged(int left, int right, int y, int skip, int reach, std::span<std::int16_t> out,
                                  int& largest, int& smallest) const;
    // The column runs through the rectangle's diagonal: top-left to bottom-right for direction >= 0, bottom-left to
    // top-right otherwise.
    void ProfileSlantedColumnRuns(const TShortRect& rect, int direction, std::span<std::int16_t> out, int& largest,
                                  int& smallest) const;
    // For each row: the end of the row run through (x, row) minus the larger of its start and `leftLimit`.
    void ProfileRowRunsRight(int from, int to, int x, int leftLimit, std::span<std::int16_t> out, int& largest,
                             int& smallest) const;
    // The row (column) of the range, both ends included, whose run through the fixed column x (row y) reaches
    // farthest to one side; runs of `limit` or longer count as 0. Ties: see the definitions. The first row
    // (column) of the range when no run qualifies.
    int RowWithLongestRunLeft(int from, int to, int x, int limit, int mode) const;
    int RowWithLongestRunRight(int from, int to, int x, int limit, int mode) const;
    int ColumnWithLongestRunBelow(int from, int to, int y, int limit, int mode) const;
    int ColumnWithLongestRunAbove(int from, int to, int y, int limit, int mode) const;
    // A small solid round blob in `rect`, minSize to maxSize pixels a side: its rectangle into `out` and its right
    // end (the first column after it) as the result; 0 when there is none. With rightMargin > 0 a dot must end
    // that far inside the rectangle's right edge. `rowProfile` takes the rectangle's rows; `work` two entries per
    // row of three times its height.
    std::int16_t FindDot(const TShortRect& rect, std::span<std::int16_t> rowProfile, std::span<std::int16_t> work,
                         int minSize, int maxSize, int rightMargin, TShortRect& out) const;

    // Accidentals in front of the heads of one stem (recognition/symbols/NoteAccidentals.cpp, NoteMarks.h). `heads`
    // in the stem's head order, `positions` their position codes; on return heads[i] holds the accidental's
    // rectangle and positions[i] its code for every head that has one, positions[i] 0 for the others. True when
    // a head got an accidental. At most 16 heads are read.
    bool RecognizeNoteAccidentals(std::span<TShortRect> heads, std::span<int> positions, const TStaveRecord& stave);
    // Left of column x (a head's left) at row yc of a stave of height h: the better of a sharp and a natural (code
    // 128 or 8), a flat, a double sharp; the score 0 .. 1000 (0 none), the sign's rectangle into `out`.
    int FindNoteSharpOrNatural(int x, int position, int yc, int h, TShortRect& out, const TStaveRecord& stave,
                               int& code) const;
    int FindNoteFlat(int x, int position, int yc, int h, TShortRect& out, const TStaveRecord& stave) const;
    int ScoreDoubleSharp(int x, int yc, int h, TShortRect& out) const;
    // The accidental of a head from its candidates: true when one was chosen.
    bool ChooseNoteAccidental(TNoteAccidentalRecord& record) const;

    // Articulation probes beyond a head group or a stem end `rect` (recognition/symbols/ArticulationProbes.cpp):
    // the OR of the flags found (NoteMarks.h), the marks' rectangles into `above` and `below`.
    int ProbeAboveBelow4(const TShortRect& rect, const TProbeScale& scale, TShortRect& above, TShortRect& below) const;
    int ProbeAbove2(const TShortRect& rect, const TProbeScale& scale, TShortRect& above) const;
    int ProbeAboveBelow16(const TShortRect& rect, const TProbeScale& scale, TShortRect& above, TShortRect& below) const;
    int ProbeBelowAbove128(const TShortRect& rect, const TProbeScale& scale, TShortRect& above,
                           TShortRect& below) const;
    int ProbeAboveBelow256(const TShortRect& rect, const TProbeScale& scale, TShortRect& above,
                           TShortRect& below) const;
    int ProbeAboveBelow1024(const TShortRect& rect, int ink, TShortRect& above, TShortRect& below) const;
    // Every probe in the stem stages' order (fermata, bowings when `bowings`, accent, strong accent, tenuto,
    // staccato when no fermata was found): the flags, and the rectangles of the marks by flag bit (bit k of the
    // flags into rects[k]).
    int ProbeArticulations(const TShortRect& rect, const TProbeScale& scale, bool bowings, TShortRect rects[12]) const;
    // The shape tests of the probes on one region: true when the mark is there, its rectangle into `out`. `below`
    // says the region lies below the note (arcs and wedges then open upwards, the tenuto is scanned from its top).
    // The thickness outputs of the wedge and arc tests: the mean widths of the two arms, -1 when the arms coincide.
    bool MatchAccentShape(const TShortRect& region, const TProbeScale& scale, TShortRect& out) const;
    bool MatchWedgeShape(const TShortRect& region, bool pointUp, const TProbeScale& scale, int thickness[2],
                         TShortRect& out) const;
    bool MatchFermataShape(const TShortRect& region, bool below, const TProbeScale& scale, int thickness[2],
                           TShortRect& out) const;
    bool MatchDownBowShape(const TShortRect& region, const TProbeScale& scale, TShortRect& out) const;
    bool MatchTenutoShape(const TShortRect& region, bool below, const TShortRect& rect, const TProbeScale& scale,
                          TShortRect& out) const;

    // Key signatures (recognition/symbols/KeySignature.cpp, AccidentalScorers.cpp). Position codes: 128 the bottom
    // line, 136 the top line, one step per half spacing. Key results: the count with 0x100 for sharps or 0x200 for
    // flats, 0 for none. `stave` is the stave being read.
    // The key right of rects[0] (the clef, or a zero-width rectangle at the stave start) read by the clef's
    // patterns: the result, the accidentals into rects[0 .. count - 1] in pattern order. stavePass is non-zero in
    // the stave pass (wider first window, start adjustments, a time signature ends the walk).
    int RecognizeKeySignature(int stavePass, int clefCode, TShortRect* rects, const TStaveRecord& stave);
    // One pattern walked from entry 0 of `rects` (eight entries, entry 0's top holding the accidental kind): the
    // accidentals found in a row, 0 .. 7. `retries`: a missing accidental is looked for an octave away.
    int WalkKeyPattern(TShortRect* rects, const std::uint8_t* pattern, const TStaveRecord& stave, bool shortWindow,
                       bool retries, bool stavePass);
    // The accidental of `kind` (16 sharp, 1 flat) at a position within the window: its score (0 none), the window
    // then holding it.
    int FindAccidentalAt(int kind, TShortRect& rect, int code, const TStaveRecord& stave);
    int FindSharpAt(TShortRect& rect, int code, const TStaveRecord& stave);
    // The natural at a position within the window, found as the sharp is (two strokes) and scored as a natural.
    int FindNaturalAt(TShortRect& rect, int code, const TStaveRecord& stave);
    int FindStrokePairAt(TShortRect& rect, int code, const TStaveRecord& stave, bool natural);
    // Whether the columns of `sign` hold a natural centred on row yc (hx the stave height): a left stroke reaching
    // higher and a right one reaching lower, each between a space and a third and three spaces long, their ends
    // centred on yc.
    bool HasNaturalStrokes(const TShortRect& sign, int yc, int hx) const;
    int FindFlatAt(TShortRect& rect, int code, const TStaveRecord& stave);
    // Scores 0 .. 1000 of a window holding a sharp, a natural or a flat centred on row yc; `out` takes the window
    // when accepted.
    int ScoreSharp(const TShortRect& rect, TShortRect& out, int yc, int halfWidth, int v, int hx) const;
    int ScoreNatural(const TShortRect& rect, TShortRect& out, int yc, int halfWidth, int v, int hx) const;
    int ScoreFlat(const TShortRect& rect, TShortRect& out, int yc, int hx) const;
    // The naturals right of `rect` that cancel `previousKey` (spans: the measure zone's rectangles, left to right):
    // the number of its accidentals cancelled, or 0; `rect` ends up over the naturals.
    int RecognizeKeyCancellation(int clefCode, int previousKey, TShortRect& rect, const TStaveRecord& stave,
                                 std::span<const std::int16_t> spans);
    // The naturals right of rect.right walked along the previous key's pattern (for pages whose measure zones give
    // no spans for them): the number of its accidentals cancelled, or 0; `rect` then spans the naturals' columns
    // with the last natural's rows.
    int ReadCancellingNaturals(int clefCode, int previousKey, TShortRect& rect, const TStaveRecord& stave);
    // Whether an accidental stands tight before a note head at its own height (ink within 0.6 of a space right of
    // it over its middle half space; with `orAStepAway` also a head a step above or below it): the note's own sign,
    // not one of a key or a cancellation.
    bool StandsBeforeAHead(const TShortRect& accidental, const TStaveRecord& stave, bool orAStepAway = false) const;
    // The row of a position code against the five line rows at one x.
    static int KeyPositionY(const TStavePoint& lines, int code);
    // The seven codes of the sharp (flat) pattern of a clef; null for a clef without patterns.
    static const std::uint8_t* KeyPattern(int clefCode, bool flats);

    // Time signatures (recognition/symbols/TimeSignature.cpp, TimeDigits.cpp, StartTimeShapes.cpp). Time results:
    // upper * 256 + lower, 4 common time, 2 cut time, 0 none.
    // The two numbers of the box: true when both were read and are accepted values.
    bool ReadTimeSignature(const TShortRect& region, int& numerator, int& denominator) const;
    void SplitTimeSignature(const TShortRect& region, TShortRect& upper, TShortRect& lower, int rows[5]) const;
    void FitDigitColumns(TShortRect& box) const;
    void FitDigitRows(TShortRect& box) const;
    // A digit group: 0, 1 .. 9, or 10 + d for a one followed by the digit d.
    int ReadDigits(TShortRect box, int l0, int l1, int l2) const;
    void TrimWideDigits(TShortRect& box, int l1) const;
    // Integer mean of v[a..b] (0 when a >= b); smallest and largest of v[a..b] with their first index (v[a] and a
    // when b < a). Ranges are clipped to the profile.
    static int ProfileMean(std::span<const std::int16_t> v, int a, int b);
    static int ProfileMin(std::span<const std::int16_t> v, int a, int b, int& index);
    static int ProfileMax(std::span<const std::int16_t> v, int a, int b, int& index);
    // One digit 0 .. 9 (never 7) of a box fitted around it; l1 the middle staff line's row.
    int ClassifyDigit(const TShortRect& box, int l0, int l1, int l2) const;
    // The white loop of a half of a digit: 0xFFFF none, else left side bits 8-9 and right side bits 0-1.
    int MeasureLoop(const TShortRect& half, int startRow, bool upper) const;
    int ClassifyLoops(const TShortRect& box, bool& certain) const;
    int ConfirmFour(const TShortRect& box, int l1) const;
    int ConfirmFive(const TShortRect& box) const;
    // What follows `r` on the stave: a time result, `r` then holding the sign's box.
    int ReadStartTimeSignature(TShortRect& r, const TStaveRecord& stave) const;
    // A time signature in the region of a key-signature candidate (its top and bottom set to the inner lines).
    int FindTimeSignatureAt(TShortRect& region, const TStaveRecord& stave) const;
    bool HasNoBarStrokes(const TShortRect& box, const TStaveRecord& stave) const;
    bool IsCutTimeSign(const TShortRect& box, const TStavePoint& lines) const;
    bool IsCommonTimeSign(const TShortRect& box, const TStavePoint& lines) const;

    // Measure zones and span lists (recognition/symbols/MeasureZones.cpp). A span list is a run of 16-bit words:
    // word 0 the index one past its last entry, word 1 the index of its first entry (words 2 and 3 free), then
    // entries of four words: start x, length, peak (the largest projection value in the span) and a fourth value
    // of the operation at hand; at most kSpanListWords words. A sorted point list has the same header, word 1 the
    // index of the entry inserted last, and at most kPointListWords words.
    static constexpr int kSpanHeader = 4;
    static constexpr int kSpanListWords = 1000;
    static constexpr int kPointListWords = 3000;
    // The zone above, the band and the zone below over the whole of `stave`, bounded by the staves above and
    // below (null when none) and by the page: 1.
    int GetStaveZones(const TStaveRecord* above, const TStaveRecord& stave, const TStaveRecord* below,
                      TMeasureZone& zone) const;
    // The zones of measure i of the table's current stave, between entries i - 1 and i of its barline row, with
    // the table's previous and next staves as neighbours (ossias passed over for the zone above); `seed`'s right
    // x bounds the measure's left x. 0 when there is no measure i.
    int GetMeasureZones(int i, TStaveTable& table, const TBarlineRow& row, const TShortRect& seed,
                        TMeasureZone& zone) const;
    // The spans of the projection (indexed from rect.left) reaching `threshold`, appended: the entries held.
    static int CollectSpans(int threshold, const TShortRect& rect, std::span<const std::int16_t> projection,
                            std::span<std::int16_t> list);
    // The three lists merged by start into `out`, each span widened by the unit: the entries of `out`.
    int MergeSpanLists(std::span<std::int16_t> out, std::span<std::int16_t> a, std::span<std::int16_t> b,
                       std::span<std::int16_t> c) const;
    // B's values taken from A's over the columns both cover: 0 when the rectangles do not meet.
    static int SubtractProjection(const TShortRect& a, std::span<std::int16_t> pa, const TShortRect& b,
                                  std::span<const std::int16_t> pb);
    // The entry put in order (first word, then second): 0 when the list is full.
    static int InsertSortedPoint(const std::array<std::int16_t, 4>& entry, std::span<std::int16_t> list);
    // Every span cut at its sharp vertical stroke (a rise and a fall of more than 2m/3 over two columns): the
    // stroke becomes an entry, the rest after it is searched on; a span without a stroke is dropped.
    void SplitSpans(int m, std::span<std::int16_t> list, const TShortRect& rect,
                    std::span<const std::int16_t> projection) const;
    // The merged spans of a measure zone re-fitted on the columns from the zone above to the zone below (the
    // spans above and below taken out) and cut by rows: entries become rectangles (left, top, right, bottom).
    void AnalyseZoneSpans(const TStaveRecord& stave, std::span<std::int16_t> merged,
                          std::span<const std::int16_t> above, std::span<const std::int16_t> below,
                          const TMeasureZone& zone);
    // The spans of the band, the zone above and the zone below (located symbols widened by the spacing taken
    // out first: `upper` for the band and the zone above, `lower` for the zone below) into work.spans[1 .. 3],
    // merged and analysed into work.spans[0]: 1, or 0 when the band is empty.
    int AnalyseMeasureZone(const TStaveRecord& stave, const TMeasureZone& zone, TSymbolWorkBuffers& work,
                           std::span<const TShortRect> upper, std::span<const TShortRect> lower);

    // Fret diagrams (recognition/symbols/FretDiagrams.cpp). A chord record is the 56 bytes the guitar-chord
    // localizer keeps: bytes 0 to 21 the chord's name fields (not read: zero), byte 22 the strings (high 4 bits)
    // and fret lines (low 4 bits), byte 23 the first fret (0), then one 16-bit value per string from the left,
    // low byte first: bits 0-3 the fret of its dot, bits 4-5 its marking (1 a dot or an open string, 2 muted).
    using TChordRecord = std::array<std::uint8_t, 56>;
    // The fret diagrams above stave `staveIndex` (its neighbours `above` and `below`, null when none), `zone`
    // its stave zones: every region found is appended to work.fretList and registered as a fret-diagram region
    // (stave -1), and its chord is handed to the guitar-chord localizer.
    void FindFretDiagrams(int staveIndex, const TStaveRecord* above, const TStaveRecord& stave,
                          const TStaveRecord* below, TSymbolWorkBuffers& work, const TMeasureZone& zone);
    // The gap shared by most of the neighbouring centres from index `start` on (a gap above 2a ends the walk; gaps
    // within (u + 1) / 2 are one class): 0 when it has fewer than 2 members or is below 2 units.
    int CollectPeaks(std::span<const int> centres, int a, std::size_t start) const;
    // Lines (first row or column, end) made regular about their most frequent spacing with `a` the expected gap:
    // a line among three crowded at the start dropped, lines between two at a spacing's distance removed, a
    // missing line between two at twice the spacing put in.
    void GroupByInterline(std::vector<std::pair<int, int>>& lines, int a) const;
    // Whether `box` over stave `stave` (the stave above: `above`) holds a fret diagram of strings about `gap`
    // apart; its chord into `chord`.
    bool ReadFretDiagram(const TStaveRecord& stave, const TStaveRecord* above, const TShortRect& box, int gap,
                         TChordRecord& chord) const;

    // The first zone pass of the zone scanner: dynamics and pedal marks between the staves (flags 0xC042).
    void RunFirstZonePass(TRecogPageJob& job, TStaveTable& table);
    // The row of the barline table that belongs to table index i: rows are counted over the staves that are no
    // ossia.
    static int BarlineRowOf(const TStaveTable& table, int i);

    // Note regions beside a stem (recognition/symbols/NoteRegions.cpp); `measures` gives the stave height and
    // head width and the transform buffer 4 the work space.
    // Entries above `limit` (none with 0) and jumps of more than 5 become -1; with `spikes` lone entries beside a
    // -1 go too; then the runs of -1 are filled: linearly between valid entries, rising from 0 at the start, and
    // held at the last valid entry (0 when none) at the end.
    static void CleanProfile(std::span<std::int32_t> profile, int limit, bool spikes);
    // The note-head segments right of the stem's column region.right - 1 in `region` (direction +1 down, -1
    // up): 0 to 6, their union into `out`.
    int SplitNoteRegion(const TShortRect& region, int direction, TShortRect& out, const CStaveMeasures& measures) const;
    // Head bands in the head-wide columns right of the stem (side 0: the stem's lower rows, else its upper
    // rows): head-height units found, the bands' union into `out`.
    int ScanSideColumns(const TShortRect& stem, int side, TShortRect& out, const CStaveMeasures& measures);

    // Barlines. Row s of each table belongs to stave s. Kinds and flags: recognition/BarlineTable.h.
    TBarlineTable& GetStaveBarlines() { return m_staveBarlines; }
    TBarlineTable& GetSpaceBarlines() { return m_spaceBarlines; }
    TProjectionRunList& GetRunList() { return m_runList; }
    // The runs of columns [left, right) of `rect` whose projection value (indexed from rect.left) reaches
    // `threshold`; the column that ends a run is skipped. Twice the number of runs (0 for a rectangle of no width).
    static int FindProjectionRuns(int threshold, const TShortRect& rect, std::span<const std::int16_t> projection,
                                  TProjectionRunList& runs);
    // The band of a stave the barline passes look at: from 4 spacings left of its first point to 2 spacings right
    // of its right end, one unit above and below its outer lines at both ends; clipped to the page.
    TShortRect StaveBand(const TStaveRecord& stave) const;
    // The columns of `window` (inside the stave's band) dark enough for a barline of the stave, projected and
    // found as runs into the run list: twice the number of runs.
    int FindStaveBandRuns(const TStaveRecord& stave, const TShortRect& window);
    // The typical ink of one column of every stave band (mostly its lines) into the records' column ink.
    void MeasureColumnInk(TStaveTable& table);
    // The lines inside stave s (the table's current stave) into its row.
    void ScanStaveBarlines(TStaveTable& table, int s);
    // Stave s, whose row the check through its system wrote, scanned as well: the lines the check did not find
    // (drawn inside the stave alone) join the row in x order with kind bit kBarInStave.
    void AddInStaveLines(TStaveTable& table, int s);
    // A thin or thick line of stave s whose run lies in columns [from, to), the nearest to their middle: its kind
    // (0 when there is none) and its entry.
    int FindStaveLineNear(int s, int from, int to, TBarlineRecord& found);
    // The run k of the run list, as the entry i of the current stave's row, measured and classified: kind 0 (no
    // barline), 1 (a short line), 2 (thin) or 4 (thick). `a` is the stave's column ink / 8 + its spacing. The
    // system classifier is for staves of a system of several staves, the single one for a stave alone (it asks
    // for a long column run through the stave).
    int ClassifySystemStaveCandidate(int k, int i, int a, TBarlineRecord& entry);
    int ClassifySingleStaveCandidate(int k, int i, int a, TBarlineRecord& entry);
    // The line near the middle of the projection of `rect` (in Projection()) at `level`: -1 (none; 0 when loose),
    // 0 (no barline width), 2 (thin) or 4 (thick), with its left x and width.
    int MeasureStaveLine(const TShortRect& rect, int level, int maxCount, int meanCount, int& x, int& width,
                         bool loose) const;
    // The line near the middle at maxCount - 2 units, widened at `level`: 0, 2 or 4, with its left x and width.
    int MeasureCandidateLine(const TShortRect& rect, int level, int maxCount, int& x, int& width) const;
    // The lines crossing the space between stave s and the stave above (joined to it) into s's space row; with
    // two or more, the barline flags of both staves say so.
    void FindSpaceBarlines(TStaveTable& table, int s);
    // The run k of the run list between the current stave and the one above, measured into `entry`: 0 (no line),
    // 2 or 4 (thin or thick, covering the band), 1, 2, 3, 5 or 6 (shorter lines, see the definition).
    int ClassifySpaceCandidate(int k, int i, int spacing, TBarlineRecord& entry);
    // Each system's space barlines into the space row of its first stave, in that stave's coordinates.
    void MergeSpaceBarlines(TStaveTable& table);
    // The merged space barlines of every system checked through all its staves.
    void VerifySystemsBarlines(TStaveTable& table);
    // Staves [first, end): every merged space barline checked, the links of staves on which most barlines stop
    // undone; the number of width classes.
    int VerifyGroupBarlines(TStaveTable& table, int first, int end, int noSpace);
    void VerifySystemBarline(TStaveTable& table, int index, int first, int end, int yTop, int noSpace);
    // The width of the line near the middle of the projection of `rect` at `level`: 0 (none), 2, 4 or 32 (wide).
    int MeasureLineWidth(const TShortRect& rect, int level, int& x, int& width) const;
    // MeasureCandidateLine's code on the columns of `rect`.
    int MeasureCentreLine(const TShortRect& rect, int level, int maxCount);
    // 1 when a line of the stave (its columns and the stave band) stops above and below the stave and stands
    // clear of its sides; 0 when refused.
    int TestBarlineEnds(const TStaveRecord& stave, const TShortRect& rect, int a);
    // 1 clear, 0 not, -1 or -2 heavy ink beside the line.
    int TestBarlineSides(const TStaveRecord& stave, const TShortRect& rect, int a);
    // 1 when the top (bottom) end of a line is acceptable for a barline of the current stave.
    int TestBarlineTop(const TBarlineRecord& e);
    int TestBarlineBottom(const TBarlineRecord& e);
    // A tall thin stroke with wavy edges in `rect` (narrowed to it when true); no height limit when 0.
    bool MeasureTallRegion(TShortRect& rect, int heightLimit, int periodLimit);
    bool MeasureTallRect(TShortRect& rect);
    // The ink run of a row around the point a quarter into [left, right] (or the first after it on paper):
    // left and right become its ends when it lies inside the range, else both -1 and false.
    bool FindRunInRange(int& left, int& right, int row) const;
    // The widths of the lines of staves [first, end) sorted into thin and thick: the number of width classes.
    int ClassifyBarlineWidths(TStaveTable& table, int first, int end);
    // Every row without its kind-0 entries, and close pairs and triples of lines looked at for repeat dots.
    void PairBarlines(TStaveTable& table);
    // Repeat dots beside the entry of the current stave (direction +1: right, -1: left): 1 sets kind bit 16.
    int FindRepeatDots(TBarlineRecord& entry, int direction, int mask, const TBarlineRecord& other);
    // Braces and brackets at the start of the staves: the brace flag words of every stave set from the curved
    // halves found at the stave starts and in the spaces between them, and from the straight strokes that link
    // neighbouring staves (recognition/StaveBraces.cpp).
    void FindStaveBraces(TStaveTable& table);
    // The stretches of `rect`'s columns whose projection (indexed from rect.left) reaches `level`, found from column
    // `from` leftwards and appended to `list` (at most four); a walk that passes the left edge leaves the pair
    // (left edge, left edge).
    static void FindProfileEdges(TBraceStretchList& list, std::span<const std::int16_t> projection,
                                 const TShortRect& rect, int from, int level);
    // Whether a depth profile (one entry per row offset of `rect`, see CRunImage::CumulateProfile) has the shape of
    // one half of a brace at the stave start, or in the space between two staves.
    bool TestStaveStartCurve(const TShortRect& rect, std::span<const std::int16_t> profile) const;
    bool TestSpaceStartCurve(const TShortRect& rect, std::span<const std::int16_t> profile) const;
    // Rows of the staves of each system made to agree index by index; the systems are the builder's when given and
    // it has any, else the stave table's.
    void BuildStaffItemRows(TStaveTable& table, IRecogPageBuilder* builder);
    // The first entry of every row of the builder's systems made the line at the stave start.
    void NormalizeStartBarlines(TStaveTable& table, IRecogPageBuilder& builder);

private:
    // The ink run of a run record nearest to position y (one holding y first) among those within `reach` of it;
    // false when there is none.
    static bool NearestInkRun(const std::int16_t* record, int y, int reach, int& start, int& end);
    int RowInk(int row, int a, int b) const;
    // The left edge of the `window` columns of a row that hold the most ink (the leftmost of equals).
    int DensestRowWindow(int row, int window) const;
    bool IsMostlyBlack(int row) const;
    // Projections into the page's work buffer, the rectangle clipped to the page first: the number of values
    // (0 for an empty rectangle, with zero statistics). The values stay in Projection() until the next call.
    int ProjectRowsClipped(TShortRect& rect, int& min, int& max, int& mean);
    int ProjectColumnsClipped(TShortRect& rect, int& min, int& max, int& mean);
    // The rows covered over `span` neighbouring columns (CRunImage::ProjectColumnsSpread), likewise.
    int ProjectColumnsSpreadClipped(TShortRect& rect, int span, int& min, int& max, int& mean);
    std::span<const std::int16_t> Projection() const { return m_projection; }
    int ColumnWithLongestRun(int from, int to, int y, int limit, int mode, bool below) const;
    // The dot finder's steps: the run of one row inside the tracked range, and one seed tried.
    bool GrowDotRow(int row, int minSize, int maxSize, int& rangeLeft, int& rangeRight, int& runStart,
                    int& runEnd) const;
    int TryDotSeed(const TShortRect& rect, int seedRow, int centre, int minSize, int maxSize, int rightMargin,
                   std::span<std::int16_t> work, TShortRect& out) const;
    // The staves of rows [first, last] of the table that form one system with `first` at the top: the last one.
    int SystemEnd(int first) const;
    // Barline measurements: the column statistics of a rectangle clipped to the page (count 0 when off it), with
    // `span` > 1 the rows covered over that many neighbouring columns (ProjectColumnsSpreadClipped), and whether a
    // rectangle has a row without ink (one off the page counts as empty).
    struct TColumnStrip {
        int count = 0, min = 0, max = 0, mean = 0;
    };
    TColumnStrip StripColumns(int left, int top, int right, int bottom, int span = 1);
    // From the middle column of p[0, n) outwards (right first, at most `reach` away) to the first that reaches
    // `level`, then the run [i, j) of columns at that level around it; false when none does.
    static bool FindLineNearMiddleOf(std::span<const std::int16_t> p, int n, int level, int reach, int& i, int& j);
    // The columns of the window of run k: `half` beyond its ends, not over the neighbouring runs, on the page.
    void CandidateColumns(int k, int half, int& left, int& right) const;
    // A stave's offset against the first stave of its system at x, interpolated between its ends' offsets.
    static int MergeOffsetAt(const TStaveRecord& stave, int x);
    bool HasEmptyRow(int left, int top, int right, int bottom);
    // The rows of the rectangle (clipped to the page) whose columns hold no ink.
    int CountInkGapRows(int left, int top, int right, int bottom);
    int ClassifyStaveCandidate(int k, int i, int a, TBarlineRecord& entry, bool single);
    // Whether a filled note head hangs on the line [x, x2) that crosses the current stave from y1 to y5: a solid
    // blob touching the line at the top line on its right (a stem going down) or at the bottom line on its left (a
    // stem going up). A barline has no head at either end.
    bool HeadAtLineEnd(int x, int x2, int y1, int y5);
    // Above 192 dpi: the ink around a line of the current stave's run k, [x, x2) wide, tells it from a stem or a
    // symbol; the kind, 1 for a line that stands out too little, or 0.
    int CheckLineSurroundings(int k, int x, int x2, int y1, int y5, int kind, bool single);
    // Moves the lines of the rows of a system's staves so that index i is the same line on each; the tolerance
    // grows with the system's size and carries over to the systems after.
    void AlignRows(const std::vector<int>& staves, int& tolerance);
    // Entry i of the rows of `staves` that lack a line within `tolerance` of minX, looked for on their staves
    // between their neighbouring lines and inserted at i when found: the number of staves that got it.
    int FindMissingLines(const std::vector<int>& staves, int i, int minX, int tolerance);
    bool SplitSystem(int first, int last, int gapStart, int gapEnd);

    TRecogOptions m_options;
    TRecogOptions m_runOptions;  // the options of the run, given at construction; each page starts from them
    std::int16_t m_dpi = 0;
    std::int16_t m_unit = 0;
    std::int16_t m_sixth = 0;
    TPageGeometry m_geometry;
    const std::uint8_t* m_bits = nullptr;  // the page's rows, bottom row first; not owned
    const ImgBitmap* m_page = nullptr;     // the page being recognised; not owned
    std::unique_ptr<TStaveTable> m_staveTable;
    const TStaveTable* m_staveTablePointer = nullptr;  // what the staff-line accessor reads; into m_staveTable
    CRunImage m_runImage;
    CStaveLines m_staveLines;
    std::vector<std::int16_t> m_projection;  // the work buffer of the projections of staff detection
    TBarlineTable m_staveBarlines;           // lines inside each stave
    TBarlineTable m_spaceBarlines;           // lines in the space above each stave
    TProjectionRunList m_runList;            // the candidate runs of the band being scanned
    std::vector<std::int16_t> m_bandProjection;  // the projection of the band being scanned
    std::unique_ptr<CLocContext> m_localizers;   // the page's localizer set; bound to the run image
};
