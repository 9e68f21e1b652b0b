#pragma once
// A fatal data error of a combat file: the message the game stops with, and where it stands
// ("FILE:LINE") for the tools that report it.
#include <string>

struct DataError {
    std::string message;
    std::string where;
};
