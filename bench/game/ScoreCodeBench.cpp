// BM_ScoreCode vs BM_GmpScoreCode: one score code with our constants, our big integers
// against GMP (mpz_powm, then the base-27 digits) on the same payload and alphabet. A start
// of the hall of fame makes up to four codes, so one should stay under 400 us.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <string>
#include <vector>

#include "engine/math/Random.h"
#include "game/menus/ScoreCode.h"
#include "game/menus/ScoreCodeConstants.h"

namespace {

std::string gmpScoreCode(int score, int medal, const std::vector<char>& alphabet, const mpz_t exponent, const mpz_t modulus) {
    const unsigned long long payload = (static_cast<unsigned long long>(static_cast<unsigned>(score / 5) & 0xFFFFu)) |
                                       (static_cast<unsigned long long>(medal & 7) << 16) |
                                       (static_cast<unsigned long long>(Tolm::randomInt() & 15) << 19) |
                                       (static_cast<unsigned long long>(ScoreCodeConstants::kPattern) << 23);
    mpz_t value;
    mpz_init_set_ui(value, static_cast<unsigned long>(payload));
    mpz_powm(value, value, exponent, modulus);
    std::string code;
    do {
        code += alphabet[mpz_fdiv_q_ui(value, value, static_cast<unsigned long>(alphabet.size()))];
    } while (mpz_sgn(value) != 0);
    mpz_clear(value);
    if (code.size() < 9) code += ScoreCodeConstants::kFiller;
    return code;
}

}  // namespace

static void BM_ScoreCode(benchmark::State& state) {
    int score = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(makeScoreCode(score, 3));
        score += 12345;
    }
}
BENCHMARK(BM_ScoreCode)->Unit(benchmark::kMicrosecond);

static void BM_GmpScoreCode(benchmark::State& state) {
    mpz_t exponent, modulus;
    mpz_init_set_str(exponent, ScoreCodeConstants::kExponent, 10);
    mpz_init_set_str(modulus, ScoreCodeConstants::kModulus, 10);
    int score = 0;
    for (auto _ : state) {
        // The alphabet is built per code, as the encoder does.
        benchmark::DoNotOptimize(gmpScoreCode(score, 3, ScoreCodeConstants::codeAlphabet(), exponent, modulus));
        score += 12345;
    }
    mpz_clear(exponent);
    mpz_clear(modulus);
}
BENCHMARK(BM_GmpScoreCode)->Unit(benchmark::kMicrosecond);
