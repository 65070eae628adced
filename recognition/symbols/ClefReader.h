#pragma once

// The clef reader of the symbol stage: which clef stands at the start of a stave, and which clef changes stand
// inside a measure. Three finders (F, G and C) cut candidate column spans out of a column profile of the staff
// band, build a box for each and rate it with their fuzzy shape scorer; at a stave start the three best scores
// decide, with a test for the two bars of a percussion clef when none convinces; inside a measure every candidate
// above the acceptance score becomes an item of the clef localizer, one per group of overlapping candidates.
//
// Clef codes: 0 none, 1 treble (G), 2 bass (F), 3, 4 and 5 C clefs by their height on the stave (lower,
// centred, higher), 10 percussion; a clef inside a measure carries 0x80 (0x81 G, 0x82 F, 0x83 to 0x85 C).
//
// Every measurement is a look-up in the page's run tables; rectangles that reach off the page are clipped before
// they are projected (the part off the page counts as paper).

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "recognition/ShortRect.h"
#include "recognition/StaveMeasures.h"
#include "recognition/StaveTable.h"

class CRecogPage;

enum class EClefMode { kStart, kMeasure };

inline constexpr int kClefTreble = 1;
inline constexpr int kClefBass = 2;
inline constexpr int kClefPercussion = 10;
inline constexpr int kClefInMeasureBit = 0x80;
// Score a candidate inside a measure must exceed to be accepted.
inline constexpr double kClefMeasureAccept = 0.86;
// Scores a start clef must exceed.
inline constexpr double kClefAcceptG = 0.64;
inline constexpr double kClefAcceptF = 0.66;
inline constexpr double kClefAcceptC = 0.55;

// The best scores of the three finders at a stave start (-1 when a finder scored no candidate).
struct TClefScores {
    double f = -1, g = -1, c = -1;
};
// What the start decision picks: a finder's box, or the percussion test.
enum class EClefChoice { kG, kF, kC, kPercussionTest };
EClefChoice ChooseStartClef(const TClefScores& scores);

// The candidates of one finder. In start mode the best is kept (a later one replaces it only when strictly
// higher); in measure mode a candidate above kClefMeasureAccept is accepted, one accepted candidate is held back,
// an overlapping newcomer replaces it when it scores at least as high, and a released candidate goes to `release`.
class CClefCandidates {
public:
    using TRelease = std::function<void(const TShortRect& box, int code)>;
    CClefCandidates(EClefMode mode, TRelease release)
        : m_mode(mode)
        , m_release(std::move(release))
    {
    }

    // True when the candidate was accepted (measure mode) or became the best (start mode).
    bool Offer(const TShortRect& box, double score, int code);
    // Releases the held candidate (measure mode).
    void Flush();

    double BestScore() const { return m_bestScore; }
    const TShortRect& BestBox() const { return m_bestBox; }
    int BestCode() const { return m_bestCode; }

private:
    EClefMode m_mode;
    TRelease m_release;
    double m_bestScore = -1;
    TShortRect m_bestBox {};
    int m_bestCode = 0;
    bool m_held = false;
    TShortRect m_heldBox {};
    double m_heldScore = 0;
    int m_heldCode = 0;
};

class CClefReader {
public:
    // The reader of one stave of the page (its lines from the record).
    CClefReader(const CRecogPage& page, const TStaveRecord& stave);

    // The clef at the stave start: its code, its box into `out` (never starting left of the stave's start x).
    int ClassifyClef(TShortRect& out);
    // The clef changes inside the zone box `zone` of stave `stave`: each accepted one goes to `add` (box, code
    // with 0x80) after its top-left point was put into the point list. The code (without 0x80) of the rightmost
    // clef added, 0 when none.
    using TAddItem = std::function<void(const TShortRect& box, int code)>;
    int ClassifyClefInMeasure(const TShortRect& zone, const TAddItem& add);

    // The scorers: 0 .. 1; the extent they measured is written back into `box` once past their size tests.
    double ScoreFClef(TShortRect& box, EClefMode mode);
    double ScoreGClef(TShortRect& box, EClefMode mode);
    // The C scorer takes a smaller figure inside a measure (a clef change is set smaller than a stave's clef).
    double ScoreCClef(TShortRect& box, EClefMode mode = EClefMode::kStart);
    // The features of the last scoring (the score in the entry after the last feature).
    std::span<const TFuzzyFeature> LastFeatures() const
    {
        return std::span<const TFuzzyFeature>(m_features.data(), static_cast<std::size_t>(m_featureCount));
    }

    // The octave clef of a treble or bass clef `code` read in `box` when the small 8 stands below or above it
    // (6 treble up, 7 treble down, 8 bass up, 9 bass down; the box then takes in the figure); otherwise `code`.
    int OctaveClef(int code, TShortRect& box) const;

    // The G scorer's first feature (the figure's top against the box's top, in box heights) with its corners.
    static TFuzzyFeature GClefTopFeature(EClefMode mode, double value);
    // Two bars of a percussion clef in the band `band` (with its column profile): a positive score with their box.
    double PercussionScore(const TShortRect& band, std::span<const int> profile, TShortRect& out) const;
    // The stave band at the left and right columns of `box`; the staff height there.
    int StaveBandAt(const TShortRect& box, TShortRect& atLeft, TShortRect& atRight) const;
    // The four staff spaces of `box`: first and last row of each, relative to the box's top.
    std::array<std::array<int, 2>, 4> StaffSpaceRows(const TShortRect& box) const;
    // The span of the profile above `threshold` around `start` (dips allowed): the peak value with the span and
    // the peak's column, or -1 when profile[start] is not above the threshold.
    static int PeakRange(std::span<const int> profile, int threshold, int& start, int& end, int& peakColumn);
    // The C clef code of a scored box against the band rows it was cut from.
    static int CClefCode(const TShortRect& box, int bandTop, int bandBottom);

