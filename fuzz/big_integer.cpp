// The big integers against GMP: the input gives an operation, two signed numbers (and, for
// the modular power, a modulus) and every result must equal GMP's, block for block. Only
// well-formed calls are made; misuse ends the process by design and has its own tests.
#include <gmp.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/menus/BigUnsignedInABase.h"
#include "game/menus/ScoreCode.h"

namespace {

constexpr size_t kMostBytes = 48;  // the long division is bitwise; bigger only slows the run

struct Gmp {
    mpz_t value;
    Gmp() { mpz_init(value); }
    ~Gmp() { mpz_clear(value); }
    Gmp(const Gmp&) = delete;
    Gmp& operator=(const Gmp&) = delete;
};

// Takes a length byte, then up to that many bytes (most significant first) from the input.
struct Reader {
    const uint8_t* data;
    size_t size;
    uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    void number(BigInteger& ours, mpz_t theirs, bool negative) {
        const size_t length = std::min<size_t>(std::min<size_t>(byte(), kMostBytes), size);
        BigUnsigned magnitude;
        const BigUnsigned byteRadix(256);
        for (size_t i = 0; i < length; ++i) {
            magnitude.multiply(magnitude, byteRadix);
            magnitude.add(magnitude, BigUnsigned(static_cast<unsigned>(data[i])));
        }
        mpz_import(theirs, length, 1, 1, 1, 0, data);
        data += length;
        size -= length;
        ours = BigInteger(magnitude, negative ? -1 : 1);
        if (negative) mpz_neg(theirs, theirs);
    }
};

void expectSame(const BigUnsigned& ours, const mpz_t theirs) {
    std::vector<uint32_t> blocks(mpz_sizeinbase(theirs, 2) / 32 + 1);
    size_t count = 0;
    mpz_export(blocks.data(), &count, -1, sizeof(uint32_t), 0, 0, theirs);
    if (static_cast<size_t>(ours.length()) != count) __builtin_trap();
    for (size_t i = 0; i < count; ++i)
        if (ours.block(static_cast<int>(i)) != blocks[i]) __builtin_trap();
}

void expectSame(const BigInteger& ours, const mpz_t theirs) {
    if (ours.sign() != mpz_sgn(theirs)) __builtin_trap();
    if (ours.magnitude().isZero() != (ours.sign() == 0)) __builtin_trap();
    expectSame(ours.magnitude(), theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    const uint8_t operation = in.byte();
    BigInteger a, b;
    Gmp ga, gb, result, remainder;
    in.number(a, ga.value, operation & 0x40);
    in.number(b, gb.value, operation & 0x80);

    switch (operation & 0x0F) {
    case 0:
        mpz_add(result.value, ga.value, gb.value);
        expectSame(a + b, result.value);
        a.add(a, b);
        expectSame(a, result.value);
        break;
    case 1:
        mpz_sub(result.value, ga.value, gb.value);
        expectSame(a - b, result.value);
        b.subtract(a, b);
        expectSame(b, result.value);
        break;
    case 2:
        mpz_mul(result.value, ga.value, gb.value);
        expectSame(a * b, result.value);
        mpz_mul(result.value, ga.value, ga.value);
        a.multiply(a, a);
        expectSame(a, result.value);
        break;
    case 3: {
        BigInteger quotient;
        a.divideWithRemainder(b, quotient);
        if (mpz_sgn(gb.value) == 0) {
            mpz_set_ui(result.value, 0);
            mpz_set(remainder.value, ga.value);
        } else {
            mpz_fdiv_qr(result.value, remainder.value, ga.value, gb.value);
        }
        expectSame(quotient, result.value);
        expectSame(a, remainder.value);
        break;
    }
    case 4: {
        const int ours = a.compareTo(b);
        const int theirs = mpz_cmp(ga.value, gb.value);
        if (ours != (theirs > 0) - (theirs < 0)) __builtin_trap();
        break;
    }
    case 5: {
        // a ^ |b| mod m, with m from the input and at least 2; the exponent kept short.
        BigInteger modulus;
        Gmp gm;
        in.number(modulus, gm.value, false);
        mpz_add_ui(gm.value, gm.value, 2);
        modulus = modulus + BigInteger(2);
        const BigInteger exponent(b.magnitude(), 1);
        if (mpz_sizeinbase(gb.value, 2) > 128) break;
        mpz_abs(gb.value, gb.value);
        mpz_powm(result.value, ga.value, gb.value, gm.value);
        expectSame(modularPower(a, exponent, modulus), result.value);
        break;
    }
    case 6: {
        // Text both ways in a base from 2 to 36, the parser given GMP's lower-case digits.
        const uint16_t base = static_cast<uint16_t>(2 + in.byte() % 35);
        const BigUnsigned magnitude = a.magnitude();
        mpz_abs(ga.value, ga.value);
        std::vector<char> text(mpz_sizeinbase(ga.value, base) + 2);
        mpz_get_str(text.data(), -static_cast<int>(base), ga.value);
        if (BigUnsignedInABase(magnitude, base).toString() != text.data()) __builtin_trap();
        mpz_get_str(text.data(), static_cast<int>(base), ga.value);
        expectSame(BigUnsignedInABase(std::string(text.data()), base).toBigUnsigned(), ga.value);
        // Signed decimal text, read back with and without a "+".
        std::vector<char> decimal(mpz_sizeinbase(gb.value, 10) + 2);
        mpz_get_str(decimal.data(), 10, gb.value);
        const std::string written = bigIntegerToString(b);
        if (written != decimal.data()) __builtin_trap();
        expectSame(stringToBigInteger(written), gb.value);
        if (b.sign() > 0) expectSame(stringToBigInteger("+" + written), gb.value);
        break;
    }
    case 7: {
        BigUnsigned x = a.magnitude();
        mpz_abs(ga.value, ga.value);
        ++x;
        mpz_add_ui(result.value, ga.value, 1);
        expectSame(x, result.value);
        --x;
        if (!x.isZero()) {
            --x;
            mpz_sub_ui(result.value, ga.value, 1);
            expectSame(x, result.value);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}
