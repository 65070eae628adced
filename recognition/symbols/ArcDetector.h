#pragma once

// The last finder of a page's symbol stage: slur and tie arcs, crescendo and decrescendo hairpins and volta endings
// and tuplets of 3 grown from the long horizontal runs of every stave's band on the unmasked page, pruned, and handed to the page
// builder at the detector's turn in the export order. The localizer set owns one detector and clears it at the end
// of every page. Coordinates are page pixels (y downwards); integer divisions truncate toward zero.

#include <algorithm>
#include <memory>
#include <vector>

#include "recognition/RecogOptions.h"
#include "recognition/RecogPageBuilder.h"
#include "recognition/symbols/LocRect.h"

class CLocContext;
class CRunImage;
struct TStaveRecord;
struct TStaveTable;

// The measures of one stave as the detector uses them: its ends, the top line's row at its left end and slope,
// the staff space S, the column weight L, the height H, the open-head width W and the beam thickness T.
struct TArcStave {
    const TStaveRecord* record = nullptr;
    int left = 0;
    int right = 0;
    int y0 = 0;
    double slope = 0.0;
    int S = 0;
    int L = 0;
    int H = 0;
    int W = 0;
    int T = 0;

    int TopY(int x) const { return y0 + static_cast<int>((x - left) * slope); }
    int BottomY(int x) const { return TopY(x) + H; }
};

namespace arcgeom {

inline long long Area(const TLocRect& r) { return static_cast<long long>(r.Width()) * r.Height(); }

// The common part of two rectangles whose edges count as inside (touching rectangles meet).
inline bool InclusiveOverlap(const TLocRect& a, const TLocRect& b, TLocRect* common = nullptr)
{
    const TLocRect c{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                     std::min(a.bottom, b.bottom)};
    if (c.right < c.left || c.bottom < c.top)
        return false;
    if (common)
        *common = c;
    return true;
}

}  // namespace arcgeom

// A pixel of an arc's stroke on the page (column, row). Not the score's curve point: that one lives in page units.
struct TArcPixel {
    int x = 0;
    int y = 0;
    friend bool operator==(const TArcPixel&, const TArcPixel&) = default;
};

// A straight line from (x1, y1) to (x2, y2) with its length.
struct TEdgeLine {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    double length = 0.0;

    // The line's row at column x (y2 when the line is vertical).
    int YAt(int x) const;
    void Set(int ax, int ay, int bx, int by);
};

// A slur or tie arc, or a hairpin, as found. Its kind is the palette tool that inserts the same object by hand.
class CArcheInfo {
public:
    static constexpr int kTie = 16414;
    static constexpr int kLegato = 16436;
    static constexpr int kCrescendo = 16504;
    static constexpr int kDecrescendo = 16505;

    // Arcs: the run the arc grew from, moved to the stroke's edge; hairpins: the bounding box (rows inclusive).
    TLocRect box;
    int staff = 0;
    int kind = kTie;
    TEdgeLine lineA;  // hairpins: the crescendo's upper line, the decrescendo's lower line
    TEdgeLine lineB;  // the other line
    int exported = 0;
    TArcPixel leftEnd;
    TArcPixel rightEnd;
    TLocRect rect;  // the whole arc
    int bowsDown = 0;
    bool sags = false;  // a short arc whose stroke's middle lies beyond its thinner ends (GrowArc)

    bool IsHairpin() const { return kind == kCrescendo || kind == kDecrescendo; }
    bool IsSame(const CArcheInfo& o) const { return box == o.box && kind == o.kind && staff == o.staff; }
    // The rectangle from the left end to the right end, and from the higher end to the box bottom (bowing down)
    // or from the box top to the lower end.
    void UpdateRect();
    int LineAY(int x) const { return lineA.YAt(x); }
    int LineBY(int x) const { return lineB.YAt(x); }
};

// A volta ending's bracket: a line above a stave with a hook down at one end or both.
struct CEnding {
    int staff = 0;
    TLocRect rect;
    int number = 1;
    bool leftHook = false;
    bool rightHook = false;
};

