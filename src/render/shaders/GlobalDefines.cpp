/*
 * Turns the renderer's configuration into shader defines and keeps the one shared copy of that
 * configuration. The setter replaces the copy under a mutex, and the getter returns it by value
 * under the same mutex, so callers work on a consistent snapshot without holding the lock.
 * Requests made before the setter runs see the struct's defaults.
 */
#include "render/shaders/GlobalDefines.h"

#include <mutex>

namespace Tolm_render {

namespace {

std::mutex settingsMutex;
GlobalShaderSettings storedSettings;

}  // namespace

void addGlobalDefines(ShaderDefineList& defines, const GlobalShaderSettings& settings) {
    if (settings.hwSrgb) defines.emplace_back("_HW_SRGB", "1");
    // These defines are appended after the sRGB one, and existing entries in the list are neither
    // removed nor checked for duplicates.
    switch (settings.hdrMode) {
        case 0:
            defines.emplace_back("_LIGHTBUFFER_RAW", "1");
            break;
        case 1:
            defines.emplace_back("_HDR", "1");
            defines.emplace_back("_HDR_FRAMEBUFFER_FIXED", "1");
            defines.emplace_back("FRAMEBUFFER_HDR_SCALING", settings.hdrScale);
            defines.emplace_back("_LIGHTBUFFER_LINEAR", "1");
            break;
        case 3:
            defines.emplace_back("_HDR", "1");
            defines.emplace_back("FRAMEBUFFER_HDR_SCALING", "1");
            defines.emplace_back("_HDR_FRAMEBUFFER_FLOAT", "1");
            defines.emplace_back("_LIGHTBUFFER_RAW", "1");
            break;
        default:
            break;
    }
}

void setGlobalShaderSettings(const GlobalShaderSettings& settings) {
    std::lock_guard<std::mutex> lock(settingsMutex);
    storedSettings = settings;
}

GlobalShaderSettings globalShaderSettings() {
    std::lock_guard<std::mutex> lock(settingsMutex);
    return storedSettings;
}

// One snapshot serves the whole call, so the defines cannot mix two configurations.
void addGlobalDefines(ShaderDefineList& defines) { addGlobalDefines(defines, globalShaderSettings()); }

bool precacheShaders() { return globalShaderSettings().precache; }

}  // namespace Tolm_render
