#pragma once

#include <cstdint>

// An exact fraction of a whole note, the unit of every musical time and duration of a NIFF file. Numerator and
// denominator are 32-bit; every operation is computed in 64 bits and a result that does not fit 32 bits, or that
// would have a zero denominator, makes the value invalid instead of wrapping. Invalid values stay invalid through
// further arithmetic, compare unequal to everything, and are refused when written to a file. The sign is kept in
// the numerator.
class CRational {
public:
    CRational() = default;
    // n/d; invalid when d is 0 or either value is beyond 32 bits.
    CRational(std::int64_t numerator, std::int64_t denominator = 1);

    static CRational Invalid();

    // Greatest common divisor by Euclid's algorithm on the absolute values; that of 0 and b is |b|, and that of
    // 0 and 0 is 0.
    static std::int64_t Gcd(std::int64_t a, std::int64_t b);

    bool IsValid() const { return m_valid; }
    std::int32_t GetNumerator() const { return m_numerator; }
    std::int32_t GetDenominator() const { return m_denominator; }
    // True when the value is valid and, reduced, both of its parts fit a signed 16-bit field.
    bool FitsInShort() const;

    // Divides both parts by their greatest common divisor.
    CRational& Reduce();
    CRational Reduced() const;

    // The sum over the least common multiple of the two denominators, not reduced.
    CRational operator+(const CRational& other) const;
    CRational& operator+=(const CRational& other) { return *this = *this + other; }
    // Numerator by numerator, denominator by denominator, not reduced.
    CRational operator*(const CRational& other) const;
    CRational& operator*=(const CRational& other) { return *this = *this * other; }
    // n × numerator over the same denominator.
    CRational Scaled(std::int64_t n) const;
    // Denominator over numerator; invalid for a zero numerator.
    CRational Reciprocal() const;

    // Comparisons of value (1/2 equals 2/4); false whenever either side is invalid.
    bool operator==(const CRational& other) const;
    bool operator<(const CRational& other) const;

private:
    std::int32_t m_numerator = 0;
    std::int32_t m_denominator = 1;
    bool m_valid = true;
};