// A tuplet of 3 (or a duplet, its bracket printing a 2): the two halves of its bracket, left and right of the
// number. An empty half is not found yet; the tuplet is complete with both.
struct CTriplet {
    int direction = 0;  // +1 below its notes (the number below), -1 above; 0 until set
    int staff = 0;
    int number = 3;  // the number printed: 3, or 2 for two notes in the time of three
    TLocRect box;
    TLocRect leftHalf;
    TLocRect rightHalf;

    bool IsComplete() const { return !leftHalf.IsEmpty() && !rightHalf.IsEmpty(); }
    // The half; the box becomes it when empty, else takes its top, bottom and outer side.
    void SetLeftHalf(const TLocRect& half);
    void SetRightHalf(const TLocRect& half);
    // Where the number should stand: beyond the box on the side away from the notes, between the halves (or `w`
    // wide beside the one half; empty with w <= 0 and a half missing).
    TLocRect GetGapRect(int w) const;
};

class CArcDetector {
public:
    // `image` is the run image the detector reads (not owned; null leaves Run without effect).
    CArcDetector(CRunImage* image, CLocContext& owner);
    CArcDetector(const CArcDetector&) = delete;
    CArcDetector& operator=(const CArcDetector&) = delete;
    ~CArcDetector() { Clear(); }

    // Scans every stave of the table, then prunes the arcs. The set's stave records may throw (CLocExc); what was
    // found stays until Clear.
    void Run(const TStaveTable& table);
    // Hands hairpins, ties and slurs, then the endings, to the builder through cursor `cursor`. The builder is in
    // insert mode while hairpins, ties and slurs are made, and out of it afterwards also when a creation throws.
    void Export(IRecogPageBuilder& builder, int cursor);
    void Clear();

    // True when some complete tuplet's box, grown by 10 pixels on every side, holds the rectangle.
    bool IsInTuplet(const TLocRect& rect) const;
    // True when some ending's rectangle contains the rectangle.
    bool IsInEnding(const TLocRect& rect) const;

    std::vector<std::unique_ptr<CArcheInfo>>& Arcs() { return m_arcs; }
    std::vector<std::unique_ptr<CEnding>>& Endings() { return m_endings; }
    std::vector<std::unique_ptr<CTriplet>>& Tuplets() { return m_tuplets; }
    // The minimum leg extent E: half the open-head width of the stave last scanned top-down.
    int GetMinLegExtent() const { return m_minLeg; }
    // The shortest row run a scan starts an arc from is one pixel longer than this: three quarters of the
    // open-head width. A tie between neighbouring heads is about one and a half head widths long, and its widest
    // row, thin and curved, is a little shorter than a head.
    int MinSegment() const { return 3 * m_st.W / 4; }
    // Shorter runs, from half the open-head width on (one pixel longer than this), start short ties only: between
    // neighbouring heads set close the painter's tie is shorter than a head, and its widest row often split by one
    // white pixel. With its strokes a pixel thinner that row, white pixel and all, is half a head wide.
    int MinShortSegment() const { return m_st.W / 2 - 1; }

