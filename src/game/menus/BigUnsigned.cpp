/*
 * Block-by-block arithmetic in which carries and borrows are read off unsigned wrap-around instead
 * of a wider type. add, subtract and multiply write straight into this object's blocks, so when an
 * operand is this object they work in a temporary and move it in. Multiplication and division
 * share shiftedBlock, which yields a shifted operand one block at a time without building it.
 * These results are sized for the worst case and then trimmed, because compareTo relies on a
 * non-zero top block.
 */
#include "game/menus/BigUnsigned.h"

#include <utility>

#include "game/menus/BigIntegerAssert.h"

BigUnsigned::BigUnsigned(unsigned int value) { setBlock(value); }

BigUnsigned::BigUnsigned(uint16_t value) { setBlock(value); }

BigUnsigned::BigUnsigned(int value) {
    // Tested before the cast, which would turn -1 into 4294967295.
    if (value < 0) bigIntegerAssert("BigUnsigned constructor: Cannot construct a BigUnsigned from a negative number");
    setBlock(static_cast<Block>(value));
}

void BigUnsigned::setBlock(Block value) {
    if (value == 0) {
        setZero();
        return;
    }
    blocks_.allocate(1);
    blocks_[0] = value;
    blocks_.setLength(1);
}

uint16_t BigUnsigned::toUnsignedShort() const {
    if (length() == 0) return 0;
    // The block limit alone is not enough: a two-block value may have a small lowest block.
    if (length() == 1 && blocks_[0] <= 0xFFFFu) return static_cast<uint16_t>(blocks_[0]);
    bigIntegerAssert("BigUnsigned::to<Primitive>: Value is too big to fit in the requested type");
}

int BigUnsigned::compareTo(const BigUnsigned& x) const {
    // With no leading zero blocks, the longer number is the larger one; equal lengths are decided
    // by the highest block that differs.
    if (length() != x.length()) return length() < x.length() ? -1 : 1;
    for (Index i = length(); i > 0;) {
        --i;
        if (blocks_[i] != x.blocks_[i]) return blocks_[i] < x.blocks_[i] ? -1 : 1;
    }
    return 0;
}

void BigUnsigned::add(const BigUnsigned& a, const BigUnsigned& b) {
    // Writing in place would overwrite blocks still to be read, and allocate may drop the
    // operand's contents when it grows.
    if (this == &a || this == &b) {
        BigUnsigned sum;
        sum.add(a, b);
        *this = std::move(sum);
        return;
    }
    const BigUnsigned& longer = a.length() >= b.length() ? a : b;
    const BigUnsigned& shorter = a.length() >= b.length() ? b : a;
    blocks_.allocate(longer.length() + 1);
    bool carry = false;
    Index i = 0;
    for (; i < shorter.length(); ++i) {
        Block sum = longer.blocks_[i] + shorter.blocks_[i];
        // A wrapped sum is smaller than either operand: 0xFFFFFFFF + 1 gives 0. Adding the
        // incoming carry can wrap only a sum of 0xFFFFFFFF, so at most one of the two steps
        // carries out.
        bool carryOut = sum < longer.blocks_[i];
        if (carry) {
            ++sum;
            carryOut |= sum == 0;
        }
        blocks_[i] = sum;
        carry = carryOut;
    }
    // Past the shorter operand only the carry is added, and it survives only through blocks of
    // 0xFFFFFFFF.
    for (; i < longer.length(); ++i) {
        Block sum = longer.blocks_[i] + (carry ? 1u : 0u);
        carry = carry && sum == 0;
        blocks_[i] = sum;
    }
    blocks_[i] = carry ? 1u : 0u;
    blocks_.setLength(i + 1);
    blocks_.dropLeadingZeros();
}

