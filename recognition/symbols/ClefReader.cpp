// The clef reader: the start of a stave and the clef changes inside measures, the three finders that cut
// candidates out of a column profile, the start decision with its percussion test, and the measurements the
// scorers share.
//
// Choices where the rules are silent, and mended faults:
// - Every projected window is clipped to the page first; the part off the page counts as paper.
// - The F finder's span walk stops after a bounded number of rounds (a walk that no longer moves on ends).
// - The percussion test counts the bars between the outer staff lines (a quarter space inside them); the band
//   that holds the lines gives a bar two spaces long more than 2.2 spaces of ink where lines are thick. The bars
//   must stand more than a quarter space apart (the music font's percussion clef sets them a third of a space
//   apart, which a limit of 0.4 spaces refuses), and a bar's count is compared with 1.8 and 2.2 spaces unrounded
//   (at small sizes the rounded 2.2 spaces falls on the bar's own length).
// - A clef change found in a measure hands the stage its code without 0x80: the code of the rightmost clef found,
//   the one in force at the measure's end.
//
// Widened to read the program's music font (measured at 150, 300 and 600 dpi, interlines 1.25 to 2.25 mm):
// - At a stave start the C finder looks one space lower when the band's middle rows give it no candidate. A C
//   clef on the bottom line covers only the lower half of those rows: its bars reach 24 of the threshold's 26 at
//   300 dpi and 1.75 mm (no span at any size), while the scorer gives its box 0.69 to 0.75 (above 0.55); one space
//   lower the finder cuts it and the scorer's box reads code 3.
// - The C finder joins a span to the three spans before it, not two. The smaller glyph of a clef change on the
//   middle line shows four spans in the middle rows (thick bar, thin bar, the two curves), so the candidate over
//   the whole glyph was never formed and the best one (thin bar and curves) scored 0.63; the whole glyph scores
//   0.90 to 0.92 at 300 and 600 dpi, above the acceptance of 0.86.
//
// Widened to read clefs engraved elsewhere:
// - At a stave start the C finder also cuts its spans from the column profile of the whole band. The alto clef of
//   the Leipzig font keeps its two curves in the outer spaces: in the middle rows only its bars rise above the
//   threshold, the candidate over them alone is too slim, and every alto stave read no clef (notes a third off).
//   Over the whole band the bars and the curves form one span that the scorer gives 0.98.
// - A treble or bass clef found at a stave start is looked at for the small 8 of an octave clef (ClefOctave.cpp).
// - Inside a measure the C finder also cuts spans one space higher and one space lower than the middle rows. The
//   smaller glyph of a change to a tenor clef (Bravura's, C on the fourth line) stands high: the middle rows hold
//   its bars and only the thin lower ends of its curves, which stay below the threshold, and the change was never
//   a candidate (the staff kept its bass clef). The candidates of the three windows are offered in the order of
//   their left edges, so that one clef seen in several windows is one group of overlapping candidates.
#include "recognition/symbols/ClefReader.h"

#include <algorithm>
#include <cstdlib>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"

EClefChoice ChooseStartClef(const TClefScores& s)
{
    if (s.g <= kClefAcceptG && s.f <= kClefAcceptF && s.c <= kClefAcceptC)
        return EClefChoice::kPercussionTest;
    if (s.g > kClefAcceptG && s.g >= s.f && s.g >= s.c)
        return EClefChoice::kG;
    if (s.f > kClefAcceptF && s.f >= s.c)
        return EClefChoice::kF;
    if (s.c > kClefAcceptC)
        return EClefChoice::kC;
    return EClefChoice::kPercussionTest;
}

bool CClefCandidates::Offer(const TShortRect& box, double score, int code)
{
    if (m_mode == EClefMode::kStart) {
        if (score <= m_bestScore)
            return false;
        m_bestScore = score;
        m_bestBox = box;
        m_bestCode = code;
        return true;
    }
    if (score <= kClefMeasureAccept)
        return false;
    if (m_held && ShortRectOverlaps(box, m_heldBox)) {
        if (score < m_heldScore)
            return true;
    } else {
        Flush();
    }
    m_held = true;
    m_heldBox = box;
    m_heldScore = score;
    m_heldCode = code;
    return true;
}

