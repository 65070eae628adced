// Dynamics letters inside words: the stroke weight of a mark and of the ink that follows it.
#include "recognition/symbols/DynamicWords.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kLetterGap = 0.4;     // line spacings between the letters of one word, at most
constexpr double kLetterWidth = 1.0;   // line spacings: the part of the next letter that is weighed
constexpr int kSameWeightNumerator = 3; // the next letter's strokes at least 3/4 as heavy as the mark's
constexpr int kSameWeightDenominator = 4;

}  // namespace

int StrokeWeight(const CSymbolInk& ink, const TLocRect& rect, bool acrossRows)
{
    std::vector<int> lengths;
    const int lineFrom = acrossRows ? rect.top : rect.left, lineTo = acrossRows ? rect.bottom : rect.right;
    const int from = acrossRows ? rect.left : rect.top, to = acrossRows ? rect.right : rect.bottom;
    for (int line = lineFrom; line < lineTo; ++line)
        for (int at = from; at < to;) {
            const TInkRun run = acrossRows ? ink.RowRun(at, line) : ink.ColumnRun(line, at);
            if (run.end <= at)
                break;
            if (run.ink && run.start >= from && run.end <= to)
                lengths.push_back(run.Length());
            at = run.end;
        }
    if (lengths.empty())
        return 0;
    const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    return *middle;
}

bool BeginsAWord(const CSymbolInk& ink, const TLocRect& rect, int spacing)
{
    const int height = rect.bottom - rect.top;
    if (height <= 0 || rect.right <= rect.left)
        return false;
    // The body's rows: the middle of the mark's height, where a p's bowl, an f's bar and the next letter's
    // x-height all lie (a p's descender and an f's ascender do not).
    const int top = rect.top + height / 4, bottom = rect.bottom - height / 4;
    const int gap = std::max(2, static_cast<int>(std::lround(kLetterGap * spacing)));
    int next = -1;
    for (int x = rect.right; x < rect.right + gap && x < ink.Width(); ++x)
        if (!ink.ColumnWhite(x, top, bottom)) {
            next = x;
            break;
        }
    if (next < 0)
        return false;
    const int end = std::min(ink.Width(), next + std::max(2, static_cast<int>(std::lround(kLetterWidth * spacing))));
    // A letter fills the body's height (a hairpin's tip or a slur's end is a thin band across it).
    int inked = 0;
    for (int y = top; y < bottom; ++y)
        inked += ink.RowInk(y, next, end) > 0 ? 1 : 0;
    if (inked * kSameWeightDenominator < (bottom - top) * kSameWeightNumerator)
        return false;
    TLocRect letter = rect;
    letter.left = next;
    letter.right = end;
    for (const bool acrossRows : { true, false }) {
        TLocRect markBody = rect, letterBody = letter;
        if (acrossRows) {
            markBody.top = letterBody.top = top;
            markBody.bottom = letterBody.bottom = bottom;
        }
        const int own = StrokeWeight(ink, markBody, acrossRows), other = StrokeWeight(ink, letterBody, acrossRows);
        if (own <= 0 || other * kSameWeightDenominator < own * kSameWeightNumerator)
            return false;
    }
    return true;
}