void BigUnsigned::subtract(const BigUnsigned& a, const BigUnsigned& b) {
    if (this == &a || this == &b) {
        BigUnsigned difference;
        difference.subtract(a, b);
        *this = std::move(difference);
        return;
    }
    // This also keeps the first loop from reading past the end of a. Equal lengths with a below b
    // show up later, as a borrow left after the top block.
    if (a.length() < b.length()) bigIntegerAssert("BigUnsigned::subtract: Negative result in unsigned calculation");
    blocks_.allocate(a.length());
    bool borrow = false;
    Index i = 0;
    for (; i < b.length(); ++i) {
        Block difference = a.blocks_[i] - b.blocks_[i];
        // A wrapped difference exceeds what it was taken from: 0 - 1 gives 0xFFFFFFFF. The
        // incoming borrow wraps only a difference of 0, so that is tested before the decrement.
        bool borrowOut = difference > a.blocks_[i];
        if (borrow) {
            borrowOut |= difference == 0;
            --difference;
        }
        blocks_[i] = difference;
        borrow = borrowOut;
    }
    for (; i < a.length(); ++i) {
        blocks_[i] = a.blocks_[i] - (borrow ? 1u : 0u);
        borrow = borrow && a.blocks_[i] == 0;
    }
    if (borrow) bigIntegerAssert("BigUnsigned::subtract: Negative result in unsigned calculation");
    blocks_.setLength(a.length());
    blocks_.dropLeadingZeros();
}

BigUnsigned::Block BigUnsigned::shiftedBlock(const BigUnsigned& b, Index x, unsigned shift) {
    // A shift of 0 is kept apart because shifting a 32-bit block by 32 is undefined. For the
    // single block 0x80000001 shifted by 4, block 0 is 0x10 and block 1, made of the bits pushed
    // out, is 0x8.
    const Block low = (x == 0 || shift == 0) ? 0 : b.blocks_[x - 1] >> (kBitsPerBlock - shift);
    const Block high = x == b.length() ? 0 : b.blocks_[x] << shift;
    return low | high;
}

void BigUnsigned::multiply(const BigUnsigned& a, const BigUnsigned& b) {
    if (this == &a || this == &b) {
        BigUnsigned product;
        product.multiply(a, b);
        *this = std::move(product);
        return;
    }
    if (a.isZero() || b.isZero()) {
        setZero();
        return;
    }
    // Shift and add: for every set bit k of block i of a, b << (32 i + k) joins the sum.
    const Index length = a.length() + b.length();
    blocks_.allocate(length);
    // allocate keeps old contents when the capacity suffices, and the loops below add to what is
    // there.
    for (Index i = 0; i < length; ++i) blocks_[i] = 0;
    for (Index i = 0; i < a.length(); ++i) {
        for (unsigned k = 0; k < kBitsPerBlock; ++k) {
            // For a = 5, bits 0 and 2 are set, so b and b << 2 are added, giving 5b.
            if ((a.blocks_[i] & (1u << k)) == 0) continue;
            bool carry = false;
            Index target = i;
            for (Index x = 0; x <= b.length(); ++x, ++target) {
                Block sum = blocks_[target] + shiftedBlock(b, x, k);
                bool carryOut = sum < blocks_[target];
                if (carry) {
                    ++sum;
                    carryOut |= sum == 0;
                }
                blocks_[target] = sum;
                carry = carryOut;
            }
            // The carry cannot run off the end: no partial sum exceeds the full product, which
            // fits in the two lengths together.
            for (; carry; ++target) {
                ++blocks_[target];
                carry = blocks_[target] == 0;
            }
        }
    }
    blocks_.setLength(length);
    blocks_.dropLeadingZeros();
}

