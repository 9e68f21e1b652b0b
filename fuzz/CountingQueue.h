#pragma once
// A render queue for the fuzz targets that draw into a frame: it counts what the frame's end
// submits and reads nothing behind the pointers it is given. Every shadow light gets the
// frame's own view as its one shadow view, so casters are collected as well.
#include <cstdint>

#include "engine/math/Frustum.h"
#include "render/queue/IRenderQueue.h"

namespace FuzzFrame {

class CountingQueue final : public Tolm_render::IRenderQueue {
public:
    explicit CountingQueue(const Tolm::Frustum& view) : view_(view) {}

    void reset() override { draws = casters = lights = effects = quads = 0; }
    void setFlags(const uint16_t*) override {}
    void setCamera(const Tolm::Matrix34*, const Tolm::Matrix44*, const void*) override {}
    void setViewport(const int32_t*) override {}
    uint32_t setClearColor(float, float, float, float) override { return 0; }
    int32_t addMesh(const Tolm::Matrix34*, Tolm_render::RenderMesh*, int32_t, Tolm_render::Material*,
                    const Tolm_render::MaterialParamList*, float, float, float, float,
                    const Tolm_render::BonePalette*, uint16_t) override {
        ++draws;
        return 0;
    }
    int32_t addQuad3D(const Tolm::Vec3*, const float (*)[4], const float (*)[4], Tolm_render::IRenderTexture*,
                      Tolm_render::IRenderTexture*, int32_t, int32_t) override {
        ++quads;
        return 0;
    }
    int32_t addLine(Tolm::Vec3, Tolm::Vec3, Tolm::Vec4, Tolm::Vec4, int32_t) override { return 0; }
    int32_t addShadowLight(const Tolm::LightDesc*, Tolm::Frustum* views, int32_t* viewCount) override {
        views[0] = view_;
        *viewCount = 1;
        return ++lights;
    }
    void emptyHook(int32_t, int32_t, int32_t) override {}
    void addShadowCaster(int32_t lightId, const Tolm::Matrix34*, Tolm_render::RenderMesh*, int32_t,
                         Tolm_render::Material*, const Tolm_render::MaterialParamList*, float, float, float, float,
                         const Tolm_render::BonePalette*, uint16_t, uint32_t mask) override {
        if (lightId < 1 || lightId > lights || mask != 1u) __builtin_trap();
        ++casters;
    }
    void addQuad2D(const float (*)[2], float, const float (*)[4], const float (*)[4], Tolm_render::Material*,
                   const Tolm_render::MaterialParamList*) override {
        ++quads;
    }
    void addQuad2DEx(const float (*)[2], float, const float (*)[4], const float (*)[4], const void*, const void*,
                     int32_t) override {
        ++quads;
    }
    void addEffect(Tolm_render::RenderEffect*) override { ++effects; }

    int draws = 0;
    int casters = 0;
    int lights = 0;
    int effects = 0;
    int quads = 0;

private:
    Tolm::Frustum view_;
};

}  // namespace FuzzFrame
