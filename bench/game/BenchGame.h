#pragma once
// What the game benchmarks share: a level whose own tick does nothing, since each benchmark
// drives the part it measures itself, and the grid of named nodes the combat ones stand on.
#include <string>

#include "engine/math/Matrix44.h"
#include "game/level/Level.h"

namespace BenchGame {

class IdleLevel : public Level::Level {
public:
    void update() override {}
};

inline Tolm::Matrix44 translation(float x, float y) {
    Tolm::Matrix44 m;
    m.m[3][0] = x, m.m[3][1] = y;
    return m;
}

// "<stem><i>", built by appending: GCC 12 warns wrongly on `"literal" + std::string&&`.
inline std::string numbered(const char* stem, int i) {
    std::string name = stem;
    name += std::to_string(i);
    return name;
}

}  // namespace BenchGame
