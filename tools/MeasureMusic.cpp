/*
 * Does exact arithmetic on fractions of a whole note and, built on it, checks whether a staff's
 * measure is full. Computed fractions pass through the reducing constructor, so equality can
 * compare fields. The checks set the latest end of the events, grace notes aside, against the time
 * signature's length.
 */
#include "tools/MeasureMusic.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace measuremusic {

TWholeFraction::TWholeFraction(std::int64_t n, std::int64_t d)
{
    if (d == 0)
        return;
    if (d < 0) {
        n = -n;
        d = -d;
    }
    // A zero n gives g = d, so zero is stored as 0/1; 6/-8 becomes -6/8 and then, with g = 2,
    // -3/4.
    const std::int64_t g = std::gcd(n < 0 ? -n : n, d);
    numerator = g ? n / g : 0;
    denominator = g ? d / g : 1;
}

TWholeFraction TWholeFraction::operator+(const TWholeFraction& other) const
{
    const std::int64_t l = std::lcm(denominator, other.denominator);
    return {numerator * (l / denominator) + other.numerator * (l / other.denominator), l};
}

TWholeFraction TWholeFraction::operator-(const TWholeFraction& other) const
{
    return *this + TWholeFraction(-other.numerator, other.denominator);
}

std::strong_ordering TWholeFraction::operator<=>(const TWholeFraction& other) const
{
    // The reduced difference has a positive denominator, so its numerator carries the sign: 3/8 -
    // 1/2 = -1/8 puts 3/8 first.
    return (*this - other).numerator <=> 0;
}

std::string TWholeFraction::ToString() const
{
    if (denominator == 1)
        return std::to_string(numerator);
    return std::to_string(numerator) + "/" + std::to_string(denominator);
}

TWholeFraction TStaffMeasure::TimeLength() const
{
    return timeDenominator > 0 ? TWholeFraction(timeNumerator, timeDenominator) : TWholeFraction();
}

TWholeFraction TStaffMeasure::ContentEnd() const
{
    TWholeFraction end;
    for (const TEvent& event : events)
        if (!event.grace)
            end = std::max(end, event.onset + event.duration);
    return end;
}

bool TStaffMeasure::FillsTime() const
{
    const TWholeFraction length = TimeLength();
    return length.numerator > 0 && ContentEnd() == length;
}

bool TStaffMeasure::FillsTimeInEveryVoice() const
{
    if (!FillsTime())
        return false;
    const TWholeFraction length = TimeLength();
    std::map<int, TWholeFraction> ends;
    // A voice met for the first time starts at 0.
    for (const TEvent& event : events)
        if (!event.grace)
            ends[event.voice] = std::max(ends[event.voice], event.onset + event.duration);
    return std::all_of(ends.begin(), ends.end(), [&](const auto& voice) { return voice.second == length; });
}

}  // namespace measuremusic
