/*
 * Stands in for the renderer's queue, so that tests can look at what a frame submitted. Calls of
 * interest are appended to public vectors and the others do nothing or return 0. Nothing is
 * cleared between frames, since reset is empty: a test that runs several frames clears the vectors
 * itself.
 */
#pragma once
// A render queue that records the draws, shadow casters, lights, effects and 3D quads it is
// given; the shadow views it hands back for every light are the test's to set.
#include <vector>

#include "engine/math/Frustum.h"
#include "render/queue/IRenderQueue.h"

namespace SceneTest {

using Tolm::Matrix34;
using Tolm::Vec3;

// Set shadowViews before the frame runs, because they are handed out during addShadowLight.
class RecordingQueue final : public Tolm_render::IRenderQueue {
public:
    // The matrix is copied, but bones and parameters remain the caller's pointers and may be
    // followed only while the caller's storage lives. The mask is filled in for shadow casters and
    // is 0 for plain draws.
    struct Draw {
        Matrix34 world;
        int part;
        const Tolm_render::BonePalette* bones;
        const Tolm_render::MaterialParamList* parameters;
        int lightId;  // 0 for a plain draw
        uint32_t mask;
    };
    void reset() override {}
    void setFlags(const uint16_t*) override {}
    void setCamera(const Matrix34*, const Tolm::Matrix44*, const void*) override { ++cameras; }
    void setViewport(const int32_t*) override {}
    uint32_t setClearColor(float, float, float, float) override { return 0; }
    int32_t addMesh(const Matrix34* world, Tolm_render::RenderMesh*, int32_t part, Tolm_render::Material*,
                    const Tolm_render::MaterialParamList* parameters, float, float, float, float,
                    const Tolm_render::BonePalette* bones, uint16_t) override {
        draws.push_back({*world, part, bones, parameters, 0, 0});
        return 0;
    }
    int32_t addQuad3D(const Vec3*, const float (*)[4], const float (*)[4], Tolm_render::IRenderTexture*,
                      Tolm_render::IRenderTexture* second, int32_t, int32_t) override {
        // Keeps only the second texture of each quad, so the size of the list is also the number
        // of quads.
        quads3D.push_back(second);
        return 0;
    }
    int32_t addLine(Vec3, Vec3, Tolm::Vec4, Tolm::Vec4, int32_t) override { return 0; }
    int32_t addShadowLight(const Tolm::LightDesc* light, Tolm::Frustum* views, int32_t* viewCount) override {
        lights.push_back(*light);
        *viewCount = static_cast<int32_t>(shadowViews.size());
        // Writes all of shadowViews without knowing the room behind the pointer, so a test must
        // not set more views than the caller's array holds.
        for (std::size_t i = 0; i < shadowViews.size(); ++i) views[i] = shadowViews[i];
        // The id is the light's position plus one: the first light gets 1, which leaves 0 for
        // plain draws. Clearing the lights starts the ids again at 1.
        return static_cast<int32_t>(lights.size());
    }
    void emptyHook(int32_t, int32_t, int32_t) override {}
    void addShadowCaster(int32_t lightId, const Matrix34* world, Tolm_render::RenderMesh*, int32_t part,
                         Tolm_render::Material*, const Tolm_render::MaterialParamList* parameters, float, float,
                         float, float, const Tolm_render::BonePalette* bones, uint16_t, uint32_t mask) override {
        // The lightId kept here is the one addShadowLight returned, so lights[lightId - 1] is the
        // light this caster belongs to.
        casters.push_back({*world, part, bones, parameters, lightId, mask});
    }
    void addQuad2D(const float (*)[2], float, const float (*)[4], const float (*)[4], Tolm_render::Material*,
                   const Tolm_render::MaterialParamList*) override {}
    void addQuad2DEx(const float (*)[2], float, const float (*)[4], const float (*)[4], const void*, const void*,
                     int32_t) override {}
    void addEffect(Tolm_render::RenderEffect* effect) override { effects.push_back(effect); }

    std::vector<Draw> draws, casters;
    std::vector<Tolm::LightDesc> lights;
    std::vector<Tolm::Frustum> shadowViews;
    std::vector<Tolm_render::RenderEffect*> effects;
    std::vector<Tolm_render::IRenderTexture*> quads3D;
    int cameras = 0;
};

}  // namespace SceneTest
