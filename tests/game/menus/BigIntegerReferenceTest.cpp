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
    explicit Mpz(const std::string& decimal) { mpz_init_set_str(value, decimal.c_str(), 10); }
    ~Mpz() { mpz_clear(value); }
    Mpz(const Mpz&) = delete;
    Mpz& operator=(const Mpz&) = delete;
    std::string text(int base = 10) const {
        std::vector<char> buffer(mpz_sizeinbase(value, base < 0 ? -base : base) + 2);
        return mpz_get_str(buffer.data(), base, value);
    }
};

// Operands from 0 to 5 blocks, with blocks of all zeros and all ones more common than
// chance would make them, so carries and borrows run across blocks; a random sign.
std::string randomOperand(std::mt19937_64& random) {
    const int blocks = static_cast<int>(random() % 6);
    std::string hex;
    for (int i = 0; i < blocks; ++i) {
        uint32_t block;
        switch (random() % 4) {
        case 0: block = 0; break;
        case 1: block = 0xFFFFFFFFu; break;
        default: block = static_cast<uint32_t>(random());
        }
        char text[9];
        std::snprintf(text, sizeof text, "%08x", block);
        hex += text;
    }
    const std::string decimal = bigUnsignedToString(BigUnsignedInABase(hex, 16).toBigUnsigned());
    return random() % 2 && decimal != "0" ? "-" + decimal : decimal;
}

BigInteger big(const std::string& text) { return stringToBigInteger(text); }
std::string str(const BigInteger& x) { return bigIntegerToString(x); }

struct Operation {
    std::string a, b;
    std::string sum, difference, product, quotient, remainder;
    // a ^ |b| mod (|a| + 2), and |a| written in `base`.
    std::string power;
    int base = 10;
    std::string inBase;
};

Operation computeOurs(const std::string& a, const std::string& b, int base) {
    Operation op;
    op.a = a;
    op.b = b;
    op.sum = str(big(a) + big(b));
    op.difference = str(big(a) - big(b));
    op.product = str(big(a) * big(b));
    const BigInteger exponent(big(b).magnitude(), 1);
    op.power = str(modularPower(big(a), exponent, BigInteger(big(a).magnitude(), 1) + BigInteger(2)));
    op.base = base;
    op.inBase = BigUnsignedInABase(big(a).magnitude(), static_cast<uint16_t>(base)).toString();
    if (!big(b).isZero()) {
        BigInteger remainder = big(a);
        BigInteger quotient;
        remainder.divideWithRemainder(big(b), quotient);
        op.quotient = str(quotient);
        op.remainder = str(remainder);
    }
    return op;
}

std::vector<Operation> operationTable(uint64_t seed, int count) {
    std::mt19937_64 random(seed);
    std::vector<Operation> table;
    for (int i = 0; i < count; ++i) {
        const std::string a = randomOperand(random);
        const std::string b = randomOperand(random);
        table.push_back(computeOurs(a, b, 2 + i % 35));
    }
    return table;
}

}  // namespace

TEST(BigIntegerReference, ArithmeticMatchesGmp) {
    for (const Operation& op : operationTable(0x5eed0001, 1500)) {
        SCOPED_TRACE(op.a + " and " + op.b);
        Mpz a(op.a), b(op.b), result, remainder;
        mpz_add(result.value, a.value, b.value);
        EXPECT_EQ(op.sum, result.text());
        mpz_sub(result.value, a.value, b.value);
        EXPECT_EQ(op.difference, result.text());
        mpz_mul(result.value, a.value, b.value);
        EXPECT_EQ(op.product, result.text());
        if (mpz_sgn(b.value) != 0) {
            mpz_fdiv_qr(result.value, remainder.value, a.value, b.value);
            EXPECT_EQ(op.quotient, result.text());
            EXPECT_EQ(op.remainder, remainder.text());
        }
        EXPECT_EQ(big(op.a).compareTo(big(op.b)), (mpz_cmp(a.value, b.value) > 0) - (mpz_cmp(a.value, b.value) < 0));
    }
}

TEST(BigIntegerReference, ModularPowerMatchesGmp) {
    std::mt19937_64 random(0x5eed0002);
    for (int i = 0; i < 300; ++i) {
        std::string base = randomOperand(random), exponent = randomOperand(random), modulus = randomOperand(random);
        if (exponent[0] == '-') exponent.erase(0, 1);
        if (modulus[0] == '-') modulus.erase(0, 1);
        if (big(modulus).compareTo(BigInteger(2)) < 0) continue;  // GMP's x^0 mod 1 is 0, ours 1
        SCOPED_TRACE(base + " ^ " + exponent + " mod " + modulus);
        Mpz b(base), e(exponent), m(modulus), result;
        mpz_powm(result.value, b.value, e.value, m.value);
        EXPECT_EQ(str(modularPower(big(base), big(exponent), big(modulus))), result.text());
    }
}

TEST(BigIntegerReference, TextInEveryBaseMatchesGmp) {
    std::mt19937_64 random(0x5eed0003);
    for (int i = 0; i < 400; ++i) {
        std::string decimal = randomOperand(random);
        if (decimal[0] == '-') decimal.erase(0, 1);
        const BigUnsigned value = stringToBigUnsigned(decimal);
        const Mpz reference(decimal);
        for (uint16_t base = 2; base <= 36; ++base) {
            SCOPED_TRACE(decimal + " in base " + std::to_string(base));
            const std::string lower = reference.text(base);
            const std::string upper = reference.text(-static_cast<int>(base));
            EXPECT_EQ(BigUnsignedInABase(value, base).toString(), upper);
            EXPECT_EQ(BigUnsignedInABase(lower, base).toBigUnsigned(), value);
            EXPECT_EQ(BigUnsignedInABase(upper, base).toBigUnsigned(), value);
        }
    }
}

TEST(BigIntegerReference, ArithmeticMatchesPythonIntegers) {
    if (!havePython()) GTEST_SKIP() << "no python3";
    TempFolder dir;
    std::ostringstream table;
    for (const Operation& op : operationTable(0x5eed0004, 1500)) {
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
    EXPECT_EQ(runPython(script, path, &status), "bad 0\n");
    EXPECT_EQ(status, 0);
}
