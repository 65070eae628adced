/*
 * Checks a fraction type through small worked values: its common divisor helper first, then
 * validity, arithmetic, comparison and a range test. Results are kept unreduced unless Reduced()
 * is called, and a failed operation shows as an invalid value that carries on through later sums.
 * Since equality goes by value, the tests that care about the stored form read numerator and
 * denominator separately.
 */
#include "exchange/Rational.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

TEST(RationalTest, GcdIsEuclidsOnAbsoluteValues)
{
    struct Case {
        std::int64_t a, b, gcd;
    };
    // The 32-bit minimum has no positive counterpart in 32 bits, so its absolute value,
    // 2147483648, has to be taken in 64 bits.
    const Case cases[] = {
        { 12, 18, 6 },
        { 18, 12, 6 },
        { 0, 7, 7 },
        { 7, 0, 7 },
        { 0, 0, 0 },
        { -12, 18, 6 },
        { 12, -18, 6 },
        { -4, -6, 2 },
        { 1, 1, 1 },
        { 17, 5, 1 },
        { -1, 0, 1 },
        { std::numeric_limits<std::int32_t>::min(), 6, 2 },
        { std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
            std::numeric_limits<std::int32_t>::max() },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRational::Gcd(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(RationalTest, ZeroDenominatorsAndOverflowsMakeInvalidValues)
{
    EXPECT_FALSE(CRational(1, 0).IsValid());
    EXPECT_FALSE(CRational(0, 0).IsValid());
    EXPECT_FALSE(CRational(0, 1).Reciprocal().IsValid());
    // 2^31 is one more than the largest signed 32-bit number.
    EXPECT_FALSE(CRational(std::int64_t(1) << 31, 1).IsValid());
    // The denominators multiply to 65536 x 65536 = 2^32, too large to keep.
    EXPECT_FALSE((CRational(1, 65536) * CRational(1, 65536)).IsValid());
    EXPECT_FALSE((CRational(1, 0) + CRational(1, 2)).IsValid());
    // Invalid values compare unequal to everything, themselves too.
    const CRational invalid = CRational::Invalid();
    EXPECT_FALSE(invalid == invalid);
    EXPECT_FALSE(invalid < CRational(1, 2));
    EXPECT_FALSE(CRational(1, 2) < invalid);
    EXPECT_FALSE(invalid.FitsInShort());
}

TEST(RationalTest, Arithmetic)
{
    // Sums are taken over the least common multiple of the denominators and are not reduced.
    const CRational sum = CRational(1, 4) + CRational(1, 6);
    // Over the common denominator 12 this is 3/12 + 2/12.
    EXPECT_EQ(sum.GetNumerator(), 5);
    EXPECT_EQ(sum.GetDenominator(), 12);
    const CRational unreduced = CRational(1, 4) + CRational(1, 4);
    EXPECT_EQ(unreduced.GetNumerator(), 2);
    EXPECT_EQ(unreduced.GetDenominator(), 4);
    const CRational reduced = unreduced.Reduced();
    EXPECT_EQ(reduced.GetNumerator(), 1);
    EXPECT_EQ(reduced.GetDenominator(), 2);

    const CRational product = CRational(3, 4) * CRational(2, 3);
    EXPECT_EQ(product.GetNumerator(), 6);
    EXPECT_EQ(product.GetDenominator(), 12);
    EXPECT_EQ(CRational(3, 4).Scaled(4), CRational(3, 1));
    EXPECT_EQ(CRational(3, 4).Reciprocal(), CRational(4, 3));

    // The sign lives in the numerator, also after reducing negative values.
    const CRational negative = CRational(6, -8).Reduced();
    EXPECT_EQ(negative.GetNumerator(), -3);
    EXPECT_EQ(negative.GetDenominator(), 4);
    // Zero reduces to 0/1: the divisor of 0 and 5 is 5.
    EXPECT_EQ(CRational(0, -5).Reduced().GetDenominator(), 1);
}

TEST(RationalTest, ComparisonsAreByValue)
{
    EXPECT_EQ(CRational(1, 2), CRational(2, 4));
    EXPECT_FALSE(CRational(1, 2) == CRational(1, 3));
    EXPECT_LT(CRational(1, 3), CRational(1, 2));
    EXPECT_FALSE(CRational(1, 2) < CRational(2, 4));
    EXPECT_LT(CRational(-1, 1), CRational(0, 1));
    EXPECT_LT(CRational(3, 4), CRational(4, 4));
}

TEST(RationalTest, FitsInShortAfterReducing)
{
    EXPECT_TRUE(CRational(32767, 1).FitsInShort());
    EXPECT_TRUE(CRational(-32768, 1).FitsInShort());
    EXPECT_TRUE(CRational(65534, 2).FitsInShort()); // 32767/1 once reduced
    EXPECT_FALSE(CRational(32768, 1).FitsInShort());
    // The denominator has to fit as well, though 1/32768 is a tiny value.
    EXPECT_FALSE(CRational(1, 32768).FitsInShort());
}
