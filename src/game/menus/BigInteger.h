#pragma once
// A signed integer of any size: a sign (-1, 0 or 1, 0 exactly for zero) and a BigUnsigned
// magnitude. Division rounds the quotient toward minus infinity and gives a non-zero
// remainder the divisor's sign (-7 / 2 is -4 remainder 1). The arithmetic writes into the
// object it is called on and an operand may be that object; misuse ends the process
// through bigIntegerAssert.
#include "game/menus/BigUnsigned.h"

class BigInteger {
public:
    BigInteger() = default;
    BigInteger(int value);
    BigInteger(unsigned int value);
    // A sign of 1 or -1 with a non-zero magnitude, or any of -1, 0, 1 with zero.
    BigInteger(const BigUnsigned& magnitude, int sign);

    int sign() const { return sign_; }
    const BigUnsigned& magnitude() const { return magnitude_; }
    bool isZero() const { return sign_ == 0; }
    // The value, when it fits in an int.
    int toInt() const;

    // -1, 0 or 1: this against x.
    int compareTo(const BigInteger& x) const;

    void add(const BigInteger& a, const BigInteger& b);
    void subtract(const BigInteger& a, const BigInteger& b);
    void multiply(const BigInteger& a, const BigInteger& b);
    // Floor division by b: this becomes the remainder and q the quotient. A zero b leaves
    // this as it is and makes q zero. q must not be this object.
    void divideWithRemainder(const BigInteger& b, BigInteger& q);

    BigInteger operator-() const;
    BigInteger operator+(const BigInteger& x) const;
    BigInteger operator-(const BigInteger& x) const;
    BigInteger operator*(const BigInteger& x) const;
    // These three end the process on a zero divisor.
    BigInteger operator/(const BigInteger& x) const;
    BigInteger operator%(const BigInteger& x) const;
    BigInteger& operator%=(const BigInteger& x);

    bool operator==(const BigInteger& x) const { return sign_ == x.sign_ && magnitude_ == x.magnitude_; }
    bool operator<(const BigInteger& x) const { return compareTo(x) < 0; }
    bool operator>(const BigInteger& x) const { return compareTo(x) > 0; }

private:
    int sign_ = 0;
    BigUnsigned magnitude_;
};
