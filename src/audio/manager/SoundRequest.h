#pragma once
// A sound asked for by name, relative to "data/sounds/".
#include <cstdint>
#include <string>

struct SoundRequest {
    enum LoadFlag : int32_t {
        kStreamed = 1,
        kBackground = 2,
    };

    std::string name;
    int32_t category = 0;
    int32_t loadFlags = 0;
    // An effect kept in the separate preloaded list.
    bool preloaded = false;
};
