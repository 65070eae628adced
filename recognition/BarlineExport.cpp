// The barline rows of each system made to agree index by index, and their export to the page score: every barline
// (a single line, or a close pair or triple of lines) splits the measure column of its system in the builder and
// carries the old barline code of its lines and dots; the rows are rewritten to one entry per barline.
//
// A line that too few staves of a system have is first looked for again on the staves that lack it; a line found
// inside single staves in a system whose other lines cross its spaces is kept only when every stave has it, or
// when it stands where the staves end.
//
// Two rules here differ from a plain reading of the alignment: a stave that lacks a line the others agree on gets
// it inserted wherever its own entry at that index lies (beyond its row's end or at a later line); and the last
// line found is the system's closing barline (the column's own end, moved to the output index) only when it
// stands where the staves end: otherwise it is exported as a barline and the closing entry is made at the end.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "recognition/RecogPage.h"
#include "recognition/RecogPageBuilder.h"

namespace {

// Old barline codes of the score model's import.
enum : int {
    kCodePlain = 128,
    kCodeSingle = 129,
    kCodeDouble = 131,
    kCodeFinal = 132,
    kCodeStartRepeat = 136,
    kCodeEndRepeat = 137,
    kCodeBothDotted = 139,
    kCodeThinThickThin = 140,
    kCodeThickDottedSecond = 143,
    kCodeThickDottedFirst = 144,
    kCodeThickDottedBoth = 145,
};

bool IsThin(const TBarlineRecord& r)
{
    return (r.kind & kBarThin) != 0;
}
bool IsThick(const TBarlineRecord& r)
{
    return (r.kind & kBarThick) != 0;
}
bool HasDots(const TBarlineRecord& r)
{
    return (r.kind & kBarDots) != 0;
}
bool IsClassed(const TBarlineRecord& r)
{
    return IsThin(r) || IsThick(r);
}

// A stave of a system as the export sees it: its number in the stave table and its staff on the page.
struct TSystemStave {
    int stave = 0;
    TShortRect staff;
};

}  // namespace

int BarlinePairCode(const TBarlineRecord& a, const TBarlineRecord& b, int unit)
{
    if (IsThick(a) && IsThin(b))
        return HasDots(b) ? kCodeStartRepeat : kCodeDouble;
    if (IsThin(a) && IsThick(b))
        return HasDots(a) ? kCodeEndRepeat : kCodeFinal;
    if (IsThick(a) && IsThick(b)) {
        if (HasDots(a) && HasDots(b))
            return kCodeThickDottedBoth;
        return HasDots(a) ? kCodeThickDottedFirst : HasDots(b) ? kCodeThickDottedSecond : kCodeDouble;
    }
    if (IsThin(a) && IsThin(b) && 2 * (b.left - a.right) < 9 * unit)
        return HasDots(a) && HasDots(b) ? kCodeBothDotted : kCodeDouble;
    return IsClassed(a) && IsClassed(b) ? kCodeDouble : kCodePlain;
}

int BarlineTripleCode(const TBarlineRecord& a, const TBarlineRecord& b, const TBarlineRecord& c)
{
    if (IsThin(a) && IsThick(b) && IsThin(c))
        return kCodeThinThickThin;
    return IsClassed(a) && IsClassed(b) && IsClassed(c) ? kCodeDouble : kCodePlain;
}

int BarlineSingleCode(const TBarlineRecord& a)
{
    return IsClassed(a) ? kCodeSingle : kCodePlain;
}

