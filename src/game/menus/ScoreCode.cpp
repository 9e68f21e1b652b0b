/*
 * Turns a score and a medal number into a short text code. makeScoreCode lays out the payload as a
 * string of '0' and '1', and encodeScoreCode reads that as an integer, has modularPower transform
 * it and writes the result in the code alphabet. Bit strings and code digits both run from least
 * to most significant.
 */
#include "game/menus/ScoreCode.h"

#include <cstdint>
#include <vector>

#include "engine/math/Random.h"
#include "game/menus/BigIntegerAssert.h"
#include "game/menus/BigUnsignedInABase.h"
#include "game/menus/ScoreCodeConstants.h"

namespace {

// Must equal the sum of the widths appended in makeScoreCode: 16 + 3 + 4 + 16.
constexpr int kPayloadBits = 39;
constexpr size_t kShortestCode = 9;

// Lowest bit first, dropping bits above the width: 6 in three bits gives "011".
void appendBits(std::string& bits, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) bits += (value >> i) & 1u ? '1' : '0';
}

}  // namespace

BigInteger modularPower(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus) {
    std::vector<BigInteger> powers{base};
    std::vector<bool> bits;
    const BigInteger two(2);
    BigInteger remaining(exponent);
    // Runs at least once, so exponent 0 yields a single clear bit and the result stays 1. Exponent
    // 5 gives bits 1, 0, 1, and the loop below multiplies base^1 by base^4.
    do {
        BigInteger half;
        BigInteger bit(remaining);
        bit.divideWithRemainder(two, half);
        bits.push_back(!bit.isZero());
        remaining = half;
        BigInteger square = powers.back() * powers.back();
        // Reducing after every squaring keeps the stored powers below the modulus instead of
        // doubling in length each turn.
        square %= modulus;
        powers.push_back(square);
    } while (!remaining.isZero());

    BigInteger result(1);
    for (size_t i = 0; i < bits.size(); ++i) {
        if (!bits[i]) continue;
        result.multiply(result, powers[i]);
        result %= modulus;
    }
    return result;
}

std::string encodeScoreCode(const std::string& bits, int bitCount, const std::string& exponent, const std::string& modulus) {
    const BigInteger power = stringToBigInteger(exponent);
    const BigInteger divisor = stringToBigInteger(modulus);

    // Doubling bitCount times gives 2^bitCount, one more than the largest payload, so passing the
    // check keeps the value below the modulus.
    BigInteger limit(1);
    for (int i = 0; i < bitCount; ++i) limit.add(limit, limit);
    if (limit > divisor) bigIntegerAssert("Zbyt male liczby pierwsze potrzebne do wygenerowania kodu");

    BigInteger value;
    BigInteger place(1);
    for (int i = 0; i < bitCount && i < static_cast<int>(bits.size()); ++i) {
        if (bits[static_cast<size_t>(i)] == '1') value.add(value, place);
        place.add(place, place);
    }
    BigInteger codeValue = stringToBigInteger(bigIntegerToString(modularPower(value, power, divisor)));

    const std::vector<char> alphabet = ScoreCodeConstants::codeAlphabet();
    const BigInteger radix(static_cast<int>(alphabet.size()));
    std::string code;
    // With radix 27, a value of 30 leaves 3 and then 1, written "3K". Zero still produces one
    // character, '7'.
    do {
        BigInteger quotient;
        codeValue.divideWithRemainder(radix, quotient);
        const int digit = stringToBigInteger(bigIntegerToString(codeValue)).toInt();
        code += alphabet[static_cast<size_t>(digit)];
        codeValue = quotient;
    } while (!codeValue.isZero());
    return code;
}

std::string makeScoreCode(int score, int medal) {
    std::string bits;
    bits.reserve(kPayloadBits);
    // A score of 1234 is stored as 246; 327680 gives 65536, which wraps to 0 in 16 bits.
    appendBits(bits, static_cast<uint32_t>(score / 5), 16);
    appendBits(bits, static_cast<uint32_t>(medal), 3);
    // These bits let the same score and medal produce up to 16 different codes.
    for (int i = 0; i < 4; ++i) bits += Tolm::randomInt() & 1 ? '1' : '0';
    appendBits(bits, ScoreCodeConstants::kPattern, 16);

    std::string code = encodeScoreCode(bits, kPayloadBits, ScoreCodeConstants::kExponent, ScoreCodeConstants::kModulus);
    if (code.size() < kShortestCode) code += ScoreCodeConstants::kFiller;
    return code;
}
