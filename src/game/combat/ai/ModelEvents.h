#pragma once
// Model event scripts (".ss" beside a model): timed events of the model's animation that the
// animation controller runs as its playing time crosses them. One line is one frame:
//   TIME[token,token,...,weight][...]
// TIME is m.s.h or seconds; each bracket is one variant, drawn by weight. Tokens are matched
// by the keywords they contain (see readModelEvents). "//" starts a comment; white space is
// dropped everywhere.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/combat/ai/Clips.h"

class Blob;
class CombatAssets;

namespace Tolm {
class Sound_Buffer;
}

struct EventVariant {
    std::vector<Tolm::WString> layersOn;
    std::vector<Tolm::WString> layersOff;
    Tolm::Sound_Buffer* sound = nullptr;
    float weight = 0.0f;
    float splashRadius = -1.0f;
    std::string splashNode;
    std::string burstEffect;
    std::string burstNode;
    // Set from burstNode once the model is loaded (-1 for an empty name).
    int32_t burstNodeIndex = -1;
    float burstScale1 = 1.0f;
    float burstScale2 = 1.0f;
    float burstScale3 = 1.0f;
    float alertRadius = -1.0f;
    std::string alertNode;
    std::string alertName;
    // -1 none, 0 burst, 1 emitter on, 2 emitter off.
    int32_t burstMode = -1;
    std::string bonus;
    bool bonusTotal = false;
    bool countDestroyed = false;
    bool forceHit = false;
    int32_t forceHitValue = 1;
    bool redBarrel = false;
    bool enemyVoice = false;
    bool sound2D = false;
    bool loop = false;
    float sourceSize = 15.0f;
    float volume = 1.0f;
    float priority = 1.0f;
    std::string indepLayer;
    // In model frames as written.
    float indepStart = 0.0f;
    float indepEnd = 0.0f;
};

struct EventFrame {
    float time = 0.0f;  // seconds
    std::vector<EventVariant> variants;
};

// Reads the script at the full path ("data/..."; the archive entry is the path without its
// first five characters). Sounds are asked of the assets unless muted. A missing entry gives
// nothing. A token whose keyword takes arguments but lacks "(" or ")" sets no argument field
// (its flag keywords still count) and is logged with file and line, as is an INIT_INDEP whose
// start or end reads past the float range, which starts no part, and a BURST or WULKAN_ON
// whose scale reads past it, where such a scale takes 1.
void readModelEvents(const Blob& archive, const std::string& path, std::vector<EventFrame>& out,
                     CombatAssets& assets, bool muted);

// Appends every frame whose time t has start <= t <= end.
void collectEventsInClip(float start, float end, const std::vector<EventFrame>& events, std::vector<EventFrame>& out);

// The process-wide model event registry: per script path, one event list per clip of the
// enemy type that registered it first (clips in seconds).
class ModelEventRegistry {
public:
    // The index of the path, or -1.
    int32_t find(const std::string& path) const;
    // Appends the path and its per-clip lists; returns its index.
    int32_t add(const std::string& path, const std::vector<Clip>& clips, const std::vector<EventFrame>& events);
    void clear();
    size_t size() const { return paths_.size(); }
    const std::string& path(int32_t index) const { return paths_[static_cast<size_t>(index)]; }
    // Clip i's events of entry index.
    std::vector<std::vector<EventFrame>>& clipEvents(int32_t index) { return events_[static_cast<size_t>(index)]; }

private:
    std::vector<std::string> paths_;
    std::vector<std::vector<std::vector<EventFrame>>> events_;
};
