#pragma once
// Where the tests find their fixtures: ctest's TOLM_TEST_DATA first, else the source tree's
// tests/data, so that a test program also runs by hand.
#include <cstdlib>
#include <string>

inline std::string testDataFolder() {
    const char* folder = std::getenv("TOLM_TEST_DATA");
    return folder != nullptr ? folder : TOLM_SOURCE_TEST_DATA;
}
