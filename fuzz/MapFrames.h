#pragma once
// One frame of a map drawn as the level draws it, for the map fuzz targets: the engine's
// camera set as the level sets it (its field of view, the map's clip range), a scene frame
// begun on a counting queue that is the engine's current one meanwhile, the map rendered and
// the frame ended, which culls every draw and collects the shadow casters of its lights; then
// the map's tick.
#include "CountingQueue.h"
#include "engine/math/Frustum.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Screen.h"
#include "frame/Engine.h"
#include "game/level/map/ZqMap.h"
#include "game/shell/IdleScreen.h"
#include "game/shell/Modul.h"
#include "scene/SceneArena.h"
#include "scene/SceneFrame.h"

namespace FuzzFrame {

// The screen a map's loads would go through; the maps of these targets ask it for nothing.
using StandInLevel = IdleScreen;

struct FrameCounts {
    int draws = 0;
    int lights = 0;
    int effects = 0;
};

// The level's camera matrix: eye, looking along forward, z up.
inline Tolm::Matrix44 cameraAt(const Tolm::Vec3& eye, Tolm::Vec3 forward) {
    forward.normalize();
    Tolm::Vec3 side = Tolm::cross(Tolm::Vec3{0, 0, 1}, forward);
    side.normalize();
    const Tolm::Vec3 up = Tolm::cross(forward, side);
    Tolm::Matrix44 camera;
    const Tolm::Vec3 columns[3] = {forward, side, up};
    for (int c = 0; c < 3; ++c) {
        camera.m[0][c] = columns[c].x;
        camera.m[1][c] = columns[c].y;
        camera.m[2][c] = columns[c].z;
    }
    camera.m[0][3] = eye.x, camera.m[1][3] = eye.y, camera.m[2][3] = eye.z;
    return camera;
}

// The engine's camera as the level sets it from its camera matrix; returns the view frustum.
inline Tolm::Frustum setLevelCamera(const Tolm::Matrix44& camera, float nearClip, float farClip) {
    constexpr float kFieldOfView = 60.0f;
    const Tolm::Vec3 eye{camera.m[0][3], camera.m[1][3], camera.m[2][3]};
    const Tolm::Vec3 forward{camera.m[0][0], camera.m[1][0], camera.m[2][0]};
    const Tolm::Vec3 up{camera.m[0][2], camera.m[1][2], camera.m[2][2]};
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34(eye, eye + forward, up);
    const Tolm::Matrix44 projection = Tolm::perspectiveDegrees(kFieldOfView, Tolm::screenAspect, nearClip, farClip);
    const float pair[2] = {nearClip, farClip};
    Tolm::engine.setCamera(projection, view, pair);
    Tolm::Frustum frustum;
    frustum.set(view, projection, 0.0f);
    return frustum;
}

inline FrameCounts drawMapFrame(Level::ZqMap& map, const Tolm::Matrix44& camera, float time) {
    const Tolm::Frustum frustum = setLevelCamera(camera, map.nearClip, map.farClip);
    CountingQueue queue(frustum);
    static Tolm::SceneArena arena;
    Tolm::SimpleScene_Internal::SimpleFrame::begin(&arena, &queue);
    Tolm::engine.currentQueue = &queue;
    map.render(camera, time, {});
    Tolm::engine.currentQueue = nullptr;
    Tolm::SimpleScene_Internal::SimpleFrame::end();
    map.tick();
    return {queue.draws, queue.lights, queue.effects};
}

}  // namespace FuzzFrame
