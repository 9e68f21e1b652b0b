#pragma once
// The digits of a BigUnsigned in a base from 2 to 36, least significant first (no leading
// zero digit; zero has none): the bridge between the big integers and text. Text uses the
// symbols 0-9 and A-Z (a-z read as A-Z). A base below 2, a base above 36 for text, a bad
// symbol or a digit too large for the base ends the process through bigIntegerAssert.
#include <cstdint>
#include <string>

#include "game/menus/BigInteger.h"
#include "game/menus/BlockArray.h"

class BigUnsignedInABase {
public:
    using Digit = uint16_t;
    using Base = uint16_t;
    using Index = int;

    BigUnsignedInABase(const BigUnsigned& x, Base base);
    BigUnsignedInABase(const std::string& text, Base base);

    Base base() const { return base_; }
    Index length() const { return digits_.length(); }
    Digit digit(Index i) const { return digits_[i]; }

    BigUnsigned toBigUnsigned() const;
    std::string toString() const;

private:
    BlockArray<Digit> digits_;
    Base base_;
};

// Decimal text: an optional "-" or "+" before the digits of a BigInteger.
std::string bigUnsignedToString(const BigUnsigned& x);
std::string bigIntegerToString(const BigInteger& x);
BigUnsigned stringToBigUnsigned(const std::string& text);
BigInteger stringToBigInteger(const std::string& text);
