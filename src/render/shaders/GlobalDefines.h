#pragma once
// The defines the renderer adds to every program request, chosen by its configuration.
#include "render/shaders/ShaderDefine.h"

namespace Tolm_render {

struct GlobalShaderSettings {
    bool hwSrgb = false;
    int hdrMode = 0;  // 0 none, 1 fixed-point HDR colour, 3 half-float HDR colour
    float hdrScale = 1.0f;
    bool precache = false;  // the renderer's shader-preload option
};

// Appends, with value "1" unless stated: "_HW_SRGB" with hardware sRGB; then by HDR mode:
// 0 "_LIGHTBUFFER_RAW"; 1 "_HDR", "_HDR_FRAMEBUFFER_FIXED", "FRAMEBUFFER_HDR_SCALING" = the
// scale as "%f", "_LIGHTBUFFER_LINEAR"; 3 "_HDR", "FRAMEBUFFER_HDR_SCALING" = "1",
// "_HDR_FRAMEBUFFER_FLOAT", "_LIGHTBUFFER_RAW". Other modes add nothing more.
void addGlobalDefines(ShaderDefineList& defines, const GlobalShaderSettings& settings);

// The settings the engine's requests use; the renderer stores them once it knows the device.
void setGlobalShaderSettings(const GlobalShaderSettings& settings);
[[nodiscard]] GlobalShaderSettings globalShaderSettings();

// The engine form: appends the defines of the stored settings.
void addGlobalDefines(ShaderDefineList& defines);

// The shader-preload option: materials and program sets then request every variant when they
// are made.
[[nodiscard]] bool precacheShaders();

}  // namespace Tolm_render
