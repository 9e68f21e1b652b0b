#pragma once
// The surface materials of shots: what a hit on a surface of that material shows and plays.
// Read from "data/assets/decals/CollisionParticles.dat", five lines per material:
//   name:                      (the text before the first ":")
//   particle effect            (whole line)
//   [sound,weight][NULL,weight] ("NULL" is a silent choice)
//   decal.png,decal2.png       (or empty)
//   (ignored)
// Zones and colliders hold a material as one byte, so at most 255 materials exist (255 means
// none); later groups are refused with a log line.
#include <cstdint>
#include <string>
#include <vector>

class CombatAssets;

namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

struct CollisionMaterial {
    struct SoundChoice {
        // Null for a silent ("NULL") choice, and for a sound that did not load.
        Tolm::Sound_Buffer* sound = nullptr;
        float weight = 0.0f;
        // The name as written, "NULL" included.
        std::string name;
    };

    std::string name;
    std::string particleEffect;
    std::vector<SoundChoice> sounds;
    std::vector<Tolm::Image*> decals;
};

// The byte value of "no material".
constexpr uint8_t kNoMaterial = 255;
constexpr size_t kMaxCollisionMaterials = 255;

// Builds the materials from the file's lines (a short last group reads its missing lines as
// empty), asking the assets for sounds and decal images, with a keep-alive before each group.
void buildCollisionMaterials(const std::vector<std::string>& lines, std::vector<CollisionMaterial>& out,
                             CombatAssets& assets);
// The index of the material of that exact name, or -1.
int findCollisionMaterial(const std::vector<CollisionMaterial>& materials, const std::string& name);