    // ---- the steps, open to the tests ----
    // The measures of every stave of the table, from the set's stave records.
    void LoadStaves(const TStaveTable& table);
    // Makes stave k of the table the current one (loading the staves when their count differs); false when it has
    // no usable measures.
    bool SelectStave(const TStaveTable& table, int k);
    const TArcStave& Current() const { return m_st; }
    void ScanZone(const TLocRect& zone);
    void RouteSegment(const TLocRect& segment, bool topDown);
    // A run too short for a segment (MinShortSegment to MinSegment, one-pixel gaps bridged) is offered to the arc
    // builders alone, as a short tie that sags (see GrowArc).
    void RouteShortSegment(const TLocRect& segment, bool topDown);
    // The end of a run ending at e on row y, continued over one-pixel gaps by pieces no longer than MinSegment.
    int ShortRunEnd(int e, int y) const;
    void PruneArcs();
    bool FindCrescendo(const TLocRect& segment);
    bool FindDecrescendo(const TLocRect& segment);
    // With `shortRun` the segment is a short run and makes only a short arc whose stroke sags.
    bool BuildArc(const TLocRect& segment, bool topDown, bool shortRun = false);
    bool FindEnding(const TLocRect& segment);
    // A tuplet for every beam over exactly three stems with a printed 3 beyond the beam's middle, and for every
    // three neighbouring stems of a longer beam with a 3 beyond their middle (ArcTuplets.cpp); the implied
    // option's groups without a 3 are decided by their measures after recognition.
    void FindBeamTuplets();
    // `width`: the window's width (a head's when 0); a window wider than a head takes only a number clear of other
    // ink on both sides, wholly inside it, and no wider than a head and a quarter (a digit is narrower).
    bool FindBeamDigitThree(int x1, int y1, int x2, int y2, int d, const TArcStave& st, TLocRect& rect,
                            int width = 0) const;
    // The same search for a 3 or (with `twos`) a duplet's 2: the number found, or 0.
    int FindBeamNumber(int x1, int y1, int x2, int y2, int d, const TArcStave& st, TLocRect& rect, int width,
                       bool twos) const;
    // Whether the columns just left and right of `r` hold no ink over its rows (two pixels at most).
    bool Isolated(const TLocRect& r) const;
    // The nearest flagged rest of `stave` before a beamed pair whose first stem stands at x, `spacing` apart from
    // the second: into `rest`; false when there is none.
    bool RestBefore(int stave, int x, int spacing, const TArcStave& st, TLocRect& rest) const;
    // True when `rect` holds a printed 3 lying above (direction 0 or -1) or below (1) the notes of `stave`; the
    // rectangle is shrunk toward the digit as far as the tests got, also when the answer is no. With `refine` a
    // side cut to the digit lets the other side grow by as many columns of ink. When the window as a whole holds no
    // 3, its largest piece of ink is read alone (a neighbour's ink reaching in).
    bool FindDigitThree(TLocRect& rect, int direction, const TArcStave& stave, bool refine) const;
    // FindDigitThree on the window as it is, without looking at its pieces of ink one by one.
    bool ReadDigitThree(TLocRect& rect, int direction, const TArcStave& stave, bool refine) const;
    // The number a bracket prints, as FindDigitThree looks for a 3: 3, 2 (a duplet's), or 0 for neither.
    int FindTupletNumber(TLocRect& rect, int direction, const TArcStave& stave, bool refine) const;
    // The window shrunk to the digit's ink, rows and then columns, and its size that of a digit; false otherwise.
    bool DigitBox(TLocRect& rect, int direction, const TArcStave& stave, bool refine) const;
    // The shapes of a 3 (three strokes open on the left) and of a 2 (a bowl, a diagonal and a foot) in a digit's
    // box.
    bool IsThreeShape(const TLocRect& rect, const TArcStave& stave) const;
    bool IsTwoShape(const TLocRect& rect, const TArcStave& stave) const;
    // A top-down run outside the stave band is offered as a tuplet bracket or one half of it (never stops the
    // routing). A `piece` (a run too short for a segment) is a row's part of a slanted bracket line.
    void FindTupletBracket(const TLocRect& segment, bool piece = false);
    bool BuildTupletBracket(const TLocRect& segment, bool piece = false);
    // Lengthens the segment along its thin line at both ends; `bridge` steps over small white pieces; `top` (may
    // be null) receives the highest row reached, `endRows` (may be null) the rows of the line at its left and its
    // right end where it stepped to another row on the way (else the segment's top; with `rowsReached` the rows
    // reached at the ends whatever the way).
    void ExtendSegment(TLocRect& segment, bool bridge, int* top = nullptr, int* endRows = nullptr,
                       bool rowsReached = false) const;
    // A short flat arc with a 3 inside its curve becomes a tuplet: true then (also when a tuplet already covers
    // it), and the arc is not kept.
    bool TupletFromArc(const CArcheInfo& arc);
    // Each tuplet with one half looks for the other on the rows of its half: a long run beyond a centred 3.
    void CompleteTuplets();
    // True when the existing tuplet takes the new lone half as its missing half (a 3 must stand between them).
    bool MergeTuplet(CTriplet& existing, const CTriplet& half) const;
    // Adds the tuplet unless a complete tuplet's box already overlaps its box: false then.
    bool AddTuplet(std::unique_ptr<CTriplet> tuplet);
    // The rows the stave-gap limits a leg at (x, y): upper and lower.
    void GetGapLimits(int x, int y, int& upper, int& lower) const;
    bool IsCoveredHairpin(int i) const;
    // True when some tie or slur candidate of the list takes the new arc (drops it, is replaced by it or is joined
    // with it).
    bool IsMergedArc(const CArcheInfo& arc);

private:
    // The window read as a 3 or (with `twos`) a 2: the number, or 0.
    int ReadTupletNumber(TLocRect& rect, int direction, const TArcStave& stave, bool refine, bool twos) const;
    // A leg follower: its direction and whether it is a tracer of the outer builders.
    struct TLeg {
        bool up = false;
        bool left = false;
        bool tracer = false;
    };

