#pragma once
// The atmosphere of the deferred frame: "Ambient" hands the scene's ambient colour to the
// ambient pass; "Fog" hands over the distance-fog settings and, with volumetric fog on, draws
// after the depth pass a view-sized map of how much fog lies in front of each pixel, which the
// colour pass mixes towards the fog colour.
#include "render/effects/RenderEffect.h"

namespace Tolm_render {

class RenderTarget;

class FXAmbient : public RenderEffect {
public:
    FXAmbient();
    void beginFrame(RenderQueue& queue, FrameTargets& targets) override;

    float color[3] = {0.2f, 0.2f, 0.2f};
    float vertexAmbientMultiplier = 1.0f;
};

class FXFog : public RenderEffect {
public:
    FXFog();
    ~FXFog() override;
    void beginFrame(RenderQueue& queue, FrameTargets& targets) override;
    void afterDepthPass(RenderQueue& queue, FrameTargets& targets) override { drawVolumetricFog(queue, targets); }
    void drawVolumetricFog(RenderQueue& queue, FrameTargets& targets);

    [[nodiscard]] RenderTarget* fogTarget() const { return fogTarget_; }

    float color[3] = {0.0f, 0.0f, 0.0f};
    bool distanceEnabled = false;
    float distanceNear = 1.0f;
    float distanceFar = 100.0f;
    float distanceMaxAmount = 1.0f;
    bool volumeEnabled = false;
    float atmosphereScale = 0.5f;
    float fogDensity = 0.015f;
    float densityOffset = 0.01f;

private:
    RenderTarget* fogTarget_ = nullptr;
};

// "FogParams" of the fog pass: (a, e^(-a camera height) d / ln 2, d, o); the second is 0 when d
// is 0, whatever the height.
void volumetricFogParams(float atmosphereScale, float density, float offset, float cameraHeight, float out[4]);

}  // namespace Tolm_render
