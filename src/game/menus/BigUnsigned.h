#pragma once
// A non-negative integer of any size, in 32-bit blocks, least significant first; the most
// significant block is never 0 and zero has no block. The arithmetic writes its result into
// the object it is called on, and an operand may be that same object. Misuse (a negative
// start value, a negative difference, quotient and remainder in one variable, decrementing
// zero, a value too big for its conversion) ends the process through bigIntegerAssert.
#include <cstdint>

#include "game/menus/BlockArray.h"

class BigUnsigned {
public:
    using Block = uint32_t;
    using Index = int;
    static constexpr int kBitsPerBlock = 32;

    BigUnsigned() = default;
    BigUnsigned(unsigned int value);
    BigUnsigned(uint16_t value);
    BigUnsigned(int value);

    Index length() const { return blocks_.length(); }
    Block block(Index i) const { return i < length() ? blocks_[i] : 0; }
    bool isZero() const { return blocks_.isEmpty(); }
    // The value, when it is below 65536.
    uint16_t toUnsignedShort() const;

    // -1, 0 or 1: this against x.
    int compareTo(const BigUnsigned& x) const;

    void add(const BigUnsigned& a, const BigUnsigned& b);
    // a - b; b must not be above a.
    void subtract(const BigUnsigned& a, const BigUnsigned& b);
    void multiply(const BigUnsigned& a, const BigUnsigned& b);
    // Long division by b: this becomes the remainder and q the quotient. A zero b, or a
    // value shorter than b, leaves this as it is and makes q zero. q must not be this object.
    void divideWithRemainder(const BigUnsigned& b, BigUnsigned& q);

    BigUnsigned& operator++();
    BigUnsigned& operator--();

    BigUnsigned operator+(const BigUnsigned& x) const;
    BigUnsigned operator-(const BigUnsigned& x) const;
    BigUnsigned operator*(const BigUnsigned& x) const;

    bool operator==(const BigUnsigned& x) const { return blocks_ == x.blocks_; }
    bool operator<(const BigUnsigned& x) const { return compareTo(x) < 0; }
    bool operator>(const BigUnsigned& x) const { return compareTo(x) > 0; }

private:
    void setBlock(Block value);
    void setZero() { blocks_.setLength(0); }
    // Block x of b shifted left by `shift` bits (0 to 31), x running up to b.length().
    static Block shiftedBlock(const BigUnsigned& b, Index x, unsigned shift);

    BlockArray<Block> blocks_;
};
