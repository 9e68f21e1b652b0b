#pragma once
// The per-frame scene collector. Between the engine's begin and end of a frame every drawn
// model object and light is gathered here; the end of the frame culls them against the scene
// camera and fills the render queue with draw items, lights and shadow casters. 2D and 3D
// quads pass straight through to the queue under the collector's mutex. The collector also
// owns the lights made for one frame only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Sphere.h"
#include "engine/math/Vector.h"
#include "scene/SceneNodes.h"

namespace Tolm_render {
class IRenderQueue;
class IRenderTexture;
}  // namespace Tolm_render

namespace Tolm {

class SceneArena;
struct LightDesc;

// One material parameter replaced for one draw: in every part whose material has the name,
// the parameter of the name takes the value (a four-float parameter) or the texture.
struct SceneOverride {
    std::string material;
    std::string parameter;
    float value[4] = {0, 0, 0, 0};
    Tolm_render::IRenderTexture* texture = nullptr;
};

namespace SimpleScene_Internal {
class SimpleObject;
class SimpleLight;
}  // namespace SimpleScene_Internal

struct ObjectInstance {
    Matrix34 world;
    float colour[4] = {1, 1, 1, 1};
    Sphere sphere;  // filled at the end of the frame
    SimpleScene_Internal::SimpleObject* object = nullptr;
    float time = 0.0f;
    std::vector<SceneOverride> overrides;
    std::vector<BlendSource> sources;
};

struct LightInstance {
    SimpleScene_Internal::SimpleLight* light = nullptr;
    Matrix34 world;
    float time = 0.0f;
    float colour[4] = {1, 1, 1, 1};
    std::int32_t queueId = 0;
};

namespace SimpleScene_Internal {

class SimpleFrame {
public:
    static constexpr int kInitialInstanceCapacity = 1024;
    // Two draws share a bone palette when their times (and each blend source's time) are this
    // close and their blend weights within kSkinWeightTolerance.
    static constexpr float kSkinTimeTolerance = 0.008333334f;
    static constexpr float kSkinWeightTolerance = 0.01f;

    // Starts a frame: empties the instances and the skinning cache, releases every block of
    // arena and keeps it as the frame's scratch memory, and makes queue the one that draws are
    // added to.
    static void begin(SceneArena* arena, Tolm_render::IRenderQueue* queue);
    // Culls and submits what the frame gathered, deletes the frame's own lights and forgets
    // the arena. A light that comes out black, or holding NaN or an infinity, is not queued.
    static void end();

    // Adds a draw of a model object: its node transform at time (blended with the sources) is
    // applied before world. Overrides for materials the object does not use are dropped.
    static void addObject(SimpleObject* object, const Matrix34& world, float time, const float colour[4],
                          const SceneOverride* overrides, int overrideCount, const BlendSource* sources,
                          int sourceCount);
    static void addLight(SimpleLight* light, const Matrix34& world, float time, const float colour[4]);

    // A screen-space quad for the current queue: corners[i] = {x, y} in 0..1 units, one z,
    // texCoords[i] = {u0, v0, u1, v1}, colours[i] = RGBA; first is the texture, second an
    // optional second texture, flags the 2D program's blend mode. Dropped when no frame is open.
    static void addQuad2D(const float corners[4][2], float z, const float texCoords[4][4],
                          const float colours[4][4], const void* first, const void* second, std::int32_t flags);
    // A world-space quad for the current queue; dropped when no frame is open.
    static void addQuad3D(const Vec3 corners[4], const float texCoords[4][4], const float colours[4][4],
                          Tolm_render::IRenderTexture* texture, std::int32_t blendMode, std::int32_t flags);

    static Tolm_render::IRenderQueue* queue();
    static SceneArena* arena();
    // Counts begun frames.
    static std::int32_t frameCounter();

    // What the frame holds so far (tests and tools).
    static int instanceCount();
    static int instanceCapacity();
    static const ObjectInstance& instance(int index);
    static int lightInstanceCount();
    static const LightInstance& lightInstance(int index);
    // Lights made for this frame only, still alive.
    static int frameLightCount();
    // Bone palettes computed this frame.
    static int skinEntryCount();
};

}  // namespace SimpleScene_Internal

void beginSceneFrame(SceneArena* arena, Tolm_render::IRenderQueue* queue);
void endSceneFrame();

// A light for the current frame only, deleted at its end.
void addSceneLight(const LightDesc* desc);
// colour = R, G, B, intensity; cones in radians.
void addSpotLight(const Vec3& position, const Vec3& direction, const float colour[4], bool shadow, float range,
                  float inner, float outer);
void addOmniLight(const Vec3& position, const float colour[4], bool shadow, float range);
// The light sits distance back along -direction; cascades is its shadow value.
void addDirectLight(const Vec3& direction, const float colour[4], float distance, std::int32_t cascades,
                    float factor);

}  // namespace Tolm