void CRecogPage::AlignRows(const std::vector<int>& staves, int& tolerance)
{
    const int u = m_unit, n = static_cast<int>(staves.size());
    if (n == 0)
        return;
    tolerance = std::max(tolerance, u * (n / 4 + n / 2));
    const auto row = [&](int k) -> TBarlineRow& { return m_staveBarlines[static_cast<std::size_t>(staves[static_cast<std::size_t>(k)])]; };
    const auto widest = [&] {
        int w = 1;
        for (int k = 0; k < n; ++k)
            w = std::max(w, row(k).Count());
        return w;
    };
    int w = widest();
    for (int i = 1; i < w;) {
        int minX = 0x7FFF, minGap = 0x7FFF;
        long gapSum = 0;
        bool any = false;
        for (int k = 0; k < n; ++k) {
            const TBarlineRow& r = row(k);
            if (i >= r.Count())
                continue;
            any = true;
            minX = std::min<int>(minX, r[i].left);
            if (i >= 2) {
                minGap = std::min(minGap, std::abs(minX - r[i - 1].left));
                gapSum += r[i].left - r[i - 1].right;
            }
        }
        if (!any)
            break;
        const long meanGap = ((gapSum + n + 1) / 2) / n;
        const auto within = [&](int k) { return i < row(k).Count() && std::abs(row(k)[i].left - minX) < tolerance; };
        int near = 0;
        for (int k = 0; k < n; ++k)
            near += within(k) ? 1 : 0;
        if (near < n && n > 1)
            near += FindMissingLines(staves, i, minX, tolerance);
        // A line found inside single staves of a system whose other lines cross its spaces must stand on every
        // stave, unless it lies where the staves end (a final barline that one stave lost).
        bool inStaveOnly = false;
        for (int k = 0; k < n; ++k) {
            if (!within(k) || (row(k)[i].kind & kBarInStave) == 0)
                continue;
            const TStaveRecord& stave = m_staveTable->records[static_cast<std::size_t>(staves[static_cast<std::size_t>(k)])];
            inStaveOnly = inStaveOnly || stave.xEnd - row(k)[i].right >= 2 * stave.lineDistance;
        }
        if (near < (n / 4 + n) / 2 || (n > 1 && near < 2) || (minGap < tolerance && 2 * meanGap > tolerance) ||
            (inStaveOnly && near < n)) {
            // A line too few staves agree on.
            for (int k = 0; k < n; ++k)
                if (within(k))
                    row(k).RemoveAt(i);
            w = widest();
            continue;
        }
        if (near < n) {
            // Enough staves agree: the others get the line, one unit wide at the smallest x.
            std::vector<bool> missing(static_cast<std::size_t>(n));
            for (int k = 0; k < n; ++k)
                missing[static_cast<std::size_t>(k)] = !within(k);
            for (int k = 0; k < n; ++k) {
                if (!missing[static_cast<std::size_t>(k)])
                    continue;
                TBarlineRow& r = row(k);
                TBarlineRecord made = i < r.Count() ? r[i] : r[std::max(1, r.Count() - 1)];
                made.left = static_cast<std::int16_t>(minX);
                made.right = static_cast<std::int16_t>(minX + u);
                if (i > r.Count())
                    continue;
                r.InsertAt(i, made);
            }
        } else if (minX <= 0) {
            for (int k = 0; k < n; ++k)
                row(k).RemoveAt(i);
        }
        ++i;
    }
    // Every row as long as the shortest, and one kind per index by vote.
    int shortest = 0x7FFF;
    for (int k = 0; k < n; ++k)
        shortest = std::min(shortest, std::max(row(k).Count(), 1));
    for (int k = 0; k < n; ++k)
        row(k).SetCount(shortest);
    for (int i = 1; i < shortest; ++i) {
        std::vector<int> votes(256, 0);
        for (int k = 0; k < n; ++k)
            ++votes[static_cast<std::size_t>(row(k)[i].kind & 0xFF & ~(kBarThick | kBarStart))];
        const int winner = static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
        for (int k = 0; k < n; ++k) {
            TBarlineRecord& r = row(k)[i];
            r.kind = static_cast<std::int16_t>((r.kind & (kBarThick | kBarStart | kBarCarried)) | winner);
        }
    }
}

int CRecogPage::FindMissingLines(const std::vector<int>& staves, int i, int minX, int tolerance)
{
    int added = 0;
    for (const int s : staves) {
        TBarlineRow& r = m_staveBarlines[static_cast<std::size_t>(s)];
        if (i > r.Count() || (i < r.Count() && std::abs(r[i].left - minX) < tolerance))
            continue;
        // Between the stave's neighbouring lines, so that neither is taken again.
        int from = minX - tolerance, to = minX + tolerance;
        if (i > 1 && i - 1 < r.Count())
            from = std::max<int>(from, r[i - 1].right + 1);
        if (i < r.Count())
            to = std::min<int>(to, r[i].left);
        TBarlineRecord line{};
        if (FindStaveLineNear(s, from, to, line) == 0 || std::abs(line.left - minX) >= tolerance)
            continue;
        if (r.InsertAt(i, line))
            ++added;
    }
    return added;
}

void CRecogPage::BuildStaffItemRows(TStaveTable& table, IRecogPageBuilder* builder)
{
    std::vector<std::vector<int>> systems;
    if (builder && builder->GetPageSystemCount() > 0) {
        builder->ResetCursor(0);
        while (builder->NextSystem(0, IRecogPageBuilder::kNext) == 1) {
            std::vector<int>& system = systems.emplace_back();
            builder->ResetStaffCursor(0);
            while (builder->NextStaff(0, IRecogPageBuilder::kNext) == 1) {
                const int s = builder->GetCurrentStaffValue(0);
                if (s >= 0 && s < table.count)
                    system.push_back(s);
            }
        }
        builder->ResetCursor(0);
    } else {
        for (int s = 0; s < table.count;) {
            std::vector<int>& system = systems.emplace_back();
            do
                system.push_back(s);
            while ((table.records[static_cast<std::size_t>(s++)].flags & 4) != 0 && s < table.count);
        }
    }
    int tolerance = 5 * m_unit;
    for (const std::vector<int>& system : systems)
        AlignRows(system, tolerance);
}

