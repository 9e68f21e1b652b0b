/*
 * Does signed arithmetic on top of BigUnsigned by keeping a sign of -1, 0 or 1 beside an unsigned
 * magnitude. The sign is 0 exactly when the magnitude is zero, and each operation restores this
 * before it ends. The operators work on copies and hand over to add, subtract, multiply and
 * divideWithRemainder, which write their result into the object they are called on and cope with
 * operands that are that same object.
 */
#include "game/menus/BigInteger.h"

#include <cstdint>
#include <utility>

#include "game/menus/BigIntegerAssert.h"

// Widened to 64 bits before negating, since the most negative int has no positive counterpart:
// -2147483648 gives the magnitude 2147483648.
BigInteger::BigInteger(int value)
    : sign_(value > 0 ? 1 : value < 0 ? -1 : 0),
      magnitude_(static_cast<unsigned int>(value < 0 ? -static_cast<int64_t>(value) : value)) {}

BigInteger::BigInteger(unsigned int value) : sign_(value != 0 ? 1 : 0), magnitude_(value) {}

BigInteger::BigInteger(const BigUnsigned& magnitude, int sign) : magnitude_(magnitude) {
    switch (sign) {
    case 0:
        if (!magnitude.isZero())
            bigIntegerAssert("BigInteger::BigInteger(const BigUnsigned &, Sign): Cannot use a sign of zero with a nonzero magnitude");
        sign_ = 0;
        break;
    case 1:
    case -1:
        // A zero magnitude takes sign 0 whatever sign was passed, so there is no negative zero.
        sign_ = magnitude.isZero() ? 0 : sign;
        break;
    default:
        bigIntegerAssert("BigInteger::BigInteger(const BigUnsigned &, Sign): Invalid sign");
    }
}

int BigInteger::toInt() const {
    if (sign_ == 0) return 0;
    if (magnitude_.length() == 1) {
        const uint32_t block = magnitude_.block(0);
        // The negative side reaches one further than the positive: 2147483648 fits only with a
        // minus. Any other value ends in the assertion, which must not return because no result
        // follows it.
        if (sign_ > 0 && block <= 0x7FFFFFFFu) return static_cast<int>(block);
        if (sign_ < 0 && block <= 0x80000000u) return static_cast<int>(-static_cast<int64_t>(block));
    }
    bigIntegerAssert("BigInteger::to<Primitive>: Value is too big to fit in the requested type");
}

int BigInteger::compareTo(const BigInteger& x) const {
    if (sign_ != x.sign_) return sign_ < x.sign_ ? -1 : 1;
    switch (sign_) {
    case 0:
        return 0;
    case 1:
        return magnitude_.compareTo(x.magnitude_);
    // Among negative numbers the larger magnitude is the smaller value: for -5 and -3 the
    // magnitudes compare as 1, so the result is -1.
    case -1:
        return -magnitude_.compareTo(x.magnitude_);
    default:
        bigIntegerAssert("BigInteger internal error");
    }
}

void BigInteger::add(const BigInteger& a, const BigInteger& b) {
    // The sign and magnitude are overwritten while the operands are still needed, so an aliased
    // call computes into a temporary. That is no operand itself, so the recursion goes one level
    // deep.
    if (this == &a || this == &b) {
        BigInteger sum;
        sum.add(a, b);
        *this = std::move(sum);
        return;
    }
    if (a.sign_ == 0) {
        *this = b;
    } else if (b.sign_ == 0) {
        *this = a;
    } else if (a.sign_ == b.sign_) {
        sign_ = a.sign_;
        magnitude_.add(a.magnitude_, b.magnitude_);
    } else {
        // With signs apart the smaller magnitude is taken from the larger, as an unsigned result
        // cannot go below zero, and the larger one gives the sign: 5 + (-8) yields 8 - 5 = 3 with
        // sign -1.
        const int order = a.magnitude_.compareTo(b.magnitude_);
        if (order == 0) {
            *this = BigInteger();
        } else if (order > 0) {
            sign_ = a.sign_;
            magnitude_.subtract(a.magnitude_, b.magnitude_);
        } else {
            sign_ = b.sign_;
            magnitude_.subtract(b.magnitude_, a.magnitude_);
        }
    }
}