void BigUnsigned::divideWithRemainder(const BigUnsigned& b, BigUnsigned& q) {
    if (this == &q) bigIntegerAssert("BigUnsigned::divideWithRemainder: Cannot write quotient and remainder into the same variable");
    // Both outputs change while the divisor is still being read, so a divisor that is also an
    // output is copied first.
    if (this == &b || &q == &b) {
        const BigUnsigned divisor(b);
        divideWithRemainder(divisor, q);
        return;
    }
    // Here the value is already its own remainder.
    if (b.isZero() || length() < b.length()) {
        q.setZero();
        return;
    }
    // Long division a bit at a time: b shifted to each quotient bit, from the top, is taken
    // off the remainder whenever it fits. The remainder gets one zero block on top so the
    // shifted divisor always has room.
    const Index originalLength = length();
    blocks_.allocateAndCopy(originalLength + 1);
    blocks_[originalLength] = 0;
    blocks_.setLength(originalLength + 1);
    BlockArray<Block> scratch(originalLength + 1);

    const Index quotientLength = originalLength - b.length() + 1;
    q.blocks_.allocate(quotientLength);
    q.blocks_.setLength(quotientLength);
    for (Index i = 0; i < quotientLength; ++i) q.blocks_[i] = 0;

    // For 7 / 2, the shifted divisor 4 fits at bit 1 and leaves 3, then 2 fits at bit 0 and leaves
    // 1: quotient 3, remainder 1.
    for (Index i = quotientLength; i > 0;) {
        --i;
        for (unsigned bit = kBitsPerBlock; bit > 0;) {
            --bit;
            bool borrow = false;
            Index k = i;
            for (Index x = 0; x <= b.length(); ++x, ++k) {
                Block difference = blocks_[k] - shiftedBlock(b, x, bit);
                bool borrowOut = difference > blocks_[k];
                if (borrow) {
                    borrowOut |= difference == 0;
                    --difference;
                }
                // The trial difference goes to scratch, so a divisor that does not fit leaves the
                // remainder untouched.
                scratch[k] = difference;
                borrow = borrowOut;
            }
            for (; k < originalLength && borrow; ++k) {
                borrow = blocks_[k] == 0;
                scratch[k] = blocks_[k] - 1;
            }
            // No borrow left means the shifted divisor fitted: the quotient bit is set and just
            // the blocks written to scratch, from i up to k, are copied back.
            if (!borrow) {
                q.blocks_[i] |= Block(1) << bit;
                while (k > i) {
                    --k;
                    blocks_[k] = scratch[k];
                }
            }
        }
    }
    q.blocks_.dropLeadingZeros();
    blocks_.dropLeadingZeros();
}

BigUnsigned& BigUnsigned::operator++() {
    Index i = 0;
    bool carry = true;
    for (; i < length() && carry; ++i) {
        ++blocks_[i];
        carry = blocks_[i] == 0;
    }
    // Every block wrapped to 0, or there was none, so a new top block of 1 is needed: 0xFFFFFFFF
    // becomes the blocks 0, 1, and zero becomes 1.
    if (carry) {
        blocks_.allocateAndCopy(length() + 1);
        blocks_.setLength(length() + 1);
        blocks_[i] = 1;
    }
    return *this;
}

BigUnsigned& BigUnsigned::operator--() {
    if (isZero()) bigIntegerAssert("BigUnsigned::operator --(): Cannot decrement an unsigned zero");
    Index i = 0;
    bool borrow = true;
    // Needs no length test, since the non-zero top block stops the borrow at the latest.
    for (; borrow; ++i) {
        borrow = blocks_[i] == 0;
        --blocks_[i];
    }
    // One block is the most that can vanish: if the top one falls to 0 by a borrow, those below it
    // have become 0xFFFFFFFF.
    if (blocks_[length() - 1] == 0) blocks_.setLength(length() - 1);
    return *this;
}

// The operators compute into a fresh result, which is neither operand, so the temporary for shared
// operands is not needed.
BigUnsigned BigUnsigned::operator+(const BigUnsigned& x) const {
    BigUnsigned result;
    result.add(*this, x);
    return result;
}

BigUnsigned BigUnsigned::operator-(const BigUnsigned& x) const {
    BigUnsigned result;
    result.subtract(*this, x);
    return result;
}

BigUnsigned BigUnsigned::operator*(const BigUnsigned& x) const {
    BigUnsigned result;
    result.multiply(*this, x);
    return result;
}
