// The big integers against two references on the same seeded random operands: GMP in this
// process and Python's integers in a child process.
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "PythonScript.h"
#include "engine/files/TempFolder.h"
#include "game/menus/BigUnsignedInABase.h"
#include "game/menus/ScoreCode.h"

namespace {

// A GMP integer that frees itself.
struct Mpz {
    mpz_t value;
    Mpz() { mpz_init(value); }
    // Takes decimal digits with an optional leading minus, the form bigIntegerToString gives.
    // mpz_init_set_str initialises value as well as setting it, so the destructor's mpz_clear is
    // right after either constructor.
    explicit Mpz(const std::string& decimal) { mpz_init_set_str(value, decimal.c_str(), 10); }
    ~Mpz() { mpz_clear(value); }
    // A copy would share the limbs of the first object, and both destructors would free them.
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    // GMP writes upper-case digits for a negative base, but mpz_sizeinbase wants a positive one,
    // so the sign is dropped for the size. The two extra characters hold a minus sign and the
    // terminating null.
    std::string text(int base = 10) const {
        std::vector<char> buffer(mpz_sizeinbase(value, base < 0 ? -base : base) + 2);
        return mpz_get_str(buffer.data(), base, value);
    }
};

// Operands from 0 to 5 blocks, most significant first, with blocks of all zeros and all
// ones more common than chance would make them, so carries and borrows run across blocks;
// a random sign.
struct Operand {
    std::vector<uint32_t> blocks;
    // May be set when the blocks are empty or zero; both ours() and theirs() then still give a
    // plain zero.
    bool negative = false;
};

// A quarter of the blocks are zero, a quarter all ones and the rest random. Top blocks can be zero
// too, so the value may need fewer blocks than were drawn. Plain remainders of the engine's output
// are used, without a standard distribution, so a seed gives the same operands with another
// standard library.
Operand randomBlocks(std::mt19937_64& random) {
    Operand operand;
    const int blocks = static_cast<int>(random() % 6);
    for (int i = 0; i < blocks; ++i) {
        switch (random() % 4) {
        case 0: operand.blocks.push_back(0); break;
        case 1: operand.blocks.push_back(0xFFFFFFFFu); break;
        default: operand.blocks.push_back(static_cast<uint32_t>(random()));
        }
    }
    operand.negative = random() % 2;
    return operand;
}

// Built with our own arithmetic, block by block; the radix goes first, so the product costs
// one shifted addition.
BigInteger ours(const Operand& operand) {
    const BigUnsigned radix = ++BigUnsigned(0xFFFFFFFFu);
    BigUnsigned magnitude;
    for (uint32_t block : operand.blocks) {
        // Shifts the value up one block and puts the next block in the free place: {1, 0, 5} goes
        // through 1, then 2^32, then 2^64 + 5. Both calls write into one of their own operands, so
        // this also relies on multiply and add allowing that.
        magnitude.multiply(radix, magnitude);
        magnitude.add(magnitude, BigUnsigned(block));
    }
    return BigInteger(magnitude, operand.negative ? -1 : 1);
}

// The 1 tells GMP that the most significant block comes first, as in Operand; the zeros mean
// native byte order and no unused bits. The import always gives a non-negative number, so the sign
// has to follow it. The caller must have initialised out.
void theirs(const Operand& operand, mpz_t out) {
    mpz_import(out, operand.blocks.size(), 1, sizeof(uint32_t), 0, 0, operand.blocks.data());
    if (operand.negative) mpz_neg(out, out);
}

// Same sign and the same blocks.
testing::AssertionResult same(const BigInteger& x, const mpz_t reference) {
    // Room for the widest case: 2^32 has 33 bits and gets 33 / 32 + 1 = 2 blocks. Zero counts as
    // one bit and gets one block, which the resize below removes again.
    std::vector<uint32_t> blocks(mpz_sizeinbase(reference, 2) / 32 + 1);
    size_t count = 0;
    // The -1 asks for the least significant block first, the order in which block(i) counts. For
    // zero, count becomes 0, which matches a magnitude of length 0.
    mpz_export(blocks.data(), &count, -1, sizeof(uint32_t), 0, 0, reference);
    blocks.resize(count);
    std::vector<uint32_t> got;
    for (int i = 0; i < x.magnitude().length(); ++i) got.push_back(x.magnitude().block(i));
    // Comparing whole vectors also catches a magnitude that kept a zero block on top, though its
    // value would be right.
    if (x.sign() == mpz_sgn(reference) && got == blocks) return testing::AssertionSuccess();
    std::vector<char> text(mpz_sizeinbase(reference, 16) + 2);
    return testing::AssertionFailure() << "GMP has 0x" << mpz_get_str(text.data(), 16, reference) << ", ours "
                                       << BigUnsignedInABase(x.magnitude(), 16).toString() << " of sign " << x.sign();
}

std::string randomOperand(std::mt19937_64& random) { return bigIntegerToString(ours(randomBlocks(random))); }

BigInteger big(const std::string& text) { return stringToBigInteger(text); }
std::string str(const BigInteger& x) { return bigIntegerToString(x); }

// One row of the table for Python, kept as text. The quotient and remainder stay empty when b is
// zero.
struct Operation {
    std::string a, b;
    std::string sum, difference, product, quotient, remainder;
    // a ^ |b| mod (|a| + 2), and |a| written in `base`.
    std::string power;
    int base = 10;
    std::string inBase;
};

Operation computeOurs(const std::string& a, const std::string& b, int base) {
    const BigInteger x = big(a), y = big(b);
    Operation op;
    op.a = a;
    op.b = b;
    op.sum = str(x + y);
    op.difference = str(x - y);
    op.product = str(x * y);
    // The modulus is at least 2, so it is valid for a zero operand too. With a = -7 and b = 3 it
    // is 9, and -343 mod 9 gives 8.
    op.power = str(modularPower(x, BigInteger(y.magnitude(), 1), BigInteger(x.magnitude(), 1) + BigInteger(2)));
    op.base = base;
    op.inBase = BigUnsignedInABase(x.magnitude(), static_cast<uint16_t>(base)).toString();
    if (!y.isZero()) {
        // The division works in place: the object starts as the dividend and ends as the
        // remainder, while the quotient goes to the argument.
        BigInteger remainder = x;
        BigInteger quotient;
        remainder.divideWithRemainder(y, quotient);
        op.quotient = str(quotient);
        op.remainder = str(remainder);
    }
    return op;
}

std::vector<Operation> operationTable(uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::vector<Operation> table;
    for (int i = 0; i < count; ++i) {
        // Two statements fix which operand is drawn first; as two arguments of one call the order
        // would be up to the compiler.
        const std::string a = randomOperand(random);
        const std::string b = randomOperand(random);
        // The bases run from 2 to 36 and start over, so 500 rows give each base at least 14.
        table.push_back(computeOurs(a, b, 2 + i % 35));
    }
    return table;
}

}  // namespace