void CClefCandidates::Flush()
{
    if (!m_held)
        return;
    m_held = false;
    if (m_release)
        m_release(m_heldBox, m_heldCode);
}

CClefReader::CClefReader(const CRecogPage& page, const TStaveRecord& stave)
    : m_page(page)
    , m_stave(stave)
    , m_unit(std::max<int>(page.GetUnit(), 1))
    , m_width(page.GetGeometry().width)
    , m_height(page.GetGeometry().height)
{
    m_points.assign(CRecogPage::kPointListWords, 0);
    m_points[0] = CRecogPage::kSpanHeader;
}

const std::int16_t* CClefReader::Record(bool rows, int i) const
{
    const CRunImage& image = m_page.GetRunImage();
    return rows ? image.GetRowRecord(i) : image.GetColumnRecord(i);
}

CClefReader::TRun CClefReader::RunOnLine(const std::int16_t* record, int position, int limit)
{
    TRun run;
    run.start = position;
    if (!record || position < 0) {
        run.start = run.end = 0;
        return run;
    }
    if (position >= limit) {
        run.start = run.end = limit;
        return run;
    }
    run.black = CRunImage::FindRunInRecord(record, run.start, run.end, limit) == 0 && run.end > run.start;
    return run;
}

CClefReader::TRun CClefReader::RowRun(int x, int y) const
{
    return RunOnLine(Record(true, y), x, m_width);
}

CClefReader::TRun CClefReader::ColumnRun(int x, int y) const
{
    return RunOnLine(Record(false, x), y, m_height);
}

CClefReader::TRun CClefReader::RunBridged(bool rows, int x, int y, int gap) const
{
    // Along a row the position is x and the line y; along a column the other way round.
    const int limit = rows ? m_width : m_height;
    const auto at = [&](int position) { return rows ? RowRun(position, y) : ColumnRun(x, position); };
    TRun run = at(rows ? x : y);
    if (!run.black) {
        // A speck of paper inside the ink: the black runs on both sides joined over it.
        if (run.end - run.start > gap || run.start <= 0 || run.end >= limit)
            return run;
        const TRun before = at(run.start - 1), after = at(run.end);
        if (!before.black || !after.black)
            return run;
        run = { true, before.start, after.end };
    }
    while (run.start > 0) {
        const TRun white = at(run.start - 1);
        if (white.black || white.end - white.start > gap || white.start <= 0)
            break;
        const TRun more = at(white.start - 1);
        if (!more.black)
            break;
        run.start = more.start;
    }
    while (run.end < limit) {
        const TRun white = at(run.end);
        if (white.black || white.end - white.start > gap || white.end >= limit)
            break;
        const TRun more = at(white.end);
        if (!more.black)
            break;
        run.end = more.end;
    }
    return run;
}

void CClefReader::RowProfile(const TShortRect& rect, std::vector<int>& out) const
{
    out.assign(static_cast<std::size_t>(std::max(rect.Height(), 0)), 0);
    TShortRect clipped;
    if (!m_page.ClipRect(clipped, rect))
        return;
    for (int y = clipped.top; y < clipped.bottom; ++y)
        out[static_cast<std::size_t>(y - rect.top)] = CRunImage::CountInk(Record(true, y), clipped.left, clipped.right);
}

void CClefReader::ColumnProfile(const TShortRect& rect, std::vector<int>& out) const
{
    out.assign(static_cast<std::size_t>(std::max(rect.Width(), 0)), 0);
    TShortRect clipped;
    if (!m_page.ClipRect(clipped, rect))
        return;
    for (int x = clipped.left; x < clipped.right; ++x)
        out[static_cast<std::size_t>(x - rect.left)]
            = CRunImage::CountInk(Record(false, x), clipped.top, clipped.bottom);
}

TStavePoint CClefReader::LinesAt(int x) const
{
    return CStaveLines::RowsAt(m_stave, x);
}

