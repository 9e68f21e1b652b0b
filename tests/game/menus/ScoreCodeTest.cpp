/*
 * Checks the score codes from both ends. Codes made by makeScoreCode go through a separate decoder
 * in Python, which undoes the exponentiation with the private exponent and splits the payload into
 * fields to compare with the expected ones; the tests that need it are skipped where python3 can't
 * be started. The digit and filler rules, the encoder on numbers small enough to work out by hand,
 * and the text that shows the codes to players are checked in C++ alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PythonScript.h"
#include "engine/files/TempFolder.h"
#include "engine/math/Random.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/BigUnsignedInABase.h"
#include "game/menus/ScoreCode.h"
#include "game/menus/ScoreCodeConstants.h"
#include "game/menus/SecretCodeText.h"

namespace {

// The inverse of the public exponent modulo (p - 1)(q - 1): only whoever reads codes holds it.
const char* const kPrivateExponent = "4079682825109";

struct Payload {
    uint32_t score;   // bits 0-15
    uint32_t medal;   // bits 16-18
    uint32_t random;  // bits 19-22
    uint32_t pattern; // bits 23-38
};

// Reads codes the way their receiver would, in Python: drop the filler, read the base-27
// digits least significant first, raise to the private exponent. Prints one payload a line.
std::vector<Payload> decodeInPython(const std::vector<std::string>& codes) {
    TempFolder dir;
    std::ostringstream list;
    for (const std::string& code : codes) list << code << '\n';
    const std::string path = dir.write("codes.txt", list.str());
    const std::vector<char> alphabet = ScoreCodeConstants::codeAlphabet();
    // The alphabet, filler and modulus are pasted in from the game's constants, while
    // kPrivateExponent has to be changed by hand along with the modulus. A character outside the
    // alphabet makes index() raise, and Python's nonzero exit then fails the status check below.
    const std::string script = std::string("import sys\n") + "alphabet = '" + std::string(alphabet.begin(), alphabet.end()) +
                               "'\nfiller = '" + ScoreCodeConstants::kFiller + "'\nn = " + ScoreCodeConstants::kModulus +
                               "\nd = " + kPrivateExponent + R"(
for code in open(sys.argv[1]).read().split():
    if code.endswith(filler):
        code = code[:-1]
    value = sum(alphabet.index(c) * 27 ** i for i, c in enumerate(code))
    payload = pow(value, d, n)
    print(payload & 0xFFFF, (payload >> 16) & 7, (payload >> 19) & 15, (payload >> 23) & 0xFFFF, payload >> 39)
)";
    int status = 0;
    std::istringstream output(runPython(script, path, &status));
    EXPECT_EQ(status, 0);
    std::vector<Payload> payloads;
    for (Payload p; output >> p.score >> p.medal >> p.random >> p.pattern;) {
        // The fifth number is whatever lies above bit 38. Starting at 1 makes the check fail too
        // when the output ends before that number.
        uint32_t above = 1;
        output >> above;
        EXPECT_EQ(above, 0u) << "a payload has 39 bits";
        payloads.push_back(p);
    }
    return payloads;
}

// One call's input and the fields expected back: score / 5 cut to 16 bits and medal cut to 3. So
// -12345 gives -2469, which is stored as 63067, and medal 9 gives 1.
struct CodeCase {
    int score;
    int medal;
    uint32_t payloadScore;
    uint32_t payloadMedal;
};

}  // namespace

TEST(ScoreCode, PythonWithThePrivateExponentReadsBackTheFields) {
    if (!havePython()) GTEST_SKIP() << "no python3";
    // At the int limits, 2147483647 / 5 is 429496729, whose low 16 bits are 39321; the lowest int
    // gives 26215.
    const CodeCase cases[] = {
        {0, 0, 0, 0},
        {4, 0, 0, 0},  // the score enters divided by 5
        {5, 1, 1, 1},
        {12345, 4, 2469, 4},
        {5 * 65535, 2, 65535, 2},
        {5 * 65535 + 5, 3, 0, 3},        // above 5 x 65535 only the low 16 bits stay
        {5 * 70000 + 9, 0, 70001 & 0xFFFF, 0},
        {-5, 0, 0xFFFF, 0},              // negative scores enter as their low 16 bits
        {-4, 0, 0, 0},                   // -4 / 5 is 0 toward zero
        {-12345, 9, (65536 - 2469) & 0xFFFF, 1},  // medal numbers keep their low 3 bits
        {2147483647, 7, (2147483647 / 5) & 0xFFFF, 7},
        {-2147483647 - 1, 0, static_cast<uint32_t>((-2147483647 - 1) / 5) & 0xFFFF, 0},
    };
    std::vector<std::string> codes;
    for (const CodeCase& c : cases) codes.push_back(makeScoreCode(c.score, c.medal));
    const std::vector<Payload> payloads = decodeInPython(codes);
    // The loop pairs payloads with cases by index, so a differing count has to end the test here.
    ASSERT_EQ(payloads.size(), codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE("score " + std::to_string(cases[i].score) + " medal " + std::to_string(cases[i].medal) + " code " + codes[i]);
        EXPECT_EQ(payloads[i].score, cases[i].payloadScore);
        EXPECT_EQ(payloads[i].medal, cases[i].payloadMedal);
        EXPECT_EQ(payloads[i].pattern, ScoreCodeConstants::kPattern);
    }
}

TEST(ScoreCode, RandomBitsMakeEqualScoresGiveDifferentCodes) {
    if (!havePython()) GTEST_SKIP() << "no python3";
    Tolm::seedRandom(77);
    std::vector<std::string> codes;
    // Four bits have 16 values. With evenly spread draws, 160 codes miss a given value about once
    // in 30000 runs.
    for (int i = 0; i < 160; ++i) codes.push_back(makeScoreCode(1000, 1));
    EXPECT_GT(std::set<std::string>(codes.begin(), codes.end()).size(), 15u);
    std::set<uint32_t> randomBits;
    for (const Payload& p : decodeInPython(codes)) {
        EXPECT_EQ(p.score, 200u);
        randomBits.insert(p.random);
    }
    EXPECT_EQ(randomBits.size(), 16u) << "all four bits vary";
}

TEST(ScoreCode, CodesHaveNineDigitsOrFewerDigitsAndTheFiller) {
    const std::vector<char> alphabet = ScoreCodeConstants::codeAlphabet();
    ASSERT_EQ(alphabet.size(), 27u);
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 27u);
    // If the filler were also a digit, a reader couldn't tell whether to drop a code's last
    // character.
    EXPECT_EQ(std::count(alphabet.begin(), alphabet.end(), ScoreCodeConstants::kFiller), 0);
    // The modulus is below 27^9, so a code has at most 9 digits; about one value in
    // fifteen is below 27^8 and has fewer, and those gain the filler once.
    Tolm::seedRandom(5);
    int filled = 0;
    // 442 scores, so around 29 short codes are to be expected; score & 7 runs the medal through 0
    // to 7, for negative scores too.
    for (int score = -40000; score < 400000; score += 997) {
        const std::string code = makeScoreCode(score, score & 7);
        const bool hasFiller = !code.empty() && code.back() == ScoreCodeConstants::kFiller;
        const size_t digits = hasFiller ? code.size() - 1 : code.size();
        // The filler marks a short code but doesn't pad it to nine: seven digits and the filler
        // make eight characters. A second filler would be counted as a digit and fail the alphabet
        // check below.
        EXPECT_TRUE(hasFiller ? digits < 9 : digits == 9) << code;
        filled += hasFiller;
        for (size_t i = 0; i < digits; ++i) EXPECT_EQ(std::count(alphabet.begin(), alphabet.end(), code[i]), 1) << code;
    }
    EXPECT_GT(filled, 0) << "some payloads have 8-digit codes";
}

TEST(ScoreCode, EncoderWritesBase27DigitsLeastSignificantFirst) {
    // With exponent 1 the code is the value itself: 27 * 2 + 5 = 59 is bits 0, 1, 3, 4, 5.
    const std::vector<char> alphabet = ScoreCodeConstants::codeAlphabet();
    // Character i of the text is bit i, lowest first. The modulus 1000 is above the value, so it
    // changes nothing here.
    EXPECT_EQ(encodeScoreCode("110111", 6, "1", "1000"), (std::string{alphabet[5], alphabet[2]}));
    EXPECT_EQ(encodeScoreCode("000", 3, "1", "1000"), std::string{alphabet[0]}) << "zero still gives one digit";
    EXPECT_EQ(encodeScoreCode("1x1", 3, "1", "1000"), std::string{alphabet[5]}) << "only '1' counts";
    // The 1 at index 2 gives 4; reading the fourth character as well would give 12.
    EXPECT_EQ(encodeScoreCode("0011", 3, "1", "1000"), std::string{alphabet[4]}) << "only bitCount characters count";
    // 5^3 mod 100 = 25.
    EXPECT_EQ(encodeScoreCode("101", 3, "3", "100"), std::string{alphabet[25]});
}

// The last character gets its blank too, so nine characters become eighteen.
TEST(SecretCodeText, SpaceOutPutsABlankAfterEveryCharacter) {
    EXPECT_EQ(spaceOut("AB"), "A B ");
    EXPECT_EQ(spaceOut(""), "");
    EXPECT_EQ(spaceOut("7K3XM9TH5"), "7 K 3 X M 9 T H 5 ");
}

// The number of records picks the heading, not the number of codes: two records with one empty
// code still name the player, and the empty one is left out.
TEST(SecretCodeText, ShowsOneOrTwoCodesAndOnlyThanksOtherwise) {
    const std::string thanks = "Thank you for playing the demo stage | |";
    const struct {
        std::vector<ScoreCodeRecord> records;
        std::string text;
    } cases[] = {
        {{}, thanks},
        {{{0, "AB"}}, thanks + "Your score: |A B "},
        {{{0, "AB"}, {1, "CD"}}, thanks + "Player 1's score: |A B Player 2's score: }C D "},
        {{{0, ""}, {1, "CD"}}, thanks + "Player 2's score: }C D "},
        {{{0, "AB"}, {1, ""}}, thanks + "Player 1's score: |A B "},
        {{{0, "AB"}, {1, "CD"}, {2, "EF"}}, thanks},
    };
    for (const auto& c : cases) EXPECT_EQ(Tolm::narrow(secretCodeText(c.records)), c.text) << c.records.size() << " records";
}