    const CRunImage& Image() const { return *m_image; }
    bool Ink(int x, int y) const;
    bool RowRunAt(int x, int y, int& s, int& e) const;       // true for an ink run around (x, y)
    bool ColumnRunAt(int x, int y, int& s, int& e) const;
    int PageWidth() const;
    int PageHeight() const;
    const TArcStave* StaveOf(int k) const;

    bool IsThinStroke(const TLocRect& segment) const;
    // False when the segment lies on a staff line or inside the box of an arc or hairpin found already.
    bool IsFreeSegment(const TLocRect& segment) const;
    bool GrowArc(const TLocRect& segment, bool up, bool tracer, bool shortRun, CArcheInfo& arc) const;
    // Rows by which the middle of the stroke's column run under the segment's middle column lies beyond (away from
    // the bow's ends: below for an arc bowing down, above for one bowing up, `up`) the middle of the column run at
    // the end; 0 when either column is white there or the end's run is the taller (no tie thickens at its ends).
    int StrokeSag(TArcPixel end, const TLocRect& segment, bool up) const;
    bool BuildInner(const TLocRect& segment, bool up, bool shortRun);
    bool BuildOuter(const TLocRect& segment, bool up, bool shortRun);
    bool FollowLeg(const TLeg& leg, TArcPixel start, bool clamp, TArcPixel& end) const;
    bool Extrapolate(const TLeg& leg, TArcPixel start, int b, int s, int e, bool clamp, TArcPixel& end) const;
    bool HasThickCore(const CArcheInfo& arc) const;
    bool IsFalseOuterArc(const CArcheInfo& arc) const;
    bool IsFalseInnerArc(const CArcheInfo& arc) const;
    double LegFill(const CArcheInfo& arc) const;
    bool Merge(const CArcheInfo& n, int o);
    bool AttachPartialArc(const CArcheInfo& arc);

    bool FollowLineDown(bool left, TArcPixel& p) const;
    bool CheckHairpinShape(const CArcheInfo& hairpin, bool crescendo) const;
    bool AssignHairpinStaff(CArcheInfo& hairpin) const;
    bool KeepHairpin(std::unique_ptr<CArcheInfo> hairpin);

    int MeanStrokeHeight(int left, int y, int right, const TArcStave& stave) const;
    void ExtendLine(int& left, int& right, int y, int& top) const;

    bool ExportArc(CArcheInfo& arc, IRecogPageBuilder& builder, int cursor, bool slurAllowed);
    void ExportTuplet(const CTriplet& tuplet, IRecogPageBuilder& builder, int cursor) const;
    int ClampStaff(int k) const;
    bool Filtered(int i) const;

    CRunImage* m_image;
    CLocContext& m_owner;
    TRecogOptions m_options;
    std::vector<TArcStave> m_staves;
    TArcStave m_st;
    int m_k = 0;
    int m_minLeg = 0;
    std::vector<std::unique_ptr<CArcheInfo>> m_arcs;
    std::vector<std::unique_ptr<CEnding>> m_endings;
    std::vector<std::unique_ptr<CTriplet>> m_tuplets;
};