std::vector<char> CClefReader::StaffLineRows(const std::vector<int>& ink, int level, bool inkBefore)
{
    const std::size_t n = ink.size();
    std::vector<char> full(n, 0), excluded(n, 0), afterRun(n, 0);
    for (std::size_t r = 0; r < n; ++r)
        full[r] = ink[r] >= level ? 1 : 0;
    for (std::size_t r = 0; r < n; ++r) {
        if (full[r]) {
            excluded[r] = 1;
            if (r >= 1 && !full[r - 1] && !excluded[r - 1] && (!inkBefore || ink[r - 1] > 0)
                && !(r >= 3 && afterRun[r - 3]))
                excluded[r - 1] = 1;
        } else if (r >= 1 && full[r - 1]) {
            excluded[r] = 1;
            afterRun[r] = 1;
        }
    }
    return excluded;
}

int CClefReader::RoundedMean(const std::vector<int>& p, int a, int b, const std::vector<char>* skip)
{
    long sum = 0;
    int n = 0;
    for (int i = std::max(a, 0); i <= b && i < static_cast<int>(p.size()); ++i)
        if (!skip || !(*skip)[static_cast<std::size_t>(i)]) {
            sum += p[static_cast<std::size_t>(i)];
            ++n;
        }
    return n == 0 ? 0 : static_cast<int>((sum + n / 2) / n);
}

void CClefReader::SetFeature(int index, double weight, double a, double b, double c, double d, double value)
{
    TFuzzyFeature& f = m_features[static_cast<std::size_t>(index)];
    f = TFuzzyFeature {};
    f.weight = weight;
    f.a = a;
    f.b = b;
    f.c = c;
    f.d = d;
    f.value = value;
}

void CClefReader::WalkPeakSpans(std::span<const int> profile, int threshold, int hb,
                                const std::function<void(int s, int e)>& handle, int kept)
{
    std::array<std::array<int, 2>, 3> remembered {};
    kept = std::clamp(kept, 1, static_cast<int>(remembered.size()));
    int count = 0;
    for (int p = 1; p < static_cast<int>(profile.size());) {
        int s = p, e = p, peak = 0;
        if (PeakRange(profile, threshold, s, e, peak) < 0) {
            ++p;
            continue;
        }
        handle(s, e);
        int reached = s;
        for (int k = 0; k < count; ++k) {
            const auto& r = remembered[static_cast<std::size_t>(k)];
            if (e - r[0] > hb || reached - r[1] > hb / 2)
                break;
            handle(r[0], e);
            reached = r[0];
        }
        for (int k = kept - 1; k > 0; --k)
            remembered[static_cast<std::size_t>(k)] = remembered[static_cast<std::size_t>(k - 1)];
        remembered[0] = { s, e };
        count = std::min(count + 1, kept);
        p = e + 1;
    }
}

double CClefReader::Finish(int count)
{
    m_featureCount = count + 1;
    return FuzzyTrapezoidScore(m_features.data(), count + 1);
}

int CClefReader::StaveBandAt(const TShortRect& box, TShortRect& atLeft, TShortRect& atRight) const
{
    const TStavePoint l = LinesAt(box.left), r = LinesAt(box.right);
    const int left = std::max<int>(box.left, 0), right = std::min<int>(box.right, m_width);
    ShortRectSet(atLeft, left, std::max(l.y[0], 0), right, std::min(l.y[4], m_height));
    ShortRectSet(atRight, left, std::max(r.y[0], 0), right, std::min(r.y[4], m_height));
    return (m_unit + (l.y[4] - l.y[0]) + (r.y[4] - r.y[0]) + 1) / 2;
}

int CClefReader::PeakRange(std::span<const int> v, int threshold, int& start, int& end, int& peakColumn)
{
    const int n = static_cast<int>(v.size());
    const int p = start;
    if (p < 0 || p >= n || v[static_cast<std::size_t>(p)] <= threshold)
        return -1;
    int peak = -1;
    int i = p;
    for (; i >= 0 && v[static_cast<std::size_t>(i)] > threshold; --i)
        if (v[static_cast<std::size_t>(i)] > peak) {
            peak = v[static_cast<std::size_t>(i)];
            peakColumn = i;
        }
    start = i + 1;
    const int low = 5 * threshold / 6;
    int dips = 0;
    end = n - 1;
    for (int j = p + 1; j < n; ++j) {
        const int value = v[static_cast<std::size_t>(j)];
        if (value <= low) {
            end = j - 1;
            break;
        }
        if (value <= threshold) {
            if (++dips > threshold / 4) {
                end = j - 1;
                break;
            }
        } else {
            dips /= 4;
        }
        if (value > peak) {
            peak = value;
            peakColumn = j;
        }
    }
    return peak;
}

