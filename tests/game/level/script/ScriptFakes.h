#pragma once
// A level stand-in for the script reader: records what the reader asks for and numbers
// on-camera assets in the order their names are first seen.
#include <string>
#include <vector>

#include "game/level/script/ScriptParser.h"

namespace LevelTest {

class FakeScriptHooks : public Level::ScriptHooks {
public:
    void requestTrack(const std::string& track, bool ambient) override { tracks.push_back({track, ambient}); }
    void requestVignette(const std::string& name) override { vignettes.push_back(name); }
    int loadOnCameraAsset(const std::string& name) override {
        for (std::size_t i = 0; i < assets.size(); ++i)
            if (assets[i] == name) return static_cast<int>(i);
        assets.push_back(name);
        return static_cast<int>(assets.size()) - 1;
    }
    float defaultFootstepVolume() const override { return 0.5f; }

    std::string assetName(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < assets.size() ? assets[static_cast<std::size_t>(index)]
                                                                              : std::string();
    }

    struct Track {
        std::string name;
        bool ambient;
    };
    std::vector<Track> tracks;
    std::vector<std::string> vignettes;
    std::vector<std::string> assets;
};

// The lines parsed into a fresh list.
struct Parsed {
    std::vector<Level::LevelScriptEvent> events;
    std::vector<std::string> problems;
    Level::ScriptNames names;
    FakeScriptHooks hooks;
};

inline void parse(Parsed& p, const std::vector<std::string>& lines) {
    p.problems = Level::parseScriptLines(lines, p.hooks, p.names, p.events);
}

}  // namespace LevelTest