TEST(BigIntegerReference, ArithmeticMatchesGmp) {
    std::mt19937_64 random(0x5eed0001);
    for (int i = 0; i < 3000; ++i) {
        const Operand oa = randomBlocks(random), ob = randomBlocks(random);
        const BigInteger a = ours(oa), b = ours(ob);
        Mpz ga, gb, result, remainder;
        theirs(oa, ga.value);
        theirs(ob, gb.value);
        SCOPED_TRACE(ga.text(16) + " and " + gb.text(16));
        mpz_add(result.value, ga.value, gb.value);
        EXPECT_TRUE(same(a + b, result.value));
        mpz_sub(result.value, ga.value, gb.value);
        EXPECT_TRUE(same(a - b, result.value));
        mpz_mul(result.value, ga.value, gb.value);
        EXPECT_TRUE(same(a * b, result.value));
        if (mpz_sgn(gb.value) != 0) {
            BigInteger r = a, q;
            r.divideWithRemainder(b, q);
            // The fdiv functions round down as ours do: -7 by 2 is -4 with remainder 1, where
            // GMP's tdiv functions would give -3 and -1.
            mpz_fdiv_qr(result.value, remainder.value, ga.value, gb.value);
            EXPECT_TRUE(same(q, result.value));
            EXPECT_TRUE(same(r, remainder.value));
        }
        const int order = mpz_cmp(ga.value, gb.value);
        // mpz_cmp promises only the sign of its result, so it is brought to -1, 0 or 1 before the
        // comparison.
        EXPECT_EQ(a.compareTo(b), (order > 0) - (order < 0));
    }
}