int CClefReader::CClefCode(const TShortRect& box, int bandTop, int bandBottom)
{
    const int d1 = box.top - bandTop, d2 = bandBottom - box.bottom;
    if (std::abs(d1 - d2) < (bandBottom - bandTop + 2) / 4)
        return 4;
    return d1 < d2 ? 5 : 3;
}

TShortRect CClefReader::CandidateBox(
    const TShortRect& a, const TShortRect& b, const TShortRect& search, int s, int e, int slope)
{
    int top = search.top, bottom = search.bottom;
    const int n = search.Width();
    if (std::abs(b.top - a.top) > slope && n > 0) {
        top = a.top + (b.top - a.top) * s / n;
        bottom = a.bottom + (b.bottom - a.bottom) * s / n;
    }
    TShortRect box;
    ShortRectSet(box, search.left + s, top, search.left + e + 1, bottom);
    return box;
}

void CClefReader::FindFClef(EClefMode mode, const TShortRect& a, const TShortRect& b, const TShortRect& search,
    int staffHeight, std::vector<int>& v, CClefCandidates& keep)
{
    const int n = static_cast<int>(v.size());
    const int h = staffHeight;
    const auto V = [&](int j) { return v[static_cast<std::size_t>(j)]; };
    for (int pass = 0; pass < 2; ++pass)
        for (int j = 1; j <= n - 2; ++j)
            v[static_cast<std::size_t>(j)] = (V(j - 1) + 2 * V(j) + V(j + 1) + 2) / 4;
    int p = 0;
    if (mode == EClefMode::kStart) {
        const int limit = std::min(n, search.Height() / 3);
        p = limit;
        for (int i = 0; i < limit; ++i)
            if (V(i) > (h + 2) / 4) {
                p = i;
                break;
            }
    }
    if (p >= n)
        return;
    enum class EKind { kNone, kCombined, kWidened, kNew };
    struct TSpan {
        int first = -1, last = -1;
    };
    int J = p + 2, m = -1, l0 = -1, j0 = -1, s = 0, I = -1;
    std::array<TSpan, 3> spans {};
    EKind last = EKind::kNone;
    const int join = (h + 8) / 16;
    for (int round = 0; p < n && round < 4 * n + 16; ++round) {
        int cs = 0, ce = 0;
        EKind kind;
        if (last == EKind::kNew && spans[0].first >= 0 && spans[1].first >= 0 && spans[2].first >= 0
            && spans[1].first - spans[0].last <= join && spans[2].first - spans[1].last <= join) {
            kind = EKind::kCombined;
            cs = spans[0].first;
            ce = J;
        } else if (p != -1 && l0 != -1 && l0 < p && p - j0 <= h / 8 + 1) {
            kind = EKind::kWidened;
            cs = l0;
            ce = J;
        } else {
            kind = EKind::kNew;
            l0 = p;
            j0 = J;
            s = J;
            int j = J;
            bool ended = false;
            for (;;) {
                enum class EDir { kNone, kRise, kFall } d = EDir::kNone;
                for (; j < n; ++j) {
                    if (j < 2)
                        continue;
                    const bool rise = V(j) >= V(j - 2) + 3 || (j >= 3 && V(j) >= V(j - 3) + 3);
                    const bool fall = V(j) <= V(j - 2) - 3 || (j >= 3 && V(j) <= V(j - 3) - 3);
                    if (rise) {
                        if (d == EDir::kFall)
                            break;
                        d = EDir::kRise;
                        m = -1;
                    } else if (fall) {
                        d = EDir::kFall;
                        m = -1;
                    } else {
                        if (s > j0 + 2 || (l0 >= 0 && V(j) < V(l0) + 3)) {
                            if (d == EDir::kNone) {
                                s = m = j;
                            } else if (d == EDir::kFall && m >= 0 && j - m > 2) {
                                j -= 2;
                                break;
                            } else if (m != -1 && j - m > 2 && 3 * std::abs(V(j) - V(s)) < j - m) {
                                d = EDir::kNone;
                                s = m = j;
                            }
                        }
                        if (m == -1)
                            m = j;
                    }
                }
                if (j == s || (j == s + 1 && j >= n)) {
                    ended = true;
                    break;
                }
                if (j < s + h / 8 - 1) {
                    if (j < n)
                        continue;
                    cs = s;
                    ce = j;
                    break;
                }
                cs = s;
                ce = j - 1;
                break;
            }
            if (ended)
                break;
            I = s;
            J = ce;
        }
        TShortRect box = CandidateBox(a, b, search, cs, ce, h / 8);
        const double score = ScoreFClef(box, mode);
        keep.Offer(box, score, kClefBass);
        last = kind;
        if (kind == EKind::kCombined)
            continue;
        if (cs == l0 && I != -1) {
            l0 = I;
            cs = I;
        }
        if (kind == EKind::kNew) {
            spans[0] = spans[1];
            spans[1] = spans[2];
            spans[2] = { cs, ce };
        }
        p = cs;
    }
}

