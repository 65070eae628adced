/*
 * Computes with fractions by working out both parts in 64 bits and passing them to the
 * two-argument constructor, which settles the sign and decides whether the result is valid.
 * Arithmetic checks the operands' validity first, since an invalid value still carries
 * ordinary-looking parts. Sums and products come back unreduced, so long chains of them need
 * Reduce in between to stay within 32 bits.
 */
#include "exchange/Rational.h"

#include <limits>

namespace {

bool FitsInt32(std::int64_t v)
{
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

bool FitsInt16(std::int64_t v)
{
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

// |v| without overflow, also for the most negative value.
std::uint64_t Magnitude(std::int64_t v)
{
    // Unsigned arithmetic wraps modulo 2^64: -5 converts to 2^64 - 5, and 0 minus that is 5.
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

} // namespace

CRational::CRational(std::int64_t numerator, std::int64_t denominator)
{
    // The sign moves before the range check: 3/-4 becomes -3/4, while 1/-2147483648 becomes
    // invalid because 2147483648 does not fit. Comparisons rely on the denominator being positive.
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    if (denominator == 0 || !FitsInt32(numerator) || !FitsInt32(denominator)) {
        *this = Invalid();
        return;
    }
    m_numerator = static_cast<std::int32_t>(numerator);
    m_denominator = static_cast<std::int32_t>(denominator);
}

CRational CRational::Invalid()
{
    // The parts stay 0/1, so the getters alone cannot tell this value from a true zero.
    CRational r;
    r.m_valid = false;
    return r;
}

std::int64_t CRational::Gcd(std::int64_t a, std::int64_t b)
{
    std::uint64_t x = Magnitude(a);
    std::uint64_t y = Magnitude(b);
    // For 12 and 18 the pairs run (12, 18), (18, 12), (12, 6), (6, 0), giving 6. When the first
    // value is the smaller, the first round merely swaps them.
    while (y != 0) {
        const std::uint64_t rest = x % y;
        x = y;
        y = rest;
    }
    // Only the gcd of the most negative value with 0 or itself, 2^63, does not fit.
    return x > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
        ? std::numeric_limits<std::int64_t>::max()
        : static_cast<std::int64_t>(x);
}

bool CRational::FitsInShort() const
{
    if (!m_valid)
        return false;
    // Testing the reduced form lets 40000/80000 pass, as it is 1/2.
    const CRational r = Reduced();
    return FitsInt16(r.m_numerator) && FitsInt16(r.m_denominator);
}

CRational& CRational::Reduce()
{
    if (!m_valid)
        return *this;
    const std::int64_t divisor = Gcd(m_numerator, m_denominator);
    // The denominator is at least 1, so the divisor is never 0. Zero is reduced too: 0/4 has
    // divisor 4 and becomes 0/1.
    if (divisor > 1)
        *this = CRational(m_numerator / divisor, m_denominator / divisor);
    return *this;
}

CRational CRational::Reduced() const
{
    CRational r = *this;
    return r.Reduce();
}

CRational CRational::operator+(const CRational& other) const
{
    if (!m_valid || !other.m_valid)
        return Invalid();
    const std::int64_t a = m_denominator;
    const std::int64_t b = other.m_denominator;
    // For 1/6 + 1/4 the multiple is 6 / 2 * 4 = 12 and the sum 2 + 3 over 12. Each product stays
    // below 2^62 in size, so their sum fits 64 bits. A multiple beyond 32 bits makes the sum
    // invalid even if it could be reduced.
    const std::int64_t lcm = a / Gcd(a, b) * b;
    return CRational(m_numerator * (lcm / a) + other.m_numerator * (lcm / b), lcm);
}

CRational CRational::operator*(const CRational& other) const
{
    if (!m_valid || !other.m_valid)
        return Invalid();
    return CRational(std::int64_t(m_numerator) * other.m_numerator, std::int64_t(m_denominator) * other.m_denominator);
}

CRational CRational::Scaled(std::int64_t n) const
{
    // Limiting n to 32 bits keeps the product below within 64 bits.
    if (!m_valid || !FitsInt32(n))
        return Invalid();
    return CRational(n * m_numerator, m_denominator);
}

CRational CRational::Reciprocal() const
{
    if (!m_valid)
        return Invalid();
    // The constructor moves a negative sign back up: -3/4 gives 4/-3, then -4/3.
    return CRational(m_denominator, m_numerator);
}

bool CRational::operator==(const CRational& other) const
{
    return m_valid && other.m_valid
        && std::int64_t(m_numerator) * other.m_denominator == std::int64_t(other.m_numerator) * m_denominator;
}

bool CRational::operator<(const CRational& other) const
{
    // Denominators are positive, so cross-multiplying keeps the order.
    return m_valid && other.m_valid
        && std::int64_t(m_numerator) * other.m_denominator < std::int64_t(other.m_numerator) * m_denominator;
}
