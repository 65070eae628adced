/*
 * Turns note values and measure numbers into event times, counted from the start of the measure,
 * and into measure starts. AddDuration leaves the newest duration in m_last and counts it among
 * the shortest only at the next AddDuration or NextEvent, so ApplyTuplet can still scale it in
 * between. At a barline NextEvent has to come before StartMeasure, which moves the reference
 * measure that both use.
 */
#include "exchange/StaffTime.h"

namespace {

// Codes beyond this give denominators past 32 bits.
constexpr int kLongestCode = 32;

} // namespace

CRational CStaffTime::Shorter(const CRational& shortest, const CRational& candidate)
{
    // Without this test -1/1 would win against every duration from zero up.
    if (shortest.GetNumerator() < 0)
        return candidate;
    return candidate < shortest ? candidate : shortest;
}

CRational CStaffTime::GetDuration(int code, int dots, bool rest) const
{
    CRational value;
    if (code == 1)
        value = m_measureLength.Scaled(2);
    else if (code == 2 && rest)
        value = m_measureLength;
    else if (code >= 2 && code <= kLongestCode)
        value = CRational(1, std::int64_t(1) << (code - 2));
    else
        return CRational::Invalid();
    const CRational undotted = value;
    // Doubling the denominator while adding the undotted numerator halves each further dot: 1/4
    // becomes 3/8, then 7/16.
    for (int i = 0; i < dots && value.IsValid(); ++i)
        value = CRational(
            std::int64_t(value.GetNumerator()) * 2 + undotted.GetNumerator(), std::int64_t(value.GetDenominator()) * 2);
    return value.Reduce();
}

bool CStaffTime::AddDuration(int code, int dots, bool rest)
{
    // At the first object m_last is only the zero set by NextEvent; counting it would make the
    // shortest duration 0.
    if (m_firstInEvent)
        m_firstInEvent = false;
    else
        m_shortest = Shorter(m_shortest, m_last);
    m_current = GetDuration(code, dots, rest);
    const bool atMeasureEnd = m_eventTime == m_measureLength;
    if (atMeasureEnd)
        m_current = CRational(0, 1);
    m_last = m_current;
    return atMeasureEnd;
}

CRational CStaffTime::MeasuresSinceReference(int measureNumber) const
{
    return m_measureLength.Scaled(std::int64_t(measureNumber) - m_referenceMeasure);
}

void CStaffTime::NextEvent(int measureNumber)
{
    // The last object is still uncounted here. After an event without stems or rests this yields
    // 0, so the event time stays put.
    m_shortest = Shorter(m_shortest, m_last);
    if (measureNumber != 0) {
        m_eventTime = MeasuresSinceReference(measureNumber);
    } else {
        // In 4/4, an event at 3/4 with shortest duration 1/2 would reach 5/4 and is held at 4/4.
        m_eventTime += m_shortest;
        if (m_measureLength < m_eventTime)
            m_eventTime = m_measureLength;
    }
    m_shortest = CRational(-1, 1);
    m_current = CRational(0, 1);
    m_last = CRational(0, 1);
    m_firstInEvent = true;
}

void CStaffTime::StartMeasure(int measureNumber, int ending, bool closedEnd)
{
    // Passed measures count at the present length, so a new time signature must be set after this
    // call.
    m_measureStart += MeasuresSinceReference(measureNumber);
    m_referenceMeasure = measureNumber;
    m_eventTime = CRational(0, 1);
    // An ending that opens at 4 and closes at 6 records 6 and rewinds to 4, so the next
    // alternative starts there too. If that one closes at 5 with ending 0, the start moves on to
    // 6, past the longest alternative.
    if (ending != 0 && !closedEnd) {
        m_endingStart = m_measureStart;
        m_latestEndingEnd = CRational(0, 1);
    } else if (ending != 0 && closedEnd) {
        if (m_latestEndingEnd < m_measureStart)
            m_latestEndingEnd = m_measureStart;
        m_measureStart = m_endingStart;
    } else if (ending == 0 && closedEnd) {
        if (m_measureStart < m_latestEndingEnd)
            m_measureStart = m_latestEndingEnd;
        m_latestEndingEnd = CRational(0, 1);
    }
}

void CStaffTime::SetTimeSignature(int numerator, int denominator)
{
    m_measureLength = CRational(numerator, denominator != 0 ? denominator : numerator);
}

void CStaffTime::ApplyTuplet(int notes, int inTimeOf)
{
    // An eighth in a triplet is 1/8 * 2/3 = 2/24, reduced to 1/12. m_current keeps the unscaled
    // value.
    m_last = (m_last * CRational(inTimeOf, notes)).Reduce();
}
