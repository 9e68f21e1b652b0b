/*
 * Gathers a frame's object draws and lights into one shared state, then turns them into render
 * queue calls when the frame ends. begin() resets the lists and the scratch memory, addObject()
 * and addLight() record what to draw with its transform already worked out, and end() runs the
 * culling. That pass first queues what the camera sees, then goes through the lights and queues
 * their shadow casters. Bone palettes are made during submission and cached, so the camera and
 * shadow draws of an object share one.
 */
#include "scene/SceneFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/Mutex.h"
#include "engine/math/Frustum.h"
#include "render/IRender.h"
#include "render/RenderMesh.h"
#include "render/materials/Material.h"
#include "render/queue/IRenderQueue.h"
#include "scene/KeySampling.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneResources.h"

namespace Tolm {

namespace SimpleScene_Internal {

namespace {

// A computed bone palette with the inputs that act as its cache key. It lives in the frame arena,
// so pointers to it are good until begin() releases that arena.
struct SkinEntry {
    const BoneSet* skeleton;
    float time;
    int sourceCount;
    const BlendSource* sources;
    Tolm_render::BonePalette palette;
};

// Parameter copies hold texture sequences (vectors), which the frame arena cannot destroy, so
// the records live in pools kept by the collector. The device draws a frame while the next
// one is filled, so the pool of a frame is reused two frames later, when that frame is done.
struct ParamPool {
    // Each vector has its own heap allocation because a MaterialParamList keeps a raw pointer into
    // its data: blocks can grow without moving the parameters of lists already queued.
    std::vector<std::unique_ptr<std::vector<Tolm_render::MaterialParam>>> blocks;
    std::size_t used = 0;
};

struct FrameState {
    Tolm_render::IRenderQueue* queue = nullptr;
    SceneArena* arena = nullptr;
    std::int32_t counter = 0;
    // Slots from instanceCount up still hold earlier draws or empty ones, so the size of this
    // vector is a capacity and not a number of draws.
    std::vector<ObjectInstance> instances;
    int instanceCount = 0;
    std::vector<LightInstance> lights;
    std::vector<SkinEntry*> skinCache;
    std::vector<SimpleLight*> frameLights;
    ParamPool paramPools[2];
    int paramPool = 0;
    // 2D and 3D quads may come from other threads than the one that opened the frame.
    Mutex quadMutex;
};

FrameState& state() {
    static FrameState frame;
    return frame;
}

bool near(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// Linear search for a palette made from close enough inputs: times of 1.000 and 1.005 share one,
// 1.000 and 1.010 don't, as the tolerance is about 0.0083. Sources are compared by position, so
// the same blend listed in another order is a miss.
const Tolm_render::BonePalette* findSkinEntry(FrameState& frame, const BoneSet* skeleton, float time,
                                              const BlendSource* sources, int count) {
    for (SkinEntry* entry : frame.skinCache) {
        if (entry->skeleton != skeleton || entry->sourceCount != count ||
            !near(entry->time, time, SimpleFrame::kSkinTimeTolerance)) {
            continue;
        }
        bool same = true;
        for (int i = 0; i < count && same; ++i) {
            same = entry->sources[i].scene == sources[i].scene &&
                   near(entry->sources[i].time, sources[i].time, SimpleFrame::kSkinTimeTolerance) &&
                   near(entry->sources[i].weight, sources[i].weight, SimpleFrame::kSkinWeightTolerance);
        }
        if (same) return &entry->palette;
    }
    return nullptr;
}

const Tolm_render::BonePalette* addSkinEntry(FrameState& frame, const BoneSet* skeleton, float time,
                                             const BlendSource* sources, int count) {
    SceneArena& arena = *frame.arena;
    auto* entry = new (arena.allocate(sizeof(SkinEntry), alignof(SkinEntry))) SkinEntry();
    entry->skeleton = skeleton;
    entry->time = time;
    entry->sourceCount = count;
    auto* copied = arena.allocateArray<BlendSource>(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) new (&copied[i]) BlendSource(sources[i]);
    entry->sources = copied;
    const std::size_t boneCount = skeleton->bones.size();
    auto* bones = static_cast<Matrix34*>(arena.allocate(sizeof(Matrix34) * boneCount, 16));
    for (std::size_t i = 0; i < boneCount; ++i) new (&bones[i]) Matrix34();
    skeleton->computePalette(time, sources, count, bones);
    entry->palette.bones = bones;
    entry->palette.boneCount = static_cast<std::int32_t>(boneCount);
    frame.skinCache.push_back(entry);
    return &entry->palette;
}

// A copy of a material's parameters for this frame, from the frame's pool, and a list over it
// in the frame arena.
Tolm_render::MaterialParamList* copyParams(FrameState& frame, Tolm_render::Material& material) {
    ParamPool& pool = frame.paramPools[frame.paramPool];
    // With 3 blocks and used at 3, a fourth is added, index 3 is handed out and used becomes 4.
    if (pool.used == pool.blocks.size()) {
        pool.blocks.push_back(std::make_unique<std::vector<Tolm_render::MaterialParam>>());
    }
    std::vector<Tolm_render::MaterialParam>& params = *pool.blocks[pool.used++];
    // The call with null gives the number of parameters, the second fills the sized vector. The
    // vector mustn't be resized once the list is built, since the list points at its data.
    const int count = material.getParams(nullptr);
    params.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    if (count > 0) material.getParams(params.data());
    return new (frame.arena->allocate(sizeof(Tolm_render::MaterialParamList), 8))
        Tolm_render::MaterialParamList(params.data(), params.size());
}

Tolm_render::MaterialParam* findParam(Tolm_render::MaterialParamList* list, const char* name) {
    return const_cast<Tolm_render::MaterialParam*>(Tolm_render::findMaterialParam(*list, name));
}

// Builds axes whose -Y points at the camera and applies the object's own rotation inside them. For
// an object at the origin, a camera at (0, -10, 0) with up (0, 0, 1) gives n = (0, -1, 0), f = (1,
// 0, 0) and g = (0, 0, 1), so facing is the identity.
Matrix34 billboardPlacement(const SimpleObject& object, const Matrix34& world) {
    const SceneCamera& camera = sceneCamera();
    Vec3 n = camera.position - world.translation();
    Vec3 axis = camera.up;
    if (object.billboardAboutZ) {
        axis = Vec3{0.0f, 0.0f, 1.0f};
        n.z = 0.0f;
    }
    // The camera at the object (or straight above a Z billboard) gives no direction to face:
    // the object keeps its own rotation.
    const float length = n.length();
    if (!(length > 0.0f)) return world;
    n = n * (1.0f / length);
    const Vec3 f = cross(axis, n);
    const Vec3 g = cross(n, f);
    Matrix34 facing;
    for (int r = 0; r < 3; ++r) {
        facing.m[r][0] = f[r];
        facing.m[r][1] = -n[r];
        facing.m[r][2] = g[r];
        facing.m[r][3] = world.m[r][3];
    }
    Matrix34 rotation = world;
    // facing already carries the position; leaving it in rotation as well would add it a second
    // time, turned by facing.
    rotation.m[0][3] = rotation.m[1][3] = rotation.m[2][3] = 0.0f;
    return facing * rotation;
}

// Queues one item per part that has a material entry, either for the camera (light is null) or as
// a caster for one light, where mask says which shadow views it goes into. It can run several
// times for one instance in a frame, so it must leave the instance unchanged.
void submitObject(FrameState& frame, ObjectInstance& instance, const LightInstance* light, std::uint32_t mask) {
    SimpleObject& object = *instance.object;
    SceneMesh* mesh = object.mesh;
    if (!mesh) return;
    const float t = instance.time;
    const Vec3 colourKey = samplePerFrame<Vec3>(object.colourKeys, t, Vec3{1.0f, 1.0f, 1.0f});
    const float visibility = samplePerFrame<float>(object.visibilityKeys, t, 1.0f);
    const float r = instance.colour[0] * colourKey.x;
    const float g = instance.colour[1] * colourKey.y;
    const float b = instance.colour[2] * colourKey.z;
    const float a = instance.colour[3] * visibility;

    const Tolm_render::BonePalette* palette = nullptr;
    if (object.skeleton && frame.arena) {
        const BlendSource* sources = instance.sources.data();
        const int count = static_cast<int>(instance.sources.size());
        palette = findSkinEntry(frame, object.skeleton, t, sources, count);
        if (!palette) palette = addSkinEntry(frame, object.skeleton, t, sources, count);
    }

    const Matrix34 placement = object.billboard ? billboardPlacement(object, instance.world) : instance.world;
    const Matrix34 matrix = placement * mesh->decode;
    // The queue draws device meshes; a null renderer's meshes reach it as none.
    auto* renderMesh = dynamic_cast<Tolm_render::RenderMesh*>(mesh->renderMesh);
    const int partCount = static_cast<int>(object.partMaterials.size());
    for (int i = 0; i < partCount; ++i) {
        SceneMaterial* entry = object.partMaterials[static_cast<std::size_t>(i)];
        if (!entry) continue;
        Tolm_render::MaterialParamList* params = nullptr;
        if (entry->material && frame.arena) {
            if (entry->textureTransformKeys.size() >= 2) {
                params = copyParams(frame, *entry->material);
                if (Tolm_render::MaterialParam* uv = findParam(params, "MatUV")) {
                    const Vec4 value = samplePerFrame<Vec4>(entry->textureTransformKeys, t, Vec4{});
                    std::memcpy(uv->vector, &value, sizeof(uv->vector));
                }
            }
            // Overrides run after the animated transform, so one that names MatUV replaces the
            // sampled value, and of two for the same parameter the later wins. The copy is made on
            // the first match, if the animation hasn't made it already.
            for (const SceneOverride& override : instance.overrides) {
                if (override.material != entry->name) continue;
                if (!params) params = copyParams(frame, *entry->material);
                Tolm_render::MaterialParam* param = findParam(params, override.parameter.c_str());
                if (!param) continue;
                if (param->type == Tolm_render::MaterialParam::kTexture) {
                    param->texture.texture = override.texture;
                    param->texture.frames.clear();
                    param->texture.frameCount = 0;
                } else {
                    std::memcpy(param->vector, override.value, sizeof(param->vector));
                }
            }
        }
        if (light) {
            frame.queue->addShadowCaster(light->queueId, &matrix, renderMesh, i, entry->material, params, r, g, b, a,
                                         palette, 2, mask);
        } else {
            frame.queue->addMesh(&matrix, renderMesh, i, entry->material, params, r, g, b, a, palette, 2);
        }
    }
}

bool finiteLight(const LightDesc& d) {
    const float numbers[] = {d.position.x,  d.position.y,  d.position.z,     d.direction.x,
                             d.direction.y, d.direction.z, d.color.x,        d.color.y,
                             d.color.z,     d.intensity,   d.factor,         d.shadowNear,
                             d.range,       d.innerCone,   d.outerCone,      d.attenuation[0],
                             d.attenuation[1], d.attenuation[2]};
    return std::all_of(std::begin(numbers), std::end(numbers), [](float value) { return std::isfinite(value); });
}

// The light's queue id (0 when it is not queued) and its shadow views. A light holding NaN or
// an infinity (from its model's file or its placement) would carry it into the light pass's
// constants and its shadow views: it is not queued.
std::int32_t submitLight(FrameState& frame, const LightInstance& instance, Frustum* views, std::int32_t* viewCount) {
    *viewCount = 0;
    const SimpleLight& light = *instance.light;
    LightDesc desc = light.light;
    desc.position = instance.world.transformPoint(desc.position);
    desc.direction = instance.world.transformVector(desc.direction);
    if (!light.colourKeys.empty()) {
        desc.color = samplePerFrame<Vec3>(light.colourKeys, instance.time, desc.color);
        desc.intensity = 1.0f;
    }
    desc.color = Vec3{desc.color.x * instance.colour[0], desc.color.y * instance.colour[1],
                      desc.color.z * instance.colour[2]};
    // A colour of (1, 0.5, 0) tinted by (0, 0, 1) comes to (0, 0, 0) and is dropped here; one
    // channel above zero keeps the light. NaN fails these comparisons and is caught by the next
    // test.
    if (desc.color.x <= 0.0f && desc.color.y <= 0.0f && desc.color.z <= 0.0f) return 0;
    if (!finiteLight(desc)) return 0;
    return frame.queue->addShadowLight(&desc, views, viewCount);
}

// A skinned mesh's sphere follows its root bone, so the bound moves with the animation. The mesh
// must be non-null, which addObject makes sure of.
Sphere instanceSphere(ObjectInstance& instance) {
    const SimpleObject& object = *instance.object;
    Matrix34 m = instance.world;
    if (object.skeleton) {
        m = m * object.skeleton->boneTransform(object.mesh->rootBone, instance.time, instance.sources.data(),
                                               static_cast<int>(instance.sources.size()));
    }
    return transformSphere(object.mesh->sphere, m);
}

// Cheap test ahead of the per-view ones. A point light with range 10 reaches a sphere of radius 2
// up to a centre distance of 12. Other types pass and rely on the shadow views alone.
bool lightReaches(const LightDesc& desc, const Vec3& lightPosition, const ObjectInstance& instance) {
    if (desc.type != LightDesc::Point) return true;
    const Sphere sphere = transformSphere(instance.object->mesh->sphere, instance.world);
    return (sphere.centre - lightPosition).length() <= sphere.radius + desc.range;
}

bool rendersShadows() {
    Tolm_render::IRender* render = Tolm_render::getRender();
    if (!render) return true;
    const int mode = render->getParams().renderMode;
    return mode != 4 && mode != 5 && mode != 6;
}

// The camera pass has to come first: it stores each instance's sphere even when the object is out
// of sight, and the shadow pass reads it. An object outside the camera's view can therefore still
// cast a shadow.
void cullAndSubmit(FrameState& frame) {
    const SceneCamera& camera = sceneCamera();
    Frustum frustum;
    frustum.set(camera.view, camera.projection, 0.0f);
    frame.queue->setCamera(&camera.view, &camera.projection, nullptr);

    for (int i = 0; i < frame.instanceCount; ++i) {
        ObjectInstance& instance = frame.instances[static_cast<std::size_t>(i)];
        instance.sphere = instanceSphere(instance);
        if (frustum.testSphere(instance.sphere) != Frustum::kOutside) submitObject(frame, instance, nullptr, 0);
    }

    const bool shadows = rendersShadows();
    for (LightInstance& light : frame.lights) {
        const LightDesc& desc = light.light->light;
        const Vec3 position = light.world.transformPoint(desc.position);
        if (!desc.directional && frustum.testSphere(Sphere{position, desc.range}) == Frustum::kOutside) continue;
        Frustum views[6];
        std::int32_t viewCount = 0;
        light.queueId = submitLight(frame, light, views, &viewCount);
        // The light is queued before these checks, so one without shadows still reaches the queue;
        // they skip just its casters.
        if (desc.shadow == 0 || light.queueId == 0 || viewCount <= 0 || !shadows) continue;
        if (viewCount > 6) viewCount = 6;
        for (int i = 0; i < frame.instanceCount; ++i) {
            ObjectInstance& instance = frame.instances[static_cast<std::size_t>(i)];
            if (!lightReaches(desc, position, instance)) continue;
            std::uint32_t mask = 0;
            for (int v = 0; v < viewCount; ++v) {
                // Bit v stands for view v: a sphere that is not outside views 0 and 2 gives 1 | 4
                // = 5.
                if (views[v].testSphere(instance.sphere) != Frustum::kOutside) mask |= 1u << v;
            }
            if (mask != 0) submitObject(frame, instance, &light, mask);
        }
    }
}

}  // namespace

// The skin cache is emptied before the arena is released because its entries live in that memory.
// A null arena is accepted, and then palettes and parameter copies are skipped.
void SimpleFrame::begin(SceneArena* arena, Tolm_render::IRenderQueue* queue) {
    FrameState& frame = state();
    ++frame.counter;
    frame.instanceCount = 0;
    frame.lights.clear();
    frame.skinCache.clear();
    // Flips between 0 and 1, so the copies made for the previous frame stay untouched while this
    // one fills the other pool.
    frame.paramPool ^= 1;
    frame.paramPools[frame.paramPool].used = 0;
    if (arena) arena->release();
    frame.arena = arena;
    frame.queue = queue;
}

// Submission reads the frame's own lights through their instances, so they are deleted after it.
// They are deleted when there is no queue too.
void SimpleFrame::end() {
    FrameState& frame = state();
    if (frame.queue) cullAndSubmit(frame);
    for (SimpleLight* light : frame.frameLights) delete light;
    frame.frameLights.clear();
    frame.arena = nullptr;
}

// Records a draw without submitting it. The object pointer is read again in end(), so the object
// must live until then. Overrides and sources are copied, so the caller may drop its arrays on
// return.
void SimpleFrame::addObject(SimpleObject* object, const Matrix34& world, float time, const float colour[4],
                            const SceneOverride* overrides, int overrideCount, const BlendSource* sources,
                            int sourceCount) {
    if (!object || !object->mesh) return;
    FrameState& frame = state();
    // 1024 slots at first, then 2048, 4096 and so on. Resizing can move the slots, so a reference
    // from instance() may not survive another addObject().
    if (frame.instanceCount == static_cast<int>(frame.instances.size())) {
        const std::size_t capacity = frame.instances.empty() ? kInitialInstanceCapacity : frame.instances.size() * 2;
        frame.instances.resize(capacity);
    }
    if (!sources) sourceCount = 0;
    if (!overrides) overrideCount = 0;
    ObjectInstance& instance = frame.instances[static_cast<std::size_t>(frame.instanceCount++)];
    instance.world = world * blendedTransform(*object, time, sources, sourceCount < 0 ? 0 : sourceCount);
    std::memcpy(instance.colour, colour, sizeof(instance.colour));
    instance.object = object;
    instance.time = time;
    instance.sphere = Sphere();
    instance.overrides.clear();
    for (int i = 0; i < overrideCount; ++i) {
        for (const SceneMaterial* material : object->partMaterials) {
            // Parts without a material entry match no override.
            if (material && material->name == overrides[i].material) {
                instance.overrides.push_back(overrides[i]);
                // One match is enough: parts sharing the material name need a single copy of the
                // override, and submitObject applies it to each of them.
                break;
            }
        }
    }
    instance.sources.assign(sources, sources + (sourceCount < 0 ? 0 : sourceCount));
}

// The placement is fixed now, while the colour keys are sampled from the stored time in end(). The
// light isn't owned here and has to live until then.
void SimpleFrame::addLight(SimpleLight* light, const Matrix34& world, float time, const float colour[4]) {
    if (!light) return;
    LightInstance instance;
    instance.light = light;
    instance.world = world * light->getTransform(time);
    instance.time = time;
    std::memcpy(instance.colour, colour, sizeof(instance.colour));
    state().lights.push_back(instance);
}

void SimpleFrame::addQuad2D(const float corners[4][2], float z, const float texCoords[4][4],
                            const float colours[4][4], const void* first, const void* second, std::int32_t flags) {
    FrameState& frame = state();
    MutexLock lock(frame.quadMutex);
    if (!frame.queue) return;
    frame.queue->addQuad2DEx(corners, z, texCoords, colours, first, second, flags);
}

void SimpleFrame::addQuad3D(const Vec3 corners[4], const float texCoords[4][4], const float colours[4][4],
                            Tolm_render::IRenderTexture* texture, std::int32_t blendMode, std::int32_t flags) {
    FrameState& frame = state();
    MutexLock lock(frame.quadMutex);
    if (!frame.queue) return;
    frame.queue->addQuad3D(corners, texCoords, colours, texture, nullptr, blendMode, flags);
}

Tolm_render::IRenderQueue* SimpleFrame::queue() { return state().queue; }
SceneArena* SimpleFrame::arena() { return state().arena; }
std::int32_t SimpleFrame::frameCounter() { return state().counter; }
int SimpleFrame::instanceCount() { return state().instanceCount; }
int SimpleFrame::instanceCapacity() { return static_cast<int>(state().instances.size()); }
// The index isn't checked. Keep it below instanceCount(), not instanceCapacity(), as later slots
// hold older or empty draws.
const ObjectInstance& SimpleFrame::instance(int index) { return state().instances[static_cast<std::size_t>(index)]; }
int SimpleFrame::lightInstanceCount() { return static_cast<int>(state().lights.size()); }
const LightInstance& SimpleFrame::lightInstance(int index) { return state().lights[static_cast<std::size_t>(index)]; }
int SimpleFrame::frameLightCount() { return static_cast<int>(state().frameLights.size()); }
int SimpleFrame::skinEntryCount() { return static_cast<int>(state().skinCache.size()); }

}  // namespace SimpleScene_Internal

void beginSceneFrame(SceneArena* arena, Tolm_render::IRenderQueue* queue) {
    SimpleScene_Internal::SimpleFrame::begin(arena, queue);
}

void endSceneFrame() { SimpleScene_Internal::SimpleFrame::end(); }

// Makes a temporary light from a copy, with attenuation picked by the directional flag whatever
// the caller put there. It then goes through addLight() like other lights, and frameLights owns it
// until end().
void addSceneLight(const LightDesc* desc) {
    if (!desc) return;
    LightDesc copy = *desc;
    if (copy.directional) {
        copy.attenuation[0] = 0.0f;
        copy.attenuation[1] = 0.0f;
        copy.attenuation[2] = 1.0f;
    } else {
        copy.attenuation[0] = 0.006666667f;
        copy.attenuation[1] = 0.0f;
        copy.attenuation[2] = 0.0f;
    }
    auto* light = new SimpleScene_Internal::SimpleLight();
    light->name = "LIGHT";
    light->layer = 0;
    light->light = copy;
    light->setRestTransform(Vec3{0.0f, 0.0f, 0.0f}, 1.0f, Quat());
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    SimpleScene_Internal::SimpleFrame::addLight(light, Matrix34(), 0.0f, white);
    SimpleScene_Internal::state().frameLights.push_back(light);
}

namespace {

// The fourth colour value becomes the intensity: {1, 0.5, 0.25, 3} gives colour (1, 0.5, 0.25) at
// intensity 3. Cones and the directional flag keep LightDesc's defaults until a caller sets them.
LightDesc frameLight(std::int32_t type, const Vec3& position, const Vec3& direction, const float colour[4],
                     std::int32_t shadow, float factor, float range) {
    LightDesc desc;
    desc.type = type;
    desc.position = position;
    desc.direction = direction;
    desc.color = Vec3{colour[0], colour[1], colour[2]};
    desc.intensity = colour[3];
    desc.shadow = shadow;
    desc.factor = factor;
    desc.shadowNear = 0.1f;
    desc.range = range;
    return desc;
}

}  // namespace

void addSpotLight(const Vec3& position, const Vec3& direction, const float colour[4], bool shadow, float range,
                  float inner, float outer) {
    LightDesc desc = frameLight(LightDesc::Spot, position, direction, colour, shadow ? 1 : 0, 1.0f, range);
    desc.innerCone = inner;
    desc.outerCone = outer;
    addSceneLight(&desc);
}

void addOmniLight(const Vec3& position, const float colour[4], bool shadow, float range) {
    const LightDesc desc = frameLight(LightDesc::Point, position, Vec3{}, colour, shadow ? 1 : 0, 1.0f, range);
    addSceneLight(&desc);
}

// distance sets both where the light sits and its range: direction (0, 0, -1) and 50 put it at (0,
// 0, 50). A direction that isn't unit length scales that offset. With cascades at 0 no casters are
// queued.
void addDirectLight(const Vec3& direction, const float colour[4], float distance, std::int32_t cascades,
                    float factor) {
    LightDesc desc =
        frameLight(LightDesc::Directional, direction * -distance, direction, colour, cascades, factor, distance);
    desc.directional = 1;
    addSceneLight(&desc);
}

}  // namespace Tolm