    // The sorted point list of the zone (top-left points of the clefs added inside measures).
    const std::vector<std::int16_t>& Points() const { return m_points; }

private:
    struct TRun {
        bool black = false;
        int start = 0, end = 0; // [start, end)
    };
    // Row (column) record i of the run image; null off the page.
    const std::int16_t* Record(bool rows, int i) const;
    // The run around a position of a line of length `limit`, as the run image answers it.
    static TRun RunOnLine(const std::int16_t* record, int position, int limit);
    TRun RowRun(int x, int y) const;
    TRun ColumnRun(int x, int y) const;
    // The black run of row y (`rows`) or column x through (x, y) with white gaps of at most `gap` pixels inside
    // it bridged (the specks of a noisy scan); a white run longer than that as RowRun or ColumnRun gives it.
    TRun RunBridged(bool rows, int x, int y, int gap) const;
    bool Black(int x, int y) const { return RowRun(x, y).black; }
    // Projections of the rectangle clipped to the page, one entry per row (column) of the unclipped rectangle.
    void RowProfile(const TShortRect& rect, std::vector<int>& out) const;
    void ColumnProfile(const TShortRect& rect, std::vector<int>& out) const;
    TStavePoint LinesAt(int x) const;
    // The staff-line rows of a row profile (`ink` per row): rows holding at least `level`, the first row after
    // each run of them, and the row before a run unless the row three above the run followed a run (with
    // `inkBefore`, only when that row holds ink).
    static std::vector<char> StaffLineRows(const std::vector<int>& ink, int level, bool inkBefore);
    // The mean (sum + n / 2) / n of profile rows [a, b], those marked in `skip` (when given) left out; 0 for none.
    static int RoundedMean(const std::vector<int>& p, int a, int b, const std::vector<char>* skip = nullptr);
    // Feature `index` of the scorer's record with its weight, trapezoid corners and value.
    void SetFeature(int index, double weight, double a, double b, double c, double d, double value);
    double Finish(int count);
    // The spans of `profile` above `threshold` (PeakRange from column 1 on), each one handed to `handle`, and
    // again joined to each of the `remembered` spans before it that it reaches over (at most hb columns in all,
    // gaps of at most hb / 2).
    static void WalkPeakSpans(std::span<const int> profile, int threshold, int hb,
                              const std::function<void(int s, int e)>& handle, int remembered = 2);

    // The figure 8 beyond the outer staff line on the side `below` of a clef in `box`, its ink reaching at least
    // `least` spaces past the line: true with the figure's box.
    bool OctaveFigure(const TShortRect& box, bool below, double least, TShortRect& figure) const;
    // F scorer parts.
    double FDots(const TShortRect& x, int t, int b, int& rightmost, bool& stripCounted);
    double FLowerOutline(const TShortRect& x, const std::vector<int>& rows, int b, int m) const;
    double FRightCurve(const TShortRect& x, int t, int b, int p) const;
    double FUpperOpening(const TShortRect& x, int t, int b) const;
    // G scorer parts (rows in page coordinates; `excluded` indexed from extTop).
    double GUpperLoop(
        const TShortRect& x, int i, int j, int f, int g, int extTop, const std::vector<char>& excluded) const;
    double GCrossingStroke(
        const TShortRect& x, int i, int j, int f, int g, int extTop, const std::vector<char>& excluded) const;
    double GLowerBowl(const TShortRect& x, int i, int j, int f, int g, int extTop, const std::vector<char>& excluded,
        bool& failed) const;
    // The finders: candidates cut from the column profile `v` of `search` (band boxes `a` at its left end and
    // `b` at its right end), scored and offered to `keep`.
    void FindFClef(EClefMode mode, const TShortRect& a, const TShortRect& b, const TShortRect& search, int staffHeight,
        std::vector<int>& v, CClefCandidates& keep);
    void FindGClef(EClefMode mode, const TShortRect& a, const TShortRect& b, const TShortRect& search,
        std::vector<int>& v, CClefCandidates& keep);
    void FindCClef(EClefMode mode, const TShortRect& a, const TShortRect& b, const TShortRect& search,
        std::vector<int>& v, CClefCandidates& keep);
    // The box of profile columns [s, e] of `search`, its rows interpolated between the band boxes when they slope
    // by more than `slope` rows.
    static TShortRect CandidateBox(
        const TShortRect& a, const TShortRect& b, const TShortRect& search, int s, int e, int slope);
    // C scorer: the two trends of one half of the figure, or false when no starting run was found.
    bool CCurve(const TShortRect& x, int f, int g, int fh, int extTop, const std::vector<char>& excluded,
        double& startTrend, double& endTrend) const;

    const CRecogPage& m_page;
    TStaveRecord m_stave;
    int m_unit = 1;
    int m_width = 0, m_height = 0;
    std::array<TFuzzyFeature, 12> m_features {};
    int m_featureCount = 0;
    std::vector<std::int16_t> m_points;
};
