// Every misuse of the big integers ends the process through the fatal assert with a text
// that names the operation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/menus/BigUnsignedInABase.h"
#include "game/menus/ScoreCode.h"

namespace {

// Provokes misuses of the big integer classes and of encodeScoreCode, and checks how the process
// ends. Each row pairs a lambda that commits one misuse with the message expected from the fatal
// assert. The death test runs the lambda in a child process, then matches the exit code and the
// error output against the message, escaped for use as a pattern. A null text means the long
// base-over-36 message, which expectedText puts together.
struct Misuse {
    const char* name;
    std::function<void()> run;
    const char* text;
};

// The texts hold brackets, stars and dots; the death test reads its pattern as a regex.
std::string literalPattern(const std::string& text) {
    // Puts a backslash before each character with a special meaning in a regex, so "operator %=:
    // a.b" turns into "operator %=: a\.b" and the dot matches only a dot.
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// Two rows share this ending and differ only in the prefix naming the conversion's direction, so
// it is kept once and their text is left null.
const char* const kBaseOver36 =
    "The default string conversion routines use the symbol set 0-9, A-Z and therefore support only up to base 36.  "
    "You tried a conversion with a base over 36; write your own string conversion routine.";

// Several rows sit right at a limit: 65536 is one past the largest unsigned 16-bit value, and
// 2147483647u + 1u is one past the largest 32-bit int. The smallest int is written as -2147483647
// - 1 because the literal 2147483648 does not fit an int.
const Misuse kMisuses[] = {
    {"NegativeUnsigned", [] { BigUnsigned x(-1); }, "BigUnsigned constructor: Cannot construct a BigUnsigned from a negative number"},
    {"ZeroSignNonZeroMagnitude", [] { BigInteger x(BigUnsigned(3), 0); },
     "BigInteger::BigInteger(const BigUnsigned &, Sign): Cannot use a sign of zero with a nonzero magnitude"},
    {"InvalidSign", [] { BigInteger x(BigUnsigned(3), 2); }, "BigInteger::BigInteger(const BigUnsigned &, Sign): Invalid sign"},
    {"UnsignedShortTooBig", [] { (void)BigUnsigned(65536).toUnsignedShort(); },
     "BigUnsigned::to<Primitive>: Value is too big to fit in the requested type"},
    {"IntTooBig", [] { (void)BigInteger(2147483647u + 1u).toInt(); },
     "BigInteger::to<Primitive>: Value is too big to fit in the requested type"},
    {"IntTooSmall", [] { (void)(BigInteger(-2147483647 - 1) - BigInteger(1)).toInt(); },
     "BigInteger::to<Primitive>: Value is too big to fit in the requested type"},
    {"BaseBelowTwo", [] { BigUnsignedInABase x(BigUnsigned(5), 1); },
     "BigUnsignedInABase(BigUnsigned, Base): The base must be at least 2"},
    {"ReadBaseOver36", [] { BigUnsignedInABase x("12", 37); }, nullptr},
    {"BadSymbol", [] { BigUnsignedInABase x("12-3", 10); },
     "BigUnsignedInABase(std::string, Base): Bad symbol in input.  Only 0-9, A-Z, a-z are accepted."},
    {"DigitTooLarge", [] { BigUnsignedInABase x("19", 8); },
     "BigUnsignedInABase::BigUnsignedInABase(const Digit *, Index, Base): A digit is too large for the specified base"},
    {"WriteBaseOver36", [] { (void)BigUnsignedInABase(BigUnsigned(5), 37).toString(); }, nullptr},
    {"NegativeDifference", [] { (void)(BigUnsigned(0xFFFFFFFFu) - (BigUnsigned(0xFFFFFFFFu) + BigUnsigned(1))); },
     "BigUnsigned::subtract: Negative result in unsigned calculation"},
    {"NegativeDifferenceSameLength", [] { (void)(BigUnsigned(4) - BigUnsigned(5)); },
     "BigUnsigned::subtract: Negative result in unsigned calculation"},
    {"UnsignedQuotientIsRemainder", [] { BigUnsigned a(7); a.divideWithRemainder(BigUnsigned(2), a); },
     "BigUnsigned::divideWithRemainder: Cannot write quotient and remainder into the same variable"},
    {"SignedQuotientIsRemainder", [] { BigInteger a(7); a.divideWithRemainder(BigInteger(2), a); },
     "BigInteger::divideWithRemainder: Cannot write quotient and remainder into the same variable"},
    {"DecrementZero", [] { BigUnsigned a; --a; }, "BigUnsigned::operator --(): Cannot decrement an unsigned zero"},
    {"DivideByZero", [] { (void)(BigInteger(7) / BigInteger()); }, "BigInteger::operator /: division by zero"},
    {"ModuloByZero", [] { (void)(BigInteger(7) % BigInteger()); }, "BigInteger::operator %: division by zero"},
    {"ModuloInPlaceByZero", [] { BigInteger a(7); a %= BigInteger(); }, "BigInteger::operator %=: division by zero"},
    {"ModulusBelowThePayload", [] { (void)encodeScoreCode("1", 39, "3", "549755813887"); },
     "Zbyt male liczby pierwsze potrzebne do wygenerowania kodu"},
};

std::string expectedText(const Misuse& misuse) {
    if (misuse.text != nullptr) return misuse.text;
    // The prefix is chosen by the row's name, so renaming ReadBaseOver36 would silently select the
    // other one. Any further row with a null text also gets the second prefix.
    std::string text = std::string(misuse.name) == "ReadBaseOver36" ? "BigUnsignedInABase(std::string, Base): "
                                                                    : "BigUnsignedInABase ==> std::string: ";
    text += kBaseOver36;
    return text;
}

// GoogleTest runs suites whose names end in DeathTest before the others, ahead of tests that might
// start threads.
class BigIntegerMisuseDeathTest : public testing::TestWithParam<Misuse> {};

}  // namespace

TEST_P(BigIntegerMisuseDeathTest, EndsThroughTheFatalAssertWithItsText) {
    // The threadsafe style starts the test binary afresh for the child instead of only forking, so
    // the child does not inherit a half-copied multithreaded state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process must leave through exit with EXIT_FAILURE; an abort or other signal does not
    // count. The pattern may match anywhere in the error output, and the closing newline makes
    // sure nothing follows the message on its line.
    EXPECT_EXIT(GetParam().run(), testing::ExitedWithCode(EXIT_FAILURE), "ASSERT: " + literalPattern(expectedText(GetParam())) + "\n");
}

INSTANTIATE_TEST_SUITE_P(BigInteger, BigIntegerMisuseDeathTest, testing::ValuesIn(kMisuses),
                         [](const testing::TestParamInfo<Misuse>& info) { return std::string(info.param.name); });

// The counterpart of the ModulusBelowThePayload row, which passes 549755813887, or 2^39 - 1, and
// ends the process. One more must yield a code, so the two together fix the exact limit of the
// check.
TEST(BigIntegerMisuse, TheModulusCheckLetsTwoToTheBitCountThrough) {
    // 2^39 itself is not greater than the modulus, so the encoder goes on.
    EXPECT_FALSE(encodeScoreCode("1", 39, "3", "549755813888").empty());
}
