#pragma once
// A short animated model played in front of the camera (hands, a device, an overlay model):
// appear, loop and disappear phases over its frames, with particle emitters riding on its
// nodes. Its files, for an asset named N: "data/assets/onCamera/N.3DN" (the model) and
// "data/assets/onCamera/N.dat" (phase frames and particle bindings).
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Matrix44.h"
#include "game/particles/ParticleTypes.h"

class Modul;
class ParticleManager;
namespace Tolm {
class Image;
class Object;
}  // namespace Tolm

namespace Level {

struct OnCameraBinding {
    std::string node;
    std::string particle;
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    bool followNode = false;
};

struct OnCameraProblem {
    int line = 0;  // from 1
    std::string message;
};

// What a description file sets: only the phases its lines name are set.
struct OnCameraDescription {
    bool hasAppear = false, hasLoop = false, hasDisappear = false;
    float appear[2] = {}, loop[2] = {}, disappear[2] = {};
    std::vector<OnCameraBinding> bindings;
    std::vector<OnCameraProblem> problems;
};

// Reads the lines of a ".dat" file. A line holding "Apear:", "Loop:" or "Disapear:" sets
// those phases from "%f, %f" after its first ":"; any other line with a ":" binds a particle
// system: "node: particle, a, b, c[, anything]". A binding with fewer than four values or with
// a number that is NaN or an infinity, and a phase with a frame of NaN or an infinity, are
// skipped with a problem.
OnCameraDescription readOnCameraDescription(const std::vector<std::string>& lines);

class OnCameraAsset {
public:
    enum State {
        kInactive = -1,
        kAppearing = 0,       // then looping
        kLooping = 1,
        kLoopingToEnd = 2,    // finishes the loop, then disappears
        kDisappearing = 3,
        kAppearingOnce = 4,   // appears, loops once, disappears
    };

    // Reads both files; the model is requested through the owner. A name that would leave the
    // data folder loads nothing (false, warned).
    bool load(const std::string& assetName, Modul& owner);
    // Applies a description: phases it names, and its bindings in place of the old ones.
    void apply(const OnCameraDescription& description);
    // Builds the node list from the bindings against the particle definitions (rebuilt, not
    // appended to, so a restarted level has one entry per binding), then resets.
    void bindParticles(const ParticleManager& particles);

    void reset();
    void start();
    // One 10 ms tick: the frame moves at the model's rate, not at all while the model loads, and
    // past each phase's end at once for a model whose rate is not positive and finite.
    void update();
    // Draws the model as its own camera "Camera001" sees it, in front of the camera the frame
    // is drawn with (view: forward in the first column, up in the third, the eye in the
    // fourth); a model without that camera is drawn where it stands. Nothing while inactive or
    // while its model loads. True when it drew.
    bool draw(const Tolm::Matrix44& view);

    // Owned by the live level, which deletes it; copies of the asset only point at it.
    Tolm::Image* image = nullptr;
    std::string name;
    Tolm::Object* model = nullptr;
    float appearStart = 0.0f, appearEnd = 0.0f;
    float loopStart = 0.0f, loopEnd = 0.0f;
    float disappearStart = 0.0f, disappearEnd = 0.0f;
    int state = kInactive;
    float frame = 0.0f;
    std::vector<std::pair<std::string, ParticleEmitterInstance>> nodes;
    std::vector<OnCameraBinding> bindings;

private:
    float frameRate() const;
    void placeNodes(float atFrame);
};

}  // namespace Level
