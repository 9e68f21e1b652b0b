#pragma once
// The level script reader: turns the lines of a script into events appended to an event
// list, collects the sounds and particle systems the script uses and the problems it found.
// What the reader needs of a level goes through ScriptHooks, so scripts can be read
// without one.
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "game/level/script/ScriptEvent.h"

class Blob;

namespace Level {

class ScriptHooks {
public:
    virtual ~ScriptHooks() = default;
    // A music track ("ost/" + track) to be loaded now, as ambient or as music.
    virtual void requestTrack(const std::string& track, bool ambient) = 0;
    // A vignette image ("data/winiety/" + name) to be loaded now unless the level has it.
    virtual void requestVignette(const std::string& name) = 0;
    // The index of the on-camera asset of that name, loading it the first time.
    virtual int loadOnCameraAsset(const std::string& name) = 0;
    // FOOTSTEPS_SND's volume when the line gives none: the tuning value 41, 0.5 unset.
    virtual float defaultFootstepVolume() const;
};

// Hooks for reading a script without a level (the check tool, tests): tracks and vignettes
// are noted, on-camera assets numbered in the order their names first appear.
class StandaloneScriptHooks : public ScriptHooks {
public:
    struct Track {
        std::string name;
        bool ambient;
    };

    void requestTrack(const std::string& track, bool ambient) override { tracks.push_back({track, ambient}); }
    void requestVignette(const std::string& name) override { vignettes.push_back(name); }
    int loadOnCameraAsset(const std::string& name) override;
    float defaultFootstepVolume() const override { return 0.5f; }
    // The name an asset index was given for; empty for one never given.
    std::string assetName(int index) const;

    std::vector<Track> tracks;
    std::vector<std::string> vignettes;
    std::vector<std::string> assets;
};

struct ScriptNames {
    std::set<std::string> sounds;     // sounds to preload
    std::set<std::string> particles;  // particle systems to preload
};

// Parses the lines, appends the events to `events` and sorts the whole list by time
// (stably, so equal times keep their order). Returns the problems in line order, as
// printScriptProblems writes them; problemLines, when given, receives the line (from 1) of each.
std::vector<std::string> parseScriptLines(const std::vector<std::string>& lines, ScriptHooks& hooks,
                                          ScriptNames& names, std::vector<LevelScriptEvent>& events,
                                          std::vector<int>* problemLines = nullptr);

// "Blad w skrypcie <path>:" and then every problem on its own line, to standard output;
// nothing when there are none.
void printScriptProblems(const std::string& path, const std::vector<std::string>& problems);

// Reads the script of the archive entry named by path without its leading "data/", parses
// it into `events` and prints its problems; problemCount, when given, receives how many. A
// missing entry is reported and gives false.
bool parseScriptEntry(const Blob& archive, const std::string& path, ScriptHooks& hooks, ScriptNames& names,
                      std::vector<LevelScriptEvent>& events, std::size_t* problemCount = nullptr);

}  // namespace Level
