#pragma once
// Where the tests find their fixtures and the tools: the environment first, else the
// folders the build knows.
#include <cstdlib>
#include <string>

#include "TestDataFolder.h"

inline std::string toolFolder() {
    const char* folder = std::getenv("TOLM_BIN");
    return folder != nullptr ? folder : TOLM_FILES_BIN;
}
