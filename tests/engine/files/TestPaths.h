#pragma once
// Where the tests find their fixtures and the tools: the environment first, else the
// folders the build knows.
#include <cstdlib>
#include <string>

inline std::string testDataFolder() {
    const char* folder = std::getenv("TOLM_TEST_DATA");
    return folder != nullptr ? folder : TOLM_FILES_TEST_DATA;
}

inline std::string toolFolder() {
    const char* folder = std::getenv("TOLM_BIN");
    return folder != nullptr ? folder : TOLM_FILES_BIN;
}