void BigInteger::subtract(const BigInteger& a, const BigInteger& b) { add(a, -b); }

void BigInteger::multiply(const BigInteger& a, const BigInteger& b) {
    if (this == &a || this == &b) {
        BigInteger product;
        product.multiply(a, b);
        *this = std::move(product);
        return;
    }
    // Zero is handled first because the sign rule below would give it a sign of 1 or -1.
    if (a.sign_ == 0 || b.sign_ == 0) {
        *this = BigInteger();
        return;
    }
    sign_ = a.sign_ == b.sign_ ? 1 : -1;
    magnitude_.multiply(a.magnitude_, b.magnitude_);
}

// Turns this object from the dividend into the remainder and puts the quotient, rounded down, into
// q. A nonzero remainder has the divisor's sign.
void BigInteger::divideWithRemainder(const BigInteger& b, BigInteger& q) {
    if (this == &q) bigIntegerAssert("BigInteger::divideWithRemainder: Cannot write quotient and remainder into the same variable");
    // The divisor is still read after q and this object have been written, so it is copied if it
    // is one of them.
    if (this == &b || &q == &b) {
        const BigInteger divisor(b);
        divideWithRemainder(divisor, q);
        return;
    }
    // A zero divisor is no error here: the quotient is 0 and the dividend stays as the remainder.
    if (b.sign_ == 0 || sign_ == 0) {
        q = BigInteger();
        return;
    }
    if (sign_ == b.sign_) {
        q.sign_ = 1;
        magnitude_.divideWithRemainder(b.magnitude_, q.magnitude_);
    } else {
        // With signs apart the quotient rounds away from zero: divide |a| - 1, add one to the
        // quotient and take the remainder from the divisor's side, |b| - 1 - r.
        q.sign_ = -1;
        // For -7 / 3: 7 - 1 = 6 gives quotient 2 and remainder 0, then the quotient becomes -3 and
        // the remainder 3 - 0 - 1 = 2. Lowering by one first keeps exact divisions right: -6 / 3
        // gives -2 and 0.
        --magnitude_;
        magnitude_.divideWithRemainder(b.magnitude_, q.magnitude_);
        ++q.magnitude_;
        magnitude_.subtract(b.magnitude_, magnitude_);
        --magnitude_;
    }
    // Either result may have become zero, as the quotient of 2 / 5 does, and then needs sign 0.
    sign_ = magnitude_.isZero() ? 0 : b.sign_;
    if (q.magnitude_.isZero()) q.sign_ = 0;
}

BigInteger BigInteger::operator-() const {
    BigInteger result(*this);
    result.sign_ = -sign_;
    return result;
}

BigInteger BigInteger::operator+(const BigInteger& x) const {
    BigInteger result;
    result.add(*this, x);
    return result;
}

BigInteger BigInteger::operator-(const BigInteger& x) const {
    BigInteger result;
    result.subtract(*this, x);
    return result;
}

BigInteger BigInteger::operator*(const BigInteger& x) const {
    BigInteger result;
    result.multiply(*this, x);
    return result;
}

BigInteger BigInteger::operator/(const BigInteger& x) const {
    // Checked here because divideWithRemainder would quietly return 0 for the quotient.
    if (x.isZero()) bigIntegerAssert("BigInteger::operator /: division by zero");
    BigInteger quotient;
    BigInteger remainder(*this);
    remainder.divideWithRemainder(x, quotient);
    return quotient;
}

BigInteger BigInteger::operator%(const BigInteger& x) const {
    if (x.isZero()) bigIntegerAssert("BigInteger::operator %: division by zero");
    BigInteger quotient;
    BigInteger remainder(*this);
    remainder.divideWithRemainder(x, quotient);
    return remainder;
}

// Divides in place, without the copy that operator% makes; x may be this object, giving 0.
BigInteger& BigInteger::operator%=(const BigInteger& x) {
    if (x.isZero()) bigIntegerAssert("BigInteger::operator %=: division by zero");
    BigInteger quotient;
    divideWithRemainder(x, quotient);
    return *this;
}
