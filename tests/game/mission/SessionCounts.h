#pragma once
// What a long session holds at one moment, by name: the loader's resources by kind, the sound
// manager's sounds and busy mixer slots, the renderer's and the device's objects, the level
// records kept between levels, the elements of the screens that stay, the running level's own
// lists (particles, sounds, decals, requests), and the process's open files, threads and heap.
// Taken at the same point of each round, the counts of a sound session come back to where
// they were.
#include <map>
#include <string>

namespace MissionRun {

struct SessionCounts {
    std::map<std::string, long long> counts;
    // The loader's resources by path, and the sound manager's sounds by category and name,
    // with their references.
    std::map<std::string, int> resources;
    std::map<std::string, int> sounds;
};

// Main thread, outside a level's tick.
SessionCounts takeSessionCounts();

}  // namespace MissionRun