void CClefReader::FindGClef(EClefMode mode, const TShortRect& a, const TShortRect& b, const TShortRect& search,
    std::vector<int>& v, CClefCandidates& keep)
{
    const int hb = search.Height();
    const int n = static_cast<int>(v.size());
    if (n == 0 || hb <= 0)
        return;
    int threshold = (5 * hb + 8) / 16 + (hb < 30 ? 1 : 0);
    const int smallest = *std::min_element(v.begin(), v.end());
    if (smallest > 2) {
        threshold = std::max(threshold, smallest + (hb + 4) / 7);
        threshold = std::min(threshold, (5 * smallest + 1) / 2 - 1);
        const int q = (hb - smallest) / 6;
        threshold = std::min(threshold, smallest + q + q / 2);
    }
    std::vector<TShortRect> firstPass;
    const int slope = hb / 8;
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<int> lower;
        std::vector<int>* profile = &v;
        if (pass == 1) {
            TShortRect rows;
            ShortRectSet(rows, search.left, search.top + (5 * hb + 4) / 8, search.right, search.bottom);
            ColumnProfile(rows, lower);
            profile = &lower;
            const int low = *std::min_element(lower.begin(), lower.end());
            threshold = std::max({ (threshold - 1) / 2 - 2, (hb + 5) / 10 + 1, low + 1 });
        }
        WalkPeakSpans(*profile, threshold, hb, [&](int s, int e) {
            if (e - s < hb / 4 || e - s > hb)
                return;
            TShortRect box = CandidateBox(a, b, search, s, e, slope);
            if (pass == 1 && mode == EClefMode::kMeasure)
                for (const TShortRect& taken : firstPass)
                    if (ShortRectOverlaps(box, taken))
                        return;
            const double score = ScoreGClef(box, mode);
            keep.Offer(box, score, kClefTreble);
            if (pass == 0 && mode == EClefMode::kMeasure && score > kClefMeasureAccept && firstPass.size() < 40)
                firstPass.push_back(box);
        });
        keep.Flush();
    }
}

namespace {
// The C finder joins a span to the three before it: the smaller glyph of a clef change on the middle line shows
// four spans in the band's middle rows (thick bar, thin bar and the two curves).
constexpr int kCClefRememberedSpans = 3;
}  // namespace

