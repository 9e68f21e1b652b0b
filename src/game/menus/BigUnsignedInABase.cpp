/*
 * Converts between big integers and digit strings. Going out, repeated division by the base peels
 * off digits from the lowest up, and toString prints them in reverse; coming in, the text is read
 * from its end into the same order and toBigUnsigned rebuilds the value from the top digit down.
 * The decimal functions at the end chain these steps with base 10 and handle the sign themselves.
 */
#include "game/menus/BigUnsignedInABase.h"

#include "game/menus/BigIntegerAssert.h"

namespace {

constexpr unsigned kMostSymbols = 36;

// The position of the highest set bit, counted from 1: 10 gives 4 and 0 gives 0.
unsigned bitLength(unsigned value) {
    unsigned bits = 0;
    for (; value != 0; value >>= 1) ++bits;
    return bits;
}

}  // namespace

BigUnsignedInABase::BigUnsignedInABase(const BigUnsigned& x, Base base) : base_(base) {
    // Must come before the capacity is worked out, since base 1 would give 0 bits per digit and a
    // division by zero.
    if (base < 2) bigIntegerAssert("BigUnsignedInABase(BigUnsigned, Base): The base must be at least 2");
    // A digit carries at least bitLength(base) - 1 bits, which bounds the digit count.
    const unsigned bitsPerDigit = bitLength(base) - 1;
    // Rounded up. One block in base 10 has 3 bits per digit, so (32 + 2) / 3 = 11 places, enough
    // for the 10 digits of 4294967295.
    const Index capacity = static_cast<Index>((BigUnsigned::kBitsPerBlock * x.length() + bitsPerDigit - 1) / bitsPerDigit);
    digits_.allocate(capacity);
    const BigUnsigned divisor(base);
    BigUnsigned remaining(x);
    BigUnsigned quotient;
    Index count = 0;
    while (!remaining.isZero()) {
        // remaining becomes the lowest digit and quotient the rest: 123 yields 3, then 2, then 1.
        // The remainder is below the base, so it fits a Digit.
        remaining.divideWithRemainder(divisor, quotient);
        digits_[count++] = remaining.toUnsignedShort();
        remaining = quotient;
    }
    digits_.setLength(count);
}

BigUnsignedInABase::BigUnsignedInABase(const std::string& text, Base base) : base_(base) {
    if (base > kMostSymbols)
        bigIntegerAssert("BigUnsignedInABase(std::string, Base): The default string conversion routines use the symbol set 0-9, A-Z and "
                         "therefore support only up to base 36.  You tried a conversion with a base over 36; write your own string "
                         "conversion routine.");
    const Index count = static_cast<Index>(text.size());
    digits_.allocate(count);
    for (Index i = 0; i < count; ++i) {
        // Read backwards, so "120" is stored as 0, 2, 1.
        const char symbol = text[count - 1 - i];
        Digit digit;
        if (symbol >= '0' && symbol <= '9')
            digit = static_cast<Digit>(symbol - '0');
        else if (symbol >= 'A' && symbol <= 'Z')
            digit = static_cast<Digit>(symbol - 'A' + 10);
        else if (symbol >= 'a' && symbol <= 'z')
            digit = static_cast<Digit>(symbol - 'a' + 10);
        else
            bigIntegerAssert("BigUnsignedInABase(std::string, Base): Bad symbol in input.  Only 0-9, A-Z, a-z are accepted.");
        // A valid symbol can still be too large, as "9" is in base 8.
        if (digit >= base)
            bigIntegerAssert("BigUnsignedInABase::BigUnsignedInABase(const Digit *, Index, Base): A digit is too large for the specified base");
        digits_[i] = digit;
    }
    digits_.setLength(count);
    // "007" keeps one digit; "0" and an empty text keep none and stand for zero.
    digits_.dropLeadingZeros();
}

BigUnsigned BigUnsignedInABase::toBigUnsigned() const {
    const BigUnsigned base(base_);
    BigUnsigned value;
    for (Index i = length(); i > 0;) {
        --i;
        // Multiply by the base, then add the next digit: the digits of 123 give 1, 12, 123. Using
        // value as its own operand relies on the handling of shared operands in BigUnsigned.
        value.multiply(value, base);
        value.add(value, BigUnsigned(digits_[i]));
    }
    return value;
}

std::string BigUnsignedInABase::toString() const {
    if (base_ > kMostSymbols)
        bigIntegerAssert("BigUnsignedInABase ==> std::string: The default string conversion routines use the symbol set 0-9, A-Z and "
                         "therefore support only up to base 36.  You tried a conversion with a base over 36; write your own string "
                         "conversion routine.");
    // Zero has no digits, so the loop would give an empty text.
    if (length() == 0) return "0";
    std::string text;
    text.reserve(static_cast<size_t>(length()));
    for (Index i = length(); i > 0;) {
        const Digit digit = digits_[--i];
        text += static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    }
    return text;
}

std::string bigUnsignedToString(const BigUnsigned& x) { return BigUnsignedInABase(x, 10).toString(); }

std::string bigIntegerToString(const BigInteger& x) {
    const std::string digits = bigUnsignedToString(x.magnitude());
    return x.sign() < 0 ? "-" + digits : digits;
}

BigUnsigned stringToBigUnsigned(const std::string& text) { return BigUnsignedInABase(text, 10).toBigUnsigned(); }

BigInteger stringToBigInteger(const std::string& text) {
    // Only one sign is taken off; a second one ends the process as a bad symbol. A lone "-" leaves
    // an empty text, which reads as zero, and BigInteger accepts a zero magnitude with either
    // sign.
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        return BigInteger(stringToBigUnsigned(text.substr(1)), text[0] == '-' ? -1 : 1);
    return BigInteger(stringToBigUnsigned(text), 1);
}
