#pragma once
// The one failure routine of the big integers. Every misuse of BigUnsigned, BigInteger and
// BigUnsignedInABase ends here with an English text naming the operation; it goes through
// the fatal assert ("ASSERT: <text>") and never returns, so no arithmetic runs on after it.
#include <string>

[[noreturn]] void bigIntegerAssert(const std::string& text);
