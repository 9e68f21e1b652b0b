#pragma once
// The values every score code is made with. Changing any of them changes every code, and a
// code made with one set cannot be read with another.
#include <cstdint>
#include <vector>

namespace ScoreCodeConstants {

// The power and the modulus, as decimal text. The modulus is the product of two primes and
// at least 2^39, so every payload is below it; the exponent is coprime to (p - 1)(q - 1).
extern const char* const kExponent;
extern const char* const kModulus;
// The 16 bits every payload carries in bits 23 to 38.
extern const uint16_t kPattern;
// Appended once to a code shorter than 9 characters.
extern const char kFiller;

// The 27 code digits in their order: digit d is written as character d.
std::vector<char> codeAlphabet();

}  // namespace ScoreCodeConstants
