#pragma once
// Score codes: a placed row's score and medal number, four random bits and a fixed pattern
// packed into 39 bits, raised to a fixed power modulo a fixed modulus and written in a code
// alphabet of 27 characters, least significant digit first. Only the holder of the private
// exponent can read a code back.
#include <string>

#include "game/menus/BigInteger.h"

// base^exponent mod modulus by repeated squaring. The base is used as it is (the caller
// keeps it below the modulus); a zero exponent gives 1.
BigInteger modularPower(const BigInteger& base, const BigInteger& exponent, const BigInteger& modulus);

// Character i of `bits` is bit i of the value ("1" set, anything else clear); only the first
// bitCount characters count. The value is raised to the exponent modulo the modulus (both
// decimal text) and written with the code alphabet. A modulus below 2^bitCount ends the
// process through bigIntegerAssert.
std::string encodeScoreCode(const std::string& bits, int bitCount, const std::string& exponent, const std::string& modulus);

// The code of a score and a medal number with our constants. The score enters divided by 5
// (toward zero) and cut to its low 16 bits, the medal number to its low 3 bits; a code
// shorter than 9 characters gains the filler character.
std::string makeScoreCode(int score, int medal);