void CClefReader::FindCClef(EClefMode mode, const TShortRect& a, const TShortRect& b, const TShortRect& search,
    std::vector<int>&, CClefCandidates& keep)
{
    const int hb = search.Height();
    if (hb <= 0)
        return;
    const int threshold = (5 * hb + 8) / 16;
    const int slope = hb / 8;
    bool offered = false;
    struct TOffer {
        TShortRect box;
        double score;
        int code;
    };
    std::vector<TOffer> inMeasure;
    // The middle rows of the band; at a stave start, when they yield no candidate, the same number of rows one
    // space lower (a C clef on the bottom line); at a stave start also the whole band, where a compact C clef (as
    // Leipzig draws it) keeps its curves in the outer spaces. Inside a measure the middle rows, then as many rows
    // one space higher and one space lower: the smaller glyph of a change to a tenor clef (C on the fourth line)
    // has only the thin ends of its curves in the middle rows, as Bravura draws it.
    const int quarter = (hb + 2) / 4;
    const int startShifts[] = { 0, 1, 2 }, measureShifts[] = { 0, -1, 1 };
    for (int pass = 0; pass < 3; ++pass) {
        if (mode == EClefMode::kStart && pass == 1 && offered)
            continue;
        const int shift = (mode == EClefMode::kStart ? startShifts : measureShifts)[pass];
        TShortRect rows;
        if (shift == 2)
            rows = search;
        else
            ShortRectSet(rows, search.left, search.top + quarter + shift * quarter, search.right,
                         search.bottom - quarter + shift * quarter);
        std::vector<int> v;
        ColumnProfile(rows, v);
        WalkPeakSpans(
            v, threshold, hb,
            [&](int s, int e) {
                if (e - s < hb / 4 || e - s > hb)
                    return;
                TShortRect box = CandidateBox(a, b, search, s, e, slope);
                const int bandTop = box.top, bandBottom = box.bottom;
                const double score = ScoreCClef(box, mode);
                const int code = CClefCode(box, bandTop, bandBottom);
                if (mode == EClefMode::kStart)
                    keep.Offer(box, score, code);
                else
                    inMeasure.push_back({ box, score, code | kClefInMeasureBit });
                offered = true;
            },
            kCClefRememberedSpans);
    }
    // The candidates of all passes in the order of their left edges, so that one clef found in several passes
    // forms one group of overlapping candidates.
    std::stable_sort(inMeasure.begin(), inMeasure.end(),
                     [](const TOffer& x, const TOffer& y) { return x.box.left < y.box.left; });
    for (const TOffer& offer : inMeasure)
        keep.Offer(offer.box, offer.score, offer.code);
    keep.Flush();
}

double CClefReader::PercussionScore(const TShortRect& band, std::span<const int> profile, TShortRect& out) const
{
    const int a = (band.bottom - band.top) / 4;
    const double lo = 1.8 * a, hi = 2.2 * a;
    const int gap = static_cast<int>(0.25 * a);
    const int y0 = band.top + a, y1 = band.top + 3 * a;
    double score = 0;
    int last = -a;
    const auto passes = [&](int column) {
        const TRun run = ColumnRun(column, y0);
        return run.black && y0 - 0.5 * a < run.start && run.start < y0 + 0.2 * a && y1 - 0.2 * a < run.end - 1
            && run.end - 1 < y1 + 0.5 * a;
    };
    for (int i = 0; i < static_cast<int>(profile.size()); ++i) {
        const int count = profile[static_cast<std::size_t>(i)];
        if (!(count > lo && count < hi))
            continue;
        if (i - last > gap && i - last < a) {
            if (passes(band.left + i))
                score = 0.5;
            if (passes(band.left + last))
                score += 0.5;
            ShortRectSet(out, band.left + last, y0, band.left + i, y1);
            if (score > 0)
                last = i;
        } else {
            last = i;
        }
    }
    return score;
}

