#pragma once
// The base of every post effect and frame modifier: a table of named parameters that levels and
// models set by name, and six hooks the frame pipeline calls at fixed points of each frame for
// every effect listed in the queue (last added first). Owners let an effect go through
// deferredRelease, since the device thread may still be drawing a queue that lists it.
#include <cstdint>

#include "render/RenderResource.h"

namespace Tolm_render {

class IRenderTexture;
class RenderQueue;
struct FrameTargets;

class IEffect {
public:
    virtual ~IEffect() = default;
    virtual void setTexture(const char* name, IRenderTexture* texture) = 0;
    virtual void setValue(const char* name, float x, float y, float z, float w) = 0;
};

struct EffectParam {
    enum Type : int32_t { kEmpty = 0, kColor = 1, kFloat = 2, kInt = 3, kBool = 4, kTexture = 5 };
    int32_t type = kEmpty;
    const char* name = nullptr;  // not copied
    void* value = nullptr;       // the setting inside the effect
    float min = 0.0f;            // min, max and step guide editors; values are not clamped
    float max = 0.0f;
    float step = 0.0f;
};

class RenderEffect : public IEffect, public IRenderResource_Base {
public:
    static constexpr int kParamCount = 16;

    // The effect's name in log lines.
    explicit RenderEffect(const char* effectName) : effectName_(effectName) {}
    ~RenderEffect() override = default;

    // Only for a texture parameter: its shader handle (the texture pointer with its gamma flag
    // in the lowest bit), 0 for null.
    void setTexture(const char* name, IRenderTexture* texture) override;
    // Colour: x, y, z; float: x; int: x truncated towards zero; bool: x != 0. The fourth value
    // is ignored. Unknown names and texture parameters change nothing, nor does a NaN or an
    // infinity for a float or in any component of a colour.
    void setValue(const char* name, float x, float y, float z, float w) override;

    virtual void beginFrame(RenderQueue&, FrameTargets&) {}
    virtual void afterDepthPass(RenderQueue&, FrameTargets&) {}
    virtual void afterLighting(RenderQueue&, FrameTargets&) {}
    virtual void beforeColorPass(RenderQueue&, FrameTargets&) {}
    virtual void postProcess(RenderQueue&, FrameTargets&) {}
    virtual void endFrame(RenderQueue&, FrameTargets&) {}

    // The first entry of that exact name, or null.
    [[nodiscard]] EffectParam* findParam(const char* name);
    [[nodiscard]] const EffectParam* params() const { return params_; }

protected:
    void addFloatParam(const char* name, float* value, float min, float max, float step);
    void addIntParam(const char* name, int32_t* value, int32_t min, int32_t max);
    void addBoolParam(const char* name, bool* value);
    void addTextureParam(const char* name, uintptr_t* value);
    void addColorParam(const char* name, float* rgb);

private:
    // The first free entry, or null (logged) when all 16 are used.
    EffectParam* freeEntry(const char* name);

    EffectParam params_[kParamCount];
    const char* effectName_;
};

// The effect of that exact name (case and blanks count), or null. The names are, in order:
// "Fog", "Ambient", "SSAO", "Glow", "Blur", "MotionBlur", "MotionBlur2", "ColorCorrection",
// "DepthOfField". The caller owns the effect.
RenderEffect* createEffect(const char* name);

}  // namespace Tolm_render
