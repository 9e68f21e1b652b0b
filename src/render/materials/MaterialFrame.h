#pragma once
// What applying a material needs from the frame being drawn and from the one draw.
#include <cstdint>
#include <functional>

#include "render/materials/MaterialDesc.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

class ShaderProgram;

// Frame values, filled by the frame pipeline once per pass.
struct MaterialFrame {
    int passId = 0;  // 0 colour, 1 depth/normal, 5 glow, 6 light shafts, 7 2D
    bool distanceFog = false;
    bool fogMap = false;
    bool ambient = false;
    float viewMatrix[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};  // 3 rows
    // The camera's projection and view-projection with clip depth 0..1 (setFrameCamera).
    float viewProjMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float projMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float cameraPosition[3] = {0, 0, 0};
    float nearZ = 1.0f;
    float farZ = 1000.0f;
    float time[4] = {0, 0, 0, 0};  // the pipeline time vector; x is seconds
    Tolm::Gpu::BaseTexture* lightBuffer = nullptr;    // "Light"
    Tolm::Gpu::BaseTexture* normalBuffer = nullptr;   // "Normal"
    Tolm::Gpu::BaseTexture* hdrConfig = nullptr;
    Tolm::Gpu::BaseTexture* ambientMap = nullptr;     // "Ambient"
    Tolm::Gpu::BaseTexture* fogTexture = nullptr;
    Tolm::Gpu::BaseTexture* screenCopy = nullptr;     // "ScreenCopy"
    Tolm::Gpu::BaseTexture* depthTexture = nullptr;
    Tolm::Gpu::BaseTexture* alphaAccumulation = nullptr;
    float ambientParams[4] = {0, 0, 0, 0};
    float fogColor[3] = {0, 0, 0};
    float fogStart = 0.0f, fogEnd = 1.0f, fogMaximum = 1.0f;
    float targetWidth = 1.0f, targetHeight = 1.0f;
    bool hasSunLight = false;
    float sunColor[4] = {0, 0, 0, 0};
    float sunDirection[3] = {0, 0, -1};
    // Binds a draw's skin to "BonesMatrix" (8), "BonesTexture" (9), "BonesTextureOffset" (10).
    std::function<void(const ShaderProgram& program, const void* skin)> bindBones;
};

// One draw of a material.
struct MaterialDraw {
    const float* worldMatrix = nullptr;  // 3 rows; identity when null
    const MaterialParamList* overrides = nullptr;  // per-draw parameter values, entry i for value i
    float objectColor[4] = {1, 1, 1, 1};
    int streamBits = 0;                  // 1 tangent, 2 vertex colour, 4 skinned
    const void* skin = nullptr;
};

}  // namespace Tolm_render