int CClefReader::ClassifyClef(TShortRect& out)
{
    const int xs = m_stave.xStart, t = m_stave.points[0].y[0], b = m_stave.points[0].y[4];
    const int h = b - t;
    TShortRect r;
    ShortRectSet(r, std::max(0, xs - (h + 2) / 4), t, std::min(xs + 9 * h / 8, m_width - 1), b);
    std::vector<int> v;
    ColumnProfile(r, v);
    if (r.Width() >= 2) {
        int candidate = -1, gapStart = -1;
        for (int i = 0; i <= r.Width() - 2; ++i) {
            const int c = v[static_cast<std::size_t>(i)];
            if (c > (h + 4) / 8 && candidate < 0)
                candidate = i;
            if (c < 2) {
                if (gapStart < 0)
                    gapStart = i;
                else if (!(i - gapStart < (h + 8) / 16 && i >= (h + 2) / 3))
                    candidate = -1;
            } else {
                gapStart = -1;
            }
        }
        if (candidate > 0)
            r.left = static_cast<std::int16_t>(r.left + candidate);
    }
    TClefScores scores;
    CClefCandidates f(EClefMode::kStart, nullptr), g(EClefMode::kStart, nullptr), c(EClefMode::kStart, nullptr);
    // Each finder gets the profile as taken (the F finder smooths its copy).
    std::vector<int> profile;
    ColumnProfile(r, profile);
    v = profile;
    FindFClef(EClefMode::kStart, r, r, r, h, v, f);
    v = profile;
    FindGClef(EClefMode::kStart, r, r, r, v, g);
    v = profile;
    FindCClef(EClefMode::kStart, r, r, r, v, c);
    scores.f = f.BestScore();
    scores.g = g.BestScore();
    scores.c = c.BestScore();
    int code = 0;
    switch (ChooseStartClef(scores)) {
    case EClefChoice::kG:
        out = g.BestBox();
        code = OctaveClef(kClefTreble, out);
        break;
    case EClefChoice::kF:
        out = f.BestBox();
        code = OctaveClef(kClefBass, out);
        break;
    case EClefChoice::kC:
        code = c.BestCode();
        out = c.BestBox();
        break;
    case EClefChoice::kPercussionTest: {
        // The bars are counted between the outer staff lines, whose own ink would lift a bar two spaces long
        // above the count of 2.2 spaces.
        TShortRect inner = r;
        inner.top = static_cast<std::int16_t>(r.top + h / 16);
        inner.bottom = static_cast<std::int16_t>(r.bottom - h / 16);
        ColumnProfile(inner, v);
        TShortRect bars = out;
        if (PercussionScore(r, v, bars) > 0) {
            code = kClefPercussion;
            out = bars;
        }
        break;
    }
    }
    if (out.left < xs)
        out.left = static_cast<std::int16_t>(xs);
    return code;
}

int CClefReader::ClassifyClefInMeasure(const TShortRect& zone, const TAddItem& add)
{
    TShortRect a, b;
    const int h = StaveBandAt(zone, a, b);
    const int top = (a.top + b.top) / 2, bottom = (a.bottom + b.bottom) / 2;
    const int right = std::min(a.right + 3 * h / 8, m_width - 1);
    const int left = std::max<int>(a.left, right - h);
    TShortRect tail;
    ShortRectSet(tail, left, top, right, bottom);
    std::vector<int> v;
    ColumnProfile(tail, v);
    int n = static_cast<int>(v.size()) - 1;
    while (n >= 0 && v[static_cast<std::size_t>(n)] <= (h + 10) / 20)
        --n;
    TShortRect search;
    ShortRectSet(search, a.left, top, left + n, bottom);
    if (search.Width() <= 0 || search.Height() <= 0)
        return 0;
    int rightmost = -1, result = 0;
    const auto release = [&](const TShortRect& box, int code) {
        CRecogPage::InsertSortedPoint({ box.left, box.top, 0, 0 }, m_points);
        if (add)
            add(box, code);
        if (box.left > rightmost) {
            rightmost = box.left;
            result = code & ~kClefInMeasureBit;
        }
    };
    CClefCandidates f(EClefMode::kMeasure, [&](const TShortRect& box, int) { release(box, 0x82); });
    CClefCandidates g(EClefMode::kMeasure, [&](const TShortRect& box, int) { release(box, 0x81); });
    CClefCandidates c(EClefMode::kMeasure, release);
    std::vector<int> profile;
    ColumnProfile(search, profile);
    v = profile;
    FindFClef(EClefMode::kMeasure, a, b, search, h, v, f);
    f.Flush();
    v = profile;
    FindGClef(EClefMode::kMeasure, a, b, search, v, g);
    v = profile;
    FindCClef(EClefMode::kMeasure, a, b, search, v, c);
    return result;
}