TEST(BigIntegerReference, ModularPowerMatchesGmp) {
    std::mt19937_64 random(0x5eed0002);
    for (int i = 0; i < 300; ++i) {
        std::string base = randomOperand(random), exponent = randomOperand(random), modulus = randomOperand(random);
        // With a negative exponent GMP would look for a modular inverse, so only magnitudes are
        // used. The text holds at least "0", so its first character exists.
        if (exponent[0] == '-') exponent.erase(0, 1);
        if (modulus[0] == '-') modulus.erase(0, 1);
        // This also passes over a modulus of zero, with which mpz_powm would divide by zero.
        if (big(modulus).compareTo(BigInteger(2)) < 0) continue;  // GMP's x^0 mod 1 is 0, ours 1
        SCOPED_TRACE(base + " ^ " + exponent + " mod " + modulus);
        Mpz b(base), e(exponent), m(modulus), result;
        mpz_powm(result.value, b.value, e.value, m.value);
        EXPECT_EQ(str(modularPower(big(base), big(exponent), big(modulus))), result.text());
    }
}

TEST(BigIntegerReference, TextInEveryBaseMatchesGmp) {
    std::mt19937_64 random(0x5eed0003);
    for (int i = 0; i < 150; ++i) {
        std::string decimal = randomOperand(random);
        if (decimal[0] == '-') decimal.erase(0, 1);
        const BigUnsigned value = stringToBigUnsigned(decimal);
        const Mpz reference(decimal);
        for (uint16_t base = 2; base <= 36; ++base) {
            SCOPED_TRACE(decimal + " in base " + std::to_string(base));
            const std::string lower = reference.text(base);
            const std::string upper = reference.text(-static_cast<int>(base));
            EXPECT_EQ(BigUnsignedInABase(value, base).toString(), upper);
            // The digits are read back in both letter cases, while toString is held to the
            // upper-case form alone.
            EXPECT_EQ(BigUnsignedInABase(lower, base).toBigUnsigned(), value);
            EXPECT_EQ(BigUnsignedInABase(upper, base).toBigUnsigned(), value);
        }
    }
}

TEST(BigIntegerReference, ArithmeticMatchesPythonIntegers) {
    if (!havePython()) GTEST_SKIP() << "no python3";
    TempFolder dir;
    std::ostringstream table;
    for (const Operation& op : operationTable(0x5eed0004, 500)) {
        // The script splits a line at blanks and needs exactly ten fields, so an empty quotient or
        // remainder is written as "-".
        table << op.a << ' ' << op.b << ' ' << op.sum << ' ' << op.difference << ' ' << op.product << ' '
              << (op.quotient.empty() ? "-" : op.quotient) << ' ' << (op.remainder.empty() ? "-" : op.remainder) << ' '
              << op.power << ' ' << op.base << ' ' << op.inBase << '\n';
    }
    const std::string path = dir.write("table.txt", table.str());
    // Python's // and % floor like ours; a divisor of zero has no quotient.
    const std::string script = R"(import sys
bad = 0
for line in open(sys.argv[1]):
    a, b, s, d, p, q, r, w, base, text = line.split()
    a, b, base = int(a), int(b), int(base)
    want = [a + b, a - b, a * b] + ([a // b, a % b] if b else [])
    got = [int(s), int(d), int(p)] + ([int(q), int(r)] if b else [])
    want += [pow(a, abs(b), abs(a) + 2), abs(a), abs(a)]
    got += [int(w), int(text, base), int(text.lower(), base)]
    if text != text.upper() or (text != '0' and text[0] == '0'):
        print('text', line.strip())
        bad += 1
    if want != got or (not b and (q, r) != ('-', '-')):
        print(line.strip())
        bad += 1
print('bad', bad)
)";
    int status = 0;
    // The script prints the rows that differ ahead of the count, so a failure here shows them.
    EXPECT_EQ(runPython(script, path, &status), "bad 0\n");
    EXPECT_EQ(status, 0);
}
