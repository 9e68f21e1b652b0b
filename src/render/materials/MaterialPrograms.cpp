/*
 * Chooses, builds and binds the shader program for a material draw, then uploads its parameters
 * and sets the blend state. Pass id, frame flags and mesh streams are folded into a variant index
 * that selects a slot in programs_; ready_ points at the slots that have been resolved and
 * published under the render lock. Control enters through Material::apply, which hands the draws
 * of an unusable material to the context's error material.
 */
#include "render/materials/MaterialPrograms.h"

#include <cstring>

#include "render/DX9Context.h"
#include "render/DrawStats.h"
#include "render/RenderTexture.h"
#include "render/materials/Material.h"
#include "render/programs/FrameValues.h"
#include "render/shaders/RenderLock.h"

namespace Tolm_render {

namespace {

// Binding indices of the engine's parameters (kEngineBindingNames).
enum EngineBinding : int {
    // The values must match the positions in kEngineBindingNames. Indices 8 to 10 are left out
    // because frame.bindBones sets the bone parameters.
    kBindWorldMatrix = 0,
    kBindWorldViewProjMatrix = 1,
    kBindViewProjMatrix = 2,
    kBindAlphaTestRef = 3,
    kBindCameraPos = 4,
    kBindViewMatrix = 5,
    kBindNearFarZRange = 6,
    kBindTime = 7,
    kBindTexLightBuffer = 11,
    kBindTexNormal = 12,
    kBindTexScreenCopy = 13,
    kBindTexHDRConfig = 14,
    kBindObjectColor = 16,
    kBindTexFog = 17,
    kBindVFogColor = 18,
    kBindVFogParams = 19,
    kBindTexDepth = 20,
    kBindTexAlpha = 21,
    kBindScreenSize = 22,
    kBindSunLightColor = 23,
    kBindSunLightDir = 24,
    kBindTexAmbientMap = 25,
    kBindAmbientParams = 26,
};

constexpr float kIdentity3x4[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

// On a null result srgb is left untouched, so the caller must initialise it.
Tolm::Gpu::BaseTexture* deviceTextureOf(IRenderTexture* texture, bool* srgb) {
    auto* renderTexture = dynamic_cast<RenderTexture*>(texture);
    if (renderTexture == nullptr) return nullptr;
    *srgb = (renderTexture->flags() & kTextureGammaCoded) != 0;
    return renderTexture->deviceTexture();
}

// From code 2 up the result is a step above kFilterAnisotropic: code 2 gives kFilterAnisotropic +
// 1, code 3 gives kFilterAnisotropic + 2.
int filterOfFlags(int32_t flags) {
    const int code = flags & kMaterialTextureFilterMask;
    if (code == 0) return kFilterPoint;
    if (code == 1) return kFilterLinear;
    return kFilterAnisotropic + code - 1;
}

}  // namespace

// The mask keeps stray stream bits out of the fog and pass bits. Example: stream bits 5 in pass 1
// with distance fog give 0x05 | 0xC0 | 0x20 = 0xE5, which is variant 229.
int materialVariantOf(const MaterialFrame& frame, int streamBits) {
    int variant = streamBits & 7;
    if (frame.passId == 1) variant |= kVariantDepthPass;
    if (frame.passId == 5) variant |= kVariantGlowPass;
    if (frame.passId == 6) variant |= kVariantLightShaftPass;
    if (frame.distanceFog) variant |= kVariantDistanceFog;
    if (frame.fogMap) variant |= kVariantFogMap;
    if (frame.ambient) variant |= kVariantAmbientMap;
    return variant;
}

// The owner is kept by reference and must outlive this object, and its declaration must not be
// null. nodes_ is not changed afterwards, so pointers into the list stay good.
MaterialPrograms::MaterialPrograms(const Material& owner)
    : owner_(owner), nodes_(materialBindingNames(*owner.decl())), generation_(shaderGeneration()) {}

MaterialPrograms::~MaterialPrograms() {
    RenderLock lock;
    for (ShaderProgram& program : programs_) program.release();
}

const ShaderBindingName* MaterialPrograms::bindingNames() const { return bindingListHead(nodes_); }

void MaterialPrograms::request(int variant) {
    const ShaderDefineList defines = owner_.variantDefines(variant);
    const std::string file = "Materials/" + owner_.decl()->fileName;
    programs_[variant].request(bindingNames(), file.c_str(), materialVertexEntry(variant), materialPixelEntry(variant),
                               defines);
}

ShaderProgram* MaterialPrograms::program(int variant) {
    if (variant < 0 || variant >= kMaterialVariantCount) return nullptr;
    // A new shader generation makes the whole table stale. Programs and published pointers are
    // dropped under one lock, so no entry is left pointing at a released program.
    if (generation_ != shaderGeneration()) {
        RenderLock lock;
        for (int i = 0; i < kMaterialVariantCount; ++i) {
            programs_[i].release();
            ready_[i] = nullptr;
        }
        generation_ = shaderGeneration();
    }
    if (ready_[variant] != nullptr) return ready_[variant];
    request(variant);
    programs_[variant].resolve();
    RenderLock lock;
    ready_[variant] = &programs_[variant];
    return ready_[variant];
}

void MaterialPrograms::requestAll() {
    for (int variant = 0; variant < kMaterialVariantCount; ++variant) {
        if (materialVariantAllowed(owner_.flags(), variant) && ready_[variant] == nullptr) request(variant);
    }
}

void MaterialPrograms::resolveAll() {
    for (int variant = 0; variant < kMaterialVariantCount; ++variant) {
        if (materialVariantAllowed(owner_.flags(), variant)) programs_[variant].resolve();
    }
    // Unlike program(), this publishes only slots that report ready. The others stay null here, so
    // program() requests them again when a draw needs them.
    RenderLock lock;
    for (int variant = 0; variant < kMaterialVariantCount; ++variant) {
        if (materialVariantAllowed(owner_.flags(), variant) && programs_[variant].isReady()) {
            ready_[variant] = &programs_[variant];
        }
    }
}

void MaterialPrograms::apply(const MaterialFrame& frame, const MaterialDraw& draw) {
    const int variant = materialVariantOf(frame, draw.streamBits);
    ShaderProgram* program = this->program(variant);
    if (program == nullptr) return;
    const bool depthPass = frame.passId == 1;
    const int drawClass = owner_.drawClass();

    // Frame values are uploaded only when the program is switched in, and later draws with the
    // same program rely on them still being set. A value that can differ between two draws must go
    // below this block.
    if (!program->isCurrent()) {
        program->apply();
        program->setConstants(kBindViewMatrix, frame.viewMatrix, 3);
        program->setConstants(kBindViewProjMatrix, frame.viewProjMatrix, 4);
        const float camera[4] = {frame.cameraPosition[0], frame.cameraPosition[1], frame.cameraPosition[2], 1.0f};
        program->setConstants(kBindCameraPos, camera, 1);
        // With the default planes this is 1, 1000, 1000, -999. For a standard perspective
        // projection, clip depth d in 0..1 turns back into view depth as near * far / (far + d *
        // (near - far)): 0 gives 1 and 1 gives 1000.
        const float range[4] = {frame.nearZ, frame.farZ, frame.nearZ * frame.farZ, frame.nearZ - frame.farZ};
        program->setConstants(kBindNearFarZRange, range, 1);
        program->setConstants(kBindTime, frame.time, 1);
        program->setTexture(kBindTexLightBuffer, frame.lightBuffer, false, kFilterPoint, kAddressClamp);
        program->setTexture(kBindTexNormal, frame.normalBuffer, false, kFilterPoint, kAddressClamp);
        if (frame.hdrConfig != nullptr) program->setTexture(kBindTexHDRConfig, frame.hdrConfig, false, kFilterPoint, kAddressClamp);
        if (frame.ambient) {
            program->setTexture(kBindTexAmbientMap, frame.ambientMap, false, kFilterLinear, kAddressClamp);
            program->setConstants(kBindAmbientParams, frame.ambientParams, 1);
        }
        const float fogColor[4] = {frame.fogColor[0], frame.fogColor[1], frame.fogColor[2], 1.0f};
        program->setConstants(kBindVFogColor, fogColor, 1);
        if (frame.fogMap && frame.fogTexture != nullptr) {
            program->setTexture(kBindTexFog, frame.fogTexture, false, kFilterLinear, kAddressClamp);
        }
        if (frame.distanceFog) {
            float fog[4];
            distanceFogParams(frame, fog);
            program->setConstants(kBindVFogParams, fog, 1);
        }
        // z and w are the size of one pixel as a fraction of the target, 1 / 1280 = 0.00078125 for
        // a width of 1280. Neither size may be zero.
        const float screen[4] = {frame.targetWidth, frame.targetHeight, 1.0f / frame.targetWidth, 1.0f / frame.targetHeight};
        program->setConstants(kBindScreenSize, screen, 1);
        if (drawClass == kClassDuDv) program->setTexture(kBindTexScreenCopy, frame.screenCopy, false, kFilterPoint, kAddressClamp);
        program->setTexture(kBindTexDepth, frame.depthTexture, false, kFilterPoint, kAddressClamp);
        if (frame.alphaAccumulation != nullptr) {
            program->setTexture(kBindTexAlpha, frame.alphaAccumulation, false, kFilterPoint, kAddressClamp);
        }
        if ((owner_.flags() & kMaterialUseSunLight) != 0 && frame.hasSunLight) {
            program->setConstants(kBindSunLightColor, frame.sunColor, 1);
            const float direction[4] = {frame.sunDirection[0], frame.sunDirection[1], frame.sunDirection[2], 0.0f};
            program->setConstants(kBindSunLightDir, direction, 1);
        }
    }

    program->setConstants(kBindObjectColor, draw.objectColor, 1);
    // This runs for unskinned draws too, so bindBones has to accept a null skin.
    if (frame.bindBones) frame.bindBones(*program, draw.skin);
    const float* world = draw.worldMatrix != nullptr ? draw.worldMatrix : kIdentity3x4;
    program->setConstants(kBindWorldMatrix, world, 3);
    float worldViewProj[16];
    worldViewProjection(frame.viewProjMatrix, world, worldViewProj);
    program->setConstants(kBindWorldViewProjMatrix, worldViewProj, 4);

    for (int i = 0; i < owner_.valueCount(); ++i) {
        const MaterialParam* value = &owner_.value(i);
        // An override replaces the whole value, type included. A shorter list covers only the
        // first values: with two entries, values 0 and 1 are replaced and the rest keep the
        // material's own.
        if (draw.overrides != nullptr && static_cast<std::size_t>(i) < draw.overrides->size()) value = &(*draw.overrides)[static_cast<std::size_t>(i)];
        // The binding list is numbered by declaration, not by value, and the declaration starts
        // after the 27 engine names: declaration index 2 is binding 29.
        const int binding = kEngineBindingCount + owner_.valueDeclIndex(i);
        if (value->type == MaterialParam::kFloat4) {
            program->setConstants(binding, value->vector, 1);
        } else {
            bool srgb = false;
            Tolm::Gpu::BaseTexture* texture = deviceTextureOf(value->texture.current(frame.time[0]), &srgb);
            const int address = (value->texture.flags & kMaterialTextureClamp) != 0 ? kAddressClamp : kAddressWrap;
            program->setTexture(binding, texture, srgb, filterOfFlags(value->texture.flags), address);
        }
    }

    if (dx9Context == nullptr) return;
    // Solid, alpha-tested and DuDv draws keep this default state. Alpha and AlphaZ draws keep it
    // in the depth pass as well, while decals blend there with factors of their own.
    BlendState blend;
    switch (drawClass) {
        case kClassDecal:
            blend = {true, 0, depthPass ? 4 : 1, 5, depthPass ? 4 : 1, 5};
            break;
        case kClassAlpha:
        case kClassAlphaZ:
            if (!depthPass) blend = {true, 0, 1, 5, 1, 5};
            break;
        case kClassAdditive:
            blend = {true, 0, 1, 1, 1, 1};
            break;
        default:
            break;
    }
    // The colour variants of alpha-tested materials test against the same reference as their
    // depth pass; left unset, the register holds whatever another program put there.
    if (drawClass == kClassAlphaTest || (depthPass && drawClass == kClassAlphaZ)) {
        const float reference[4] = {owner_.alphaReference(), 0, 0, 0};
        program->setConstants(kBindAlphaTestRef, reference, 1);
    }
    if (depthPass && (drawClass == kClassAlphaZ || drawClass == kClassAlphaTest)) blend = BlendState{};
    // Passes 5 and 6 draw with the blend state that is already set on the context.
    if (frame.passId != 5 && frame.passId != 6) dx9Context->setBlend(blend);
}

void Material::apply(const MaterialFrame& frame, const MaterialDraw& draw) {
    // The test against this ends the recursion: when the error material itself cannot draw, the
    // draw is dropped. A fallback draw is counted once, by the error material's own call.
    if (invalid_ || programs_ == nullptr) {
        auto* error = dynamic_cast<Material*>(dx9Context != nullptr ? dx9Context->errorMaterial() : nullptr);
        if (error != nullptr && error != this && error->isValid()) error->apply(frame, draw);
        return;
    }
    ++drawStats.materialApplications;
    programs_->apply(frame, draw);
}

}  // namespace Tolm_render
