/*
 * Checks BigUnsigned, BigInteger and BigUnsignedInABase on chosen values at their edges: zero,
 * block boundaries, operands that are also results, signs in division and the ends of the int
 * range. Values wider than a built-in integer are mostly made from decimal text through big() and
 * compared again as decimal text, so many checks rest on those conversions as well. Where the
 * stored form matters, blocksOf() lists the 32-bit blocks, least significant first. Division is in
 * place throughout: the dividend object becomes the remainder, and the quotient goes to the second
 * argument.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/menus/BigInteger.h"
#include "game/menus/BigUnsignedInABase.h"

namespace {

// Adds one to a full block, so the carry makes a second block and the result is {0, 1}.
BigUnsigned twoToThe32() {
    BigUnsigned value(0xFFFFFFFFu);
    return ++value;
}

std::vector<uint32_t> blocksOf(const BigUnsigned& x) {
    std::vector<uint32_t> blocks;
    for (int i = 0; i < x.length(); ++i) blocks.push_back(x.block(i));
    return blocks;
}

BigInteger big(const std::string& text) { return stringToBigInteger(text); }

}  // namespace

TEST(BigUnsigned, ZeroHasNoBlockAndPrintsAsZero) {
    EXPECT_EQ(BigUnsigned().length(), 0);
    EXPECT_EQ(BigUnsigned(0).length(), 0);
    // The signed and the unsigned literal are both tried, since they can select different
    // constructors.
    EXPECT_EQ(BigUnsigned(0u).length(), 0);
    EXPECT_EQ(BigInteger(0).sign(), 0);
    EXPECT_EQ(BigInteger(BigUnsigned(), -1).sign(), 0) << "a zero magnitude drops its sign";
    EXPECT_EQ(bigUnsignedToString(BigUnsigned()), "0");
    EXPECT_EQ(bigIntegerToString(BigInteger()), "0");
    EXPECT_EQ(big("-0").sign(), 0);
    EXPECT_EQ(big("+000").sign(), 0);
    EXPECT_EQ(big("").sign(), 0) << "an empty text is zero";
    // A difference of equal values must come out in the same empty form as a default-constructed
    // zero.
    EXPECT_TRUE((BigUnsigned(7) - BigUnsigned(7)).isZero());
}

TEST(BigUnsigned, CarryAndBorrowCrossTheBlockBoundary) {
    BigUnsigned value = twoToThe32();
    EXPECT_EQ(blocksOf(value), (std::vector<uint32_t>{0u, 1u}));
    // The borrow passes through the zero low block and takes the 1 above it. A zero block left on
    // top would make the length wrong, and compareTo looks at the length first.
    --value;
    EXPECT_EQ(blocksOf(value), (std::vector<uint32_t>{0xFFFFFFFFu})) << "the emptied top block goes";
    ++value;
    EXPECT_EQ(blocksOf(value), (std::vector<uint32_t>{0u, 1u}));
    EXPECT_EQ(blocksOf(twoToThe32() - BigUnsigned(1)), (std::vector<uint32_t>{0xFFFFFFFFu}));
    EXPECT_EQ(blocksOf(BigUnsigned(0xFFFFFFFFu) + BigUnsigned(1)), (std::vector<uint32_t>{0u, 1u}));
    // The product is 2^64, which needs a third block although each factor has two.
    EXPECT_EQ(bigUnsignedToString(twoToThe32() * twoToThe32()), "18446744073709551616");
}

TEST(BigUnsigned, CompareLooksAtLengthThenTopBlocks) {
    EXPECT_EQ(twoToThe32().compareTo(BigUnsigned(0xFFFFFFFFu)), 1);
    EXPECT_EQ(BigUnsigned(3).compareTo(BigUnsigned(5)), -1);
    // Two separately built values with two equal blocks each, so the comparison has to go through
    // them all to find no difference.
    EXPECT_EQ((twoToThe32() + BigUnsigned(1)).compareTo(twoToThe32() + BigUnsigned(1)), 0);
    EXPECT_EQ(BigUnsigned().compareTo(BigUnsigned(1)), -1);
}

TEST(BigInteger, WritingIntoAnOperandGivesTheRightResult) {
    BigInteger a = big("-123456789012345678901234567890");
    // The target is both factors here, so writing the product over them while they are still being
    // read would spoil it. The square of a negative number also has to turn positive.
    a.multiply(a, a);
    EXPECT_EQ(bigIntegerToString(a), "15241578753238836750495351562536198787501905199875019052100");
    BigInteger b = big("99999999999999999999");
    b.add(b, b);
    EXPECT_EQ(bigIntegerToString(b), "199999999999999999998");
    b.subtract(b, b);
    EXPECT_TRUE(b.isZero());

    // The divisor is the remainder or the quotient itself.
    BigInteger remainder = big("1000000000000000000000");
    BigInteger quotient;
    remainder.divideWithRemainder(remainder, quotient);
    EXPECT_TRUE(remainder.isZero());
    EXPECT_EQ(bigIntegerToString(quotient), "1");
    remainder = big("1000000000000000000001");
    quotient = big("-1000");
    // The quotient overwrites the divisor, which is still needed for the remainder and its sign.
    // The exact result is -1000000000000000000.001, which rounds down to -1000000000000000001; the
    // remainder is then 1 - 1000 = -999.
    remainder.divideWithRemainder(quotient, quotient);
    EXPECT_EQ(bigIntegerToString(quotient), "-1000000000000000001");
    EXPECT_EQ(bigIntegerToString(remainder), "-999");

    BigUnsigned u = twoToThe32();
    u.multiply(u, u);
    EXPECT_EQ(bigUnsignedToString(u), "18446744073709551616");
    BigUnsigned q;
    // Dividend, divisor and remainder are one object here; the quotient has its own.
    u.divideWithRemainder(u, q);
    EXPECT_TRUE(u.isZero());
    EXPECT_EQ(bigUnsignedToString(q), "1");
}

// Decimal texts for one division. In each row a equals quotient times b plus remainder, the row
// with divisor zero included.
struct FloorCase {
    const char* a;
    const char* b;
    const char* quotient;
    const char* remainder;
};

class FloorDivision : public testing::TestWithParam<FloorCase> {};

TEST_P(FloorDivision, QuotientRoundsDownAndTheRemainderTakesTheDivisorsSign) {
    const FloorCase& c = GetParam();
    BigInteger remainder = big(c.a);
    // Starts with a value that no case expects, so a division that leaves the quotient untouched
    // fails, also where the answer is 0.
    BigInteger quotient(12345);
    remainder.divideWithRemainder(big(c.b), quotient);
    EXPECT_EQ(bigIntegerToString(quotient), c.quotient);
    EXPECT_EQ(bigIntegerToString(remainder), c.remainder);
    // The sign and the magnitude have to agree on zero; a result with a sign but no blocks would
    // print well and still compare wrongly.
    EXPECT_EQ(quotient.isZero(), quotient.magnitude().isZero());
    EXPECT_EQ(remainder.isZero(), remainder.magnitude().isZero());
}

std::string floorCaseName(const testing::TestParamInfo<FloorCase>& info) {
    static const char* const kNames[] = {"Positive",          "NegativeByPositive",  "PositiveByNegative", "NegativeByNegative",
                                         "ExactNegative",     "MinusOne",            "ZeroDividend",       "ZeroDivisor",
                                         "ExactAcrossBlocks", "InexactAcrossBlocks", "SmallByLargeNegative"};
    // The name is found by position alone, so a case added or moved below needs the same change in
    // kNames. GoogleTest wants the names unique and made of letters, digits and underscores.
    return kNames[info.index];
}

// A division that is not exact moves one step down when the signs differ: -1 by 5 is -1 with
// remainder 4, and 3 by -2^64 is -1 with remainder 3 - 2^64. A divisor of zero gives quotient 0
// and leaves the dividend as the remainder.
INSTANTIATE_TEST_SUITE_P(
    BigInteger, FloorDivision,
    testing::Values(FloorCase{"7", "2", "3", "1"}, FloorCase{"-7", "2", "-4", "1"}, FloorCase{"7", "-2", "-4", "-1"},
                    FloorCase{"-7", "-2", "3", "-1"}, FloorCase{"-6", "2", "-3", "0"}, FloorCase{"-1", "5", "-1", "4"},
                    FloorCase{"0", "-5", "0", "0"}, FloorCase{"9", "0", "0", "9"},
                    FloorCase{"-18446744073709551616", "4294967296", "-4294967296", "0"},
                    FloorCase{"-18446744073709551617", "4294967296", "-4294967297", "4294967295"},
                    FloorCase{"3", "-18446744073709551616", "-1", "-18446744073709551613"}),
    floorCaseName);

TEST(BigInteger, ToIntCoversTheWholeIntRange) {
    // The magnitude of INT_MIN is 2147483648, one more than INT_MAX, so it cannot be reached by
    // negating an int.
    EXPECT_EQ(BigInteger(INT_MIN).toInt(), INT_MIN);
    EXPECT_EQ(BigInteger(INT_MAX).toInt(), INT_MAX);
    EXPECT_EQ(big("-2147483648").toInt(), INT_MIN);
    EXPECT_EQ(BigInteger(-1).toInt(), -1);
    EXPECT_EQ(BigInteger().toInt(), 0);
    EXPECT_EQ(bigIntegerToString(BigInteger(INT_MIN)), "-2147483648");
    // The same bits read as an int would be -1, so this checks that an unsigned argument stays
    // positive.
    EXPECT_EQ(bigIntegerToString(BigInteger(0xFFFFFFFFu)), "4294967295");
    EXPECT_EQ(BigUnsigned(uint16_t{65535}).toUnsignedShort(), 65535);
    EXPECT_EQ(BigUnsigned().toUnsignedShort(), 0);
}

TEST(BigInteger, CompareOrdersBySignThenMagnitude) {
    const std::vector<BigInteger> ascending{big("-18446744073709551616"), big("-4294967296"), BigInteger(-5),
                                            BigInteger(), BigInteger(5), big("4294967296"), big("18446744073709551616")};
    for (size_t i = 0; i < ascending.size(); ++i) {
        for (size_t j = 0; j < ascending.size(); ++j) {
            // Each pair is compared in both orders and each value with itself. Among the negatives
            // the larger magnitude has to come first.
            EXPECT_EQ(ascending[i].compareTo(ascending[j]), i < j ? -1 : i > j ? 1 : 0) << i << " against " << j;
        }
    }
}

TEST(BigUnsignedInABase, LetterCaseDoesNotChangeTheDigits) {
    const BigUnsignedInABase upper("ZYX0AbC", 36);
    const BigUnsignedInABase lower("zyx0aBc", 36);
    // Stops the test on a wrong length, before the loop asks for digits that are not there.
    ASSERT_EQ(upper.length(), 7);
    ASSERT_EQ(lower.length(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(upper.digit(i), lower.digit(i)) << i;
    // Digit 0 is the last character of the text, C, worth 12; digit 6 is the leading Z, worth 35,
    // the highest digit of base 36.
    EXPECT_EQ(upper.digit(0), 12);
    EXPECT_EQ(upper.digit(6), 35);
    EXPECT_EQ(upper.toString(), "ZYX0ABC");
}

TEST(BigUnsignedInABase, LeadingZerosAreDroppedBothWays) {
    const BigUnsignedInABase digits("000101", 2);
    EXPECT_EQ(digits.length(), 3);
    EXPECT_EQ(digits.toString(), "101");
    EXPECT_EQ(bigUnsignedToString(digits.toBigUnsigned()), "5");
    // A text of zeros keeps no digit, yet prints as "0".
    EXPECT_EQ(BigUnsignedInABase("0000", 7).length(), 0);
    EXPECT_EQ(BigUnsignedInABase("0000", 7).toString(), "0");
    const BigUnsignedInABase fromValue(BigUnsigned(0xFFFFFFFFu), 2);
    // Base 2 needs the most digits for a block, 32 for a full one.
    EXPECT_EQ(fromValue.length(), 32);
    EXPECT_EQ(fromValue.toString(), std::string(32, '1'));
    EXPECT_EQ(BigUnsignedInABase(BigUnsigned(35), 36).toString(), "Z");
}