int CRecogPage::AlignSystemBarlines(TStaveTable& table, IRecogPageBuilder& builder)
{
    if (m_staveBarlines.size() < static_cast<std::size_t>(kRecogMaxStaves))
        return 1;
    BuildStaffItemRows(table, &builder);
    const int u = m_unit;
    builder.ResetCursor(0);
    while (builder.NextSystem(0, IRecogPageBuilder::kNext) == 1) {
        std::vector<TSystemStave> system;
        builder.ResetStaffCursor(0);
        while (builder.NextStaff(0, IRecogPageBuilder::kNext) == 1) {
            TSystemStave stave;
            stave.stave = builder.GetCurrentStaffValue(0);
            if (stave.stave >= 0 && stave.stave < table.count && builder.GetStaffRect(0, stave.staff))
                system.push_back(stave);
        }
        if (system.empty())
            continue;
        const auto row = [&](const TSystemStave& s) -> TBarlineRow& { return m_staveBarlines[static_cast<std::size_t>(s.stave)]; };
        const auto left = [&](const TSystemStave& s) { return table.records[static_cast<std::size_t>(s.stave)].xStart; };
        const int n = static_cast<int>(system.size());
        const int end = row(system.front()).Count();
        if (end <= 1)
            continue;

        // The system start: the first index whose lines do not end left of the staves (brackets, braces).
        int e = 1;
        for (; e < end; ++e) {
            bool leftOfStart = false;
            for (const TSystemStave& s : system)
                leftOfStart = leftOfStart || (e < row(s).Count() && row(s)[e].right < left(s) - 2 * u);
            if (!leftOfStart)
                break;
        }
        for (const TSystemStave& s : system)
            row(s).Header().right = static_cast<std::int16_t>(e);
        int j = e;
        if (e < end && row(system.front())[1].left < left(system.front()) + 4 * u) {
            for (const TSystemStave& s : system) {
                TBarlineRow& r = row(s);
                if (r.Count() < 3 || e >= r.Count())
                    continue;
                TBarlineRecord& line = r[e];
                const int width = line.right - line.left + 1, staffLeft = s.staff.left;
                if (width < 2 * u) {
                    const int t = (2 * u - width + 1) / 2;
                    line.left = static_cast<std::int16_t>(staffLeft - (u + t));
                    line.right = static_cast<std::int16_t>(staffLeft + width + t);
                } else {
                    line.left = static_cast<std::int16_t>(staffLeft);
                    line.right = static_cast<std::int16_t>(staffLeft + width);
                }
                line.top = r[1].top;
                line.bottom = r[1].bottom;
            }
            j = e + 1;
            // Lines bunched at the start belong to it.
            while (j < end) {
                int largest = 0, wide = 0;
                for (const TSystemStave& s : system) {
                    const int gap = std::abs(row(s)[j].left - row(s)[j - 1].right);
                    largest = std::max(largest, gap);
                    wide += gap >= 3 * u ? 1 : 0;
                }
                if (largest < 3 * u || (largest < 5 * u && wide <= (n + 2) / 4))
                    ++j;
                else
                    break;
            }
        }

        // The export walk: f - 1 is the next line to export, j the output index.
        int f = j + 1;
        for (; f < end; ++j) {
            bool grouped = false;
            const int base = f;
            for (std::size_t k = 0; k < system.size(); ++k) {
                const TSystemStave& s = system[k];
                TBarlineRow& r = row(s);
                if (f >= r.Count())
                    continue;
                const auto closeTo = [&](int i) { return r[i + 1].left - r[i].left < 8 * u; };
                int code = 0, from = f - 1, to = f - 1;
                grouped = false;
                if (f == base && f > 2 && f + 1 < r.Count() && closeTo(f - 1) && closeTo(f))
                    ++f;
                if (f == base + 1 && f < r.Count() && closeTo(f - 2) && closeTo(f - 1)) {
                    from = f - 2;
                    to = f;
                    code = BarlineTripleCode(r[f - 2], r[f - 1], r[f]);
                    grouped = true;
                } else if (f < r.Count() && closeTo(f - 1)) {
                    to = f;
                    code = BarlinePairCode(r[f - 1], r[f], u);
                    grouped = true;
                } else {
                    code = BarlineSingleCode(r[f - 1]);
                }
                int x1 = r[from].left, x2 = r[to].right;
                if (k == 0) {
                    builder.CopyCursor(0, 1);
                    builder.InsertBarline(1, x1 - s.staff.left, code);
                }
                if (x2 - x1 < 2 * u) {
                    const int v = (2 * u - (x2 - x1) + 1) / 2;
                    x1 -= u + v;
                    x2 += v;
                }
                const TBarlineRecord source = r[from];
                r[j] = TBarlineRecord{static_cast<std::int16_t>(x1), source.top, static_cast<std::int16_t>(x2),
                                      source.bottom, source.kind};
            }
            f += grouped ? 2 : 1;
        }
        // The closing line of the system is where its staves end. A last line that stands farther from the end
        // than half a staff height is a barline inside the system like the others (the closing line was not
        // found, or not drawn): it splits its column, and a closing entry is made at the staves' end.
        const TSystemStave& lead = system.front();
        const auto closesAt = [&](const TSystemStave& s, const TBarlineRecord& line) {
            return 2 * std::abs(s.staff.right - line.right) < s.staff.Height();
        };
        const bool atEnd = f == end;
        const bool lastCloses = atEnd && closesAt(lead, row(lead)[end - 1]);
        if (atEnd && !lastCloses) {
            for (std::size_t k = 0; k < system.size(); ++k) {
                const TSystemStave& s = system[k];
                TBarlineRow& r = row(s);
                if (end - 1 >= r.Count())
                    continue;
                const TBarlineRecord line = r[end - 1];
                int x1 = line.left, x2 = line.right;
                if (k == 0) {
                    builder.CopyCursor(0, 1);
                    builder.InsertBarline(1, x1 - s.staff.left, BarlineSingleCode(line));
                }
                if (x2 - x1 < 2 * u) {
                    const int v = (2 * u - (x2 - x1) + 1) / 2;
                    x1 -= u + v;
                    x2 += v;
                }
                r[j] = TBarlineRecord{static_cast<std::int16_t>(x1), line.top, static_cast<std::int16_t>(x2),
                                      line.bottom, line.kind};
            }
            ++j;
        }
        const bool closed = lastCloses || (j > 1 && closesAt(lead, row(lead)[j - 1]));
        for (const TSystemStave& s : system) {
            TBarlineRow& r = row(s);
            const int staffEnd = s.staff.right;
            if (lastCloses && end - 1 < r.Count()) {
                // The closing line: moved to the output index and centred on the staff end when it lies within
                // an eighth of the staff height of it.
                TBarlineRecord line = r[end - 1];
                if (8 * std::abs(line.right - staffEnd) <= s.staff.Height()) {
                    const int half = line.Width() / 2;
                    line.left = static_cast<std::int16_t>(staffEnd - half);
                    line.right = static_cast<std::int16_t>(staffEnd + (line.Width() - half));
                }
                r[j] = line;
            } else if (!closed) {
                const TBarlineRecord& before = r[std::clamp(j - 1, 1, kBarlineRowSize - 1)];
                const bool known = j > 1 && before.bottom > before.top;
                r[j] = TBarlineRecord{static_cast<std::int16_t>(staffEnd - u),
                                      static_cast<std::int16_t>(known ? before.top : s.staff.top - u),
                                      static_cast<std::int16_t>(staffEnd + u),
                                      static_cast<std::int16_t>(known ? before.bottom : s.staff.bottom + u),
                                      static_cast<std::int16_t>(kBarThin)};
            }
            r.SetCount(lastCloses || !closed ? j + 1 : j);
        }
    }
    builder.ResetCursor(0);
    NormalizeStartBarlines(table, builder);
    return 1;
}

void CRecogPage::NormalizeStartBarlines(TStaveTable& table, IRecogPageBuilder& builder)
{
    const int u = m_unit;
    builder.ResetCursor(0);
    while (builder.NextSystem(0, IRecogPageBuilder::kNext) == 1) {
        builder.ResetStaffCursor(0);
        while (builder.NextStaff(0, IRecogPageBuilder::kNext) == 1) {
            const int s = builder.GetCurrentStaffValue(0);
            TShortRect staff;
            if (s < 0 || s >= table.count || !builder.GetStaffRect(0, staff))
                continue;
            table.current = s;
            TBarlineRow& r = m_staveBarlines[static_cast<std::size_t>(s)];
            if (r.Count() < 2)
                continue;
            if (r[1].left > staff.left + m_sixth) {
                TBarlineRecord start = r[1];
                const int x = table.records[static_cast<std::size_t>(s)].xStart;
                start.left = static_cast<std::int16_t>(x);
                start.right = static_cast<std::int16_t>(x + u);
                if (r.InsertAt(1, start))
                    ++r.Header().right;
            }
            if (r.Count() > 2 && r[2].left < staff.left + 4 * u)
                r.RemoveAt(1);
        }
    }
    builder.ResetCursor(0);
}
