// Seeded runs of mixed device calls (targets and cube faces, states, 2D, cube and volume
// textures, textures made and let go of, uploads, copies, clears, the buffers' rings, read-back,
// present), each drawn once lazily and once with every state forced to GL: whatever the
// device's record of GL's state gets wrong shows as a different picture.
// The runs avoid what GL leaves undefined: a texture sampled while it is a target, one surface
// on two target slots, and surfaces read before they are written.
#include <cstring>
#include <random>
#include <string>

#include "GpuFixture.h"

namespace Tolm::Gpu::Test {

// Draws a seeded sequence of device calls twice and compares the resulting pictures pixel for
// pixel, once as the device normally works and once with its states forced. A run builds its own
// objects with make, lets one random generator choose the calls, reads back three targets and the
// back buffer, then gives the objects up in drop. The two runs can be compared only because the
// generator is the sole source of variation, and because restart resets the device before both.
// Reset needs default-pool objects released, so drop has to come before the next restart. The
// pixel shaders are the exception: they stay in shaders_ across runs until TearDown.
class MixedCallsTest : public GpuTest {
protected:
    static constexpr int kTargets = 3;

    // The shaders were made from device_, so they are released before the base class tears its
    // part down. The loop takes references so that the array entries themselves are passed to
    // releaseAndNull.
    void TearDown() override {
        for (PixelShader*& shader : shaders_) releaseAndNull(shader);
        GpuTest::TearDown();
    }

    // Write both targets: untextured, textured, cube and volume.
    PixelShader* shaders_[3] = {};

    // What one run owns. Each pointer filled by make stands for a reference that drop gives back;
    // a texture and its level 0 surface are held, and released, separately.
    struct Objects {
        Texture* textures[kTargets] = {};
        Surface* targets[kTargets] = {};
        Surface* depth = nullptr;
        Surface* depth16 = nullptr;
        Surface* back = nullptr;
        Texture* written = nullptr;  // managed, uploaded again during the run
        VertexBuffer* ring = nullptr;  // dynamic, locked with Discard
        VertexBuffer* quad = nullptr;
        IndexBuffer* indices = nullptr;  // dynamic
        CubeTexture* cube = nullptr;
        VolumeTexture* volume = nullptr;
    };

    // Besides creating the objects, this clears or fills the targets, both depth surfaces, the
    // cube faces and the sampled textures, so that no later step reads pixels nobody wrote. The
    // vertex and index buffers stay unfilled, because the steps that draw from them first write
    // the range they use. It ends with the back buffer on slot 0 and the D24S8 surface bound,
    // which is what run's starting slot0 of -1 means.
    Objects make() {
        Objects o;
        // Made once for every run: linking programs is the slow part of a run.
        if (!shaders_[0]) {
            shaders_[0] = pixelShader(
                "in vec4 vColor;\nin vec2 vUv;\nvoid main() { outColor0 = vColor; outColor1 = vColor.bgra; }\n");
            shaders_[1] = pixelShader(
                "in vec4 vColor;\nin vec2 vUv;\n"
                "void main() { outColor0 = vColor * texture(s2d0, vUv); outColor1 = outColor0.gbra; }\n");
            // Reads cubes from units 1 and 3 and volumes from units 2 and 4, leaving unit 0
            // unused. Both outputs depend on different units, so a wrong binding on one of them
            // can show in one target and not in the other.
            shaders_[2] = pixelShader(
                "in vec4 vColor;\nin vec2 vUv;\n"
                "void main() { outColor0 = vColor * texture(scube1, vec3(vUv * 2.0 - 1.0, 0.5)) + texture(s3d2, vec3(vUv, 0.3));\n"
                "              outColor1 = texture(scube3, vec3(0.2, vUv.yx * 2.0 - 1.0)) + texture(s3d4, vec3(vUv, 0.7)); }\n");
        }
        for (int i = 0; i < kTargets; ++i) {
            // The third target is the one without alpha, so blending and copies between the two
            // formats come up during the runs.
            o.textures[i] = device_->createTexture(kSize, kSize, 1, Usage::RenderTarget,
                                                   i == 2 ? Format::X8R8G8B8 : Format::A8R8G8B8, Pool::Default);
            o.targets[i] = o.textures[i]->surfaceLevel(0);
            device_->setRenderTarget(0, o.targets[i]);
            // Gives the targets distinct opaque colours: 0xFF000000, 0xFF402010 and 0xFF804020 for
            // i = 0, 1 and 2. A mix-up of targets is then visible even where nothing was drawn.
            device_->clear(ClearFlags::Target, 0xFF000000u | uint32_t(i) * 0x402010u, 1.0f, 0);
        }
        o.depth = device_->createDepthStencilSurface(kSize, kSize, Format::D24S8);
        o.depth16 = device_->createDepthStencilSurface(kSize, kSize, Format::D16);
        o.back = device_->backBuffer(0);
        device_->setRenderTarget(0, o.back);
        // The D16 surface has to be bound for a moment to be cleared, since case 14 may switch to
        // it at any step. It has no stencil bits, so only its depth is cleared; the D24S8 surface
        // bound after it gets both.
        device_->setDepthStencilSurface(o.depth16);
        device_->clear(ClearFlags::ZBuffer, 0, 1.0f, 0);
        device_->setDepthStencilSurface(o.depth);
        device_->clear(ClearFlags::Target | ClearFlags::ZBuffer | ClearFlags::Stencil, 0xFF000000u, 1.0f, 0);
        o.written = device_->createTexture(4, 4, 1, 0, Format::A8R8G8B8, Pool::Managed);
        LockedRect locked;
        EXPECT_EQ(o.written->lockRect(0, locked, nullptr, 0), Result::Ok);
        // The 16 texels are written as one unbroken run, which relies on rows lying 16 bytes
        // apart. The multiplier never carries between channels: i = 15 gives 0x80E1A569, so alpha
        // stays 0x80 throughout.
        for (uint32_t i = 0; i < 16; ++i) static_cast<uint32_t*>(locked.bits)[i] = 0x80000000u | i * 0x0F0B07u;
        o.written->unlockRect(0);
        o.cube = device_->createCubeTexture(8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default);
        for (uint32_t f = 0; f < 6; ++f) {
            Surface* face = o.cube->cubeMapSurface(CubeFace(f), 0);
            device_->setRenderTarget(0, face);
            device_->clear(ClearFlags::Target, 0xFF000000u | f * 0x202020u, 1.0f, 0);
            // Only the reference handed out by cubeMapSurface is given back here; the face is
            // still bound on slot 0 until the next pass or the setRenderTarget after the loop
            // replaces it.
            face->release();
        }
        device_->setRenderTarget(0, o.back);
        o.volume = device_->createVolumeTexture(2, 2, 2, 1, 0, Format::A8R8G8B8, Pool::Managed);
        LockedBox box;
        EXPECT_EQ(o.volume->lockBox(0, box, nullptr, 0), Result::Ok);
        // 2 x 2 x 2 texels of 4 bytes make the 32 bytes filled.
        std::memset(box.bits, 0x5A, 32);
        o.volume->unlockBox(0);
        // Room for 64 vertices of 24 bytes, 1536 bytes in all. Case 27 reaches furthest, up to
        // vertex 60.
        o.ring = device_->createVertexBuffer(64 * sizeof(ScreenVertex), Usage::Dynamic, Pool::Default);
        o.quad = device_->createVertexBuffer(4 * sizeof(ScreenVertex), 0, Pool::Managed);
        o.indices = device_->createIndexBuffer(64, Usage::Dynamic, Format::Index16, Pool::Default);
        return o;
    }

    // Takes the run's objects off the device before releasing them, so that no binding outlives
    // the run. Units 0 to 4 are the ones the shaders sample. Targets, depth surfaces, cube, ring
    // and indices belong to the default pool and must be gone before restart can reset the device.
    void drop(Objects& o) {
        device_->setRenderTarget(0, o.back);
        device_->setRenderTarget(1, nullptr);
        device_->setDepthStencilSurface(nullptr);
        for (uint32_t unit = 0; unit < 5; ++unit) device_->setTexture(unit, nullptr);
        device_->setStreamSource(0, nullptr, 0, 0);
        device_->setIndices(nullptr);
        device_->setPixelShader(nullptr);
        for (Resource* r : std::initializer_list<Resource*>{o.back, o.depth, o.depth16, o.written, o.cube, o.volume, o.ring, o.quad, o.indices})
            r->release();
        for (int i = 0; i < kTargets; ++i) {
            o.targets[i]->release();
            o.textures[i]->release();
        }
    }

    // The pictures of the three targets and the back buffer after steps calls from the seed.
    std::vector<Picture> run(uint32_t seed, int steps) {
        // All choices come from this one generator, so both runs of a seed make the same calls as
        // long as they take the same count of numbers in the same order. A step that drew a number
        // in only one of the runs would shift everything after it and make the pictures differ for
        // no fault of the device.
        std::mt19937 rng(seed);
        // Gives 0 to n - 1; n must not be 0.
        const auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
        Objects o = make();
        // These mirror what the steps bind, so that undefined combinations can be avoided without
        // asking the device. Any step that changes a target slot or texture unit 0 must keep them
        // in line. For sampled, -1 also covers textures that are not one of the targets.
        int slot0 = -1, slot1 = -1, sampled = -1;  // target indices; -1 none (or the back buffer)
        // Falls back to the untextured shader when the texture on unit 0 is also a current target.
        // The check sits here, at draw time, because targets and textures are bound in separate
        // steps and in either order. The shader from shaders_ is set after useScreenProgram,
        // replacing its single-output one so that slot 1 is written too.
        const auto useProgram = [&](bool textured) {
            textured = textured && (sampled < 0 || (sampled != slot0 && sampled != slot1));
            useScreenProgram(textured);
            device_->setPixelShader(shaders_[textured ? 1 + pick(2) : 0]);
            const Viewport vp = device_->viewport();
            // Two scales and two offsets from viewport pixels to clip space, with y turned over.
            // For a viewport 32 wide, x = 0 gives -1, x = 16 gives 0 and x = 32 gives 1. It is
            // worked out anew at each use because case 2 changes the viewport.
            const float toClip[4] = {2.0f / float(vp.width), -2.0f / float(vp.height), -1.0f, 1.0f};
            device_->setVertexShaderConstantF(0, toClip, 1);
        };
        // Fills four corners clockwise from the top left. The corner lies at 0 to 47, so even the
        // largest size used, 16, ends at 63 and within the 64 pixel target. The colour is a whole
        // random word, alpha included, which gives blending and the alpha test something to act
        // on.
        const auto square = [&](ScreenVertex* v, float size, float z) {
            const float x = float(pick(48)), y = float(pick(48));
            const uint32_t c = rng();
            v[0] = {x, y, z, c, 0, 0};
            v[1] = {x + size, y, z, c, 1, 0};
            v[2] = {x + size, y + size, z, c, 1, 1};
            v[3] = {x, y + size, z, c, 0, 1};
        };
        const uint16_t quadIndices[6] = {0, 1, 2, 0, 2, 3};
        for (int step = 0; step < steps; ++step) {
            // The bound must equal the number of cases, 0 to 29. Changing it, or the numbers a
            // case draws, gives every seed a different sequence.
            switch (pick(30)) {
            case 0: {
                const uint32_t k = pick(kTargets + 1);
                slot0 = k == kTargets ? -1 : int(k);
                // The chosen target may already be on slot 1. That slot is emptied first, so the
                // surface is not on both slots even between the two calls.
                if (slot0 >= 0 && slot0 == slot1) {
                    slot1 = -1;
                    device_->setRenderTarget(1, nullptr);
                }
                device_->setRenderTarget(0, slot0 < 0 ? o.back : o.targets[slot0]);
                break;
            }
            case 1: {
                const int k = pick(2) ? int(pick(kTargets)) : -1;
                // The mirror image of case 0: if the choice is already on slot 0, slot 1 is left
                // empty instead.
                slot1 = k == slot0 ? -1 : k;
                device_->setRenderTarget(1, slot1 < 0 ? nullptr : o.targets[slot1]);
                break;
            }
            // Origin 0 to 31 and size 1 to 32, so the far edge is at most 63 and the viewport is
            // neither empty nor outside a 64 pixel target.
            case 2: device_->setViewport({pick(32), pick(32), 1 + pick(32), 1 + pick(32), 0.0f, 1.0f}); break;
            case 3:
                device_->setRenderState(RenderState::ScissorTestEnable, pick(2));
                // Left and top stay below 32 while right and bottom start at 32, so the rectangle
                // holds at least one pixel.
                device_->setScissorRect({int32_t(pick(32)), int32_t(pick(32)), int32_t(32 + pick(32)), int32_t(32 + pick(32))});
                break;
            case 4:
                device_->setRenderState(RenderState::AlphaBlendEnable, pick(2));
                device_->setRenderState(RenderState::SrcBlend, 1 + pick(10));
                device_->setRenderState(RenderState::DestBlend, 1 + pick(10));
                device_->setRenderState(RenderState::BlendOp, 1 + pick(5));
                break;
            case 5:
                device_->setRenderState(RenderState::ColorWriteEnable, pick(16));
                device_->setRenderState(RenderState::ColorWriteEnable1, pick(16));
                break;
            case 6:
                device_->setRenderState(RenderState::StencilEnable, pick(2));
                device_->setRenderState(RenderState::StencilFunc, 1 + pick(8));
                device_->setRenderState(RenderState::StencilPass, 1 + pick(8));
                device_->setRenderState(RenderState::StencilRef, pick(4));
                device_->setRenderState(RenderState::StencilWriteMask, pick(2) ? 0xFFu : 0x0Fu);
                break;
            case 7:
                device_->setRenderState(RenderState::ZEnable, pick(2));
                device_->setRenderState(RenderState::ZWriteEnable, pick(2));
                device_->setRenderState(RenderState::ZFunc, 1 + pick(8));
                break;
            case 8: device_->setRenderState(RenderState::CullMode, 1 + pick(3)); break;
            case 9: {
                // 0 to 2 choose a target's texture, 3 the managed one and 4 none. A texture that
                // is a current target may be bound here; useProgram keeps it from being sampled.
                const uint32_t k = pick(kTargets + 2);
                sampled = k < kTargets ? int(k) : -1;
                device_->setTexture(0, k < kTargets ? static_cast<BaseTexture*>(o.textures[k])
                                       : k == kTargets ? static_cast<BaseTexture*>(o.written)
                                                       : nullptr);
                break;
            }
            case 10: {
                Surface* from = o.targets[pick(kTargets)];
                Surface* to = o.targets[pick(kTargets)];
                const uint32_t filter = pick(2) ? Filter::Point : Filter::Linear;
                // A copy of a surface onto itself is skipped, but its numbers have been drawn by
                // then.
                if (from != to) {
                    EXPECT_EQ(device_->stretchRect(from, nullptr, to, nullptr, filter), Result::Ok);
                }
                break;
            }
            case 11: {
                // Each flag is an even chance, so one time in eight clear is called with no flags
                // at all. Colour and depth are drawn regardless of the flags.
                const uint32_t flags = (pick(2) ? ClearFlags::Target : 0u) | (pick(2) ? ClearFlags::ZBuffer : 0u) |
                                       (pick(2) ? ClearFlags::Stencil : 0u);
                const uint32_t color = rng();
                const float z = float(pick(100)) / 100.0f;
                device_->clear(flags, color, z, pick(4));
                break;
            }
            case 12: {
                ScreenVertex v[4];
                square(v, 16, 0.3f);
                // The ring is drawn without indices, so the square is spelled out as two triangles
                // sharing the diagonal from corner 0 to corner 2.
                const ScreenVertex triangles[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
                void* bits = o.ring->lock(0, sizeof triangles, Lock::Discard);
                EXPECT_NE(bits, nullptr);
                if (!bits) break;
                std::memcpy(bits, triangles, sizeof triangles);
                o.ring->unlock();
                useProgram(pick(2));
                device_->setStreamSource(0, o.ring, 0, sizeof(ScreenVertex));
                device_->drawPrimitive(PrimitiveType::TriangleList, 0, 2);
                break;
            }
            case 13: {
                useProgram(pick(2));
                const float x = float(pick(48)), y = float(pick(48)), w = float(16 + pick(48)), h = float(16 + pick(48));
                const float z = float(pick(100)) / 100.0f;
                // drawRect takes edges, not extents, so w and h are the far edges at 16 to 63.
                // With x = 40 and w = 20 the rectangle is mirrored; mirrored on one axis only, its
                // winding turns round, which brings culling and two-sided stencil into play.
                drawRect(x, y, w, h, z, rng());
                break;
            }
            case 14: device_->setDepthStencilSurface(pick(3) == 0 ? o.depth16 : o.depth); break;
            case 15: device_->setRenderState(RenderState::SrgbWriteEnable, pick(4) == 0 ? 1u : 0u); break;
            case 16: (void)device_->present(); break;
            // The picture is dropped on purpose: what counts is whether reading back in mid-run
            // disturbs the drawing that follows.
            case 17: (void)readBack(o.targets[pick(kTargets)]); break;
            case 18: {
                LockedRect locked;
                // Left and top are 0 or 1, right and bottom 2 to 4, so the rectangle is never
                // empty and fits the 4 x 4 texture. Only its first texel is changed: a rectangle
                // from (1, 0) rewrites texel 1 of row 0.
                const Rect r = {int32_t(pick(2)), int32_t(pick(2)), 2 + int32_t(pick(3)), 2 + int32_t(pick(3))};
                const Result locking = o.written->lockRect(0, locked, &r, 0);
                EXPECT_EQ(locking, Result::Ok);
                if (locking != Result::Ok) break;
                *static_cast<uint32_t*>(locked.bits) = rng();
                o.written->unlockRect(0);
                break;
            }
            case 19: {
                useProgram(pick(2));
                ScreenVertex v[4];
                square(v, 12, 0.4f);
                device_->drawIndexedPrimitiveUP(PrimitiveType::TriangleList, 0, 4, 2, quadIndices, Format::Index16, v,
                                                sizeof(ScreenVertex));
                break;
            }
            case 20: {
                ScreenVertex v[4];
                square(v, 10, 0.6f);
                void* bits = o.quad->lock(0, 0, 0);
                EXPECT_NE(bits, nullptr);
                if (!bits) break;
                // Four vertices of 24 bytes fill the whole 96-byte buffer.
                std::memcpy(bits, v, sizeof v);
                o.quad->unlock();
                bits = o.indices->lock(0, sizeof quadIndices, Lock::Discard);
                EXPECT_NE(bits, nullptr);
                if (!bits) break;
                std::memcpy(bits, quadIndices, sizeof quadIndices);
                o.indices->unlock();
                useProgram(false);
                device_->setStreamSource(0, o.quad, 0, sizeof(ScreenVertex));
                device_->setIndices(o.indices);
                device_->drawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 4, 0, 2);
                break;
            }
            case 21: {
                const float rgba[4] = {float(pick(3)) / 2, float(pick(3)) / 2, float(pick(3)) / 2, 1.0f};
                device_->clearTargets(rgba);
                break;
            }
            case 22: {
                // A texture made and bound now, then let go of: its name may come back later.
                Texture* t = device_->createTexture(2, 2, 1, 0, pick(2) ? Format::A8R8G8B8 : Format::R5G6B5, Pool::Managed);
                LockedRect locked;
                if (t->lockRect(0, locked, nullptr, 0) == Result::Ok) {
                    // The size is two rows by the pitch the lock returned, which holds for both
                    // the 4-byte and the 2-byte format.
                    std::memset(locked.bits, int(pick(256)), size_t(locked.pitch) * 2);
                    t->unlockRect(0);
                }
                // The new texture is no target, so clearing this lets useProgram(true) keep a
                // textured shader. Left at its old value, it could still name a current target and
                // force the untextured one.
                sampled = -1;
                device_->setTexture(0, t);
                useProgram(true);
                drawRect(float(pick(48)), float(pick(48)), 60, 60, 0.2f, 0xFFFFFFFFu);
                // The texture is still bound to unit 0 here and stays so after the step, so the
                // device's own hold on it lasts until a later step or drop binds something else.
                t->release();
                break;
            }
            case 23: {
                const uint32_t unit = pick(4);
                // The kind is chosen without regard to the unit, so a cube may land on a unit
                // where the shader reads a volume, and the other way round.
                device_->setTexture(1 + unit, pick(2) ? static_cast<BaseTexture*>(o.cube) : static_cast<BaseTexture*>(o.volume));
                break;
            }
            case 24:
                device_->setSamplerState(0, SamplerState::MagFilter, pick(2) ? Filter::Linear : Filter::Point);
                device_->setSamplerState(0, SamplerState::AddressU, 1 + pick(4));
                device_->setSamplerState(0, SamplerState::AddressV, 1 + pick(4));
                break;
            case 25: {
                const float bias = pick(2) ? -0.001f : 0.0f;
                uint32_t bits;
                // The state takes a 32-bit word, so the float is handed over as its bit pattern
                // rather than converted to an integer.
                std::memcpy(&bits, &bias, 4);
                device_->setRenderState(RenderState::DepthBias, bits);
                device_->setRenderState(RenderState::TwoSidedStencilMode, pick(2));
                device_->setRenderState(RenderState::CcwStencilPass, 1 + pick(8));
                device_->setRenderState(RenderState::FillMode, pick(5) == 0 ? FillMode::Wireframe : FillMode::Solid);
                break;
            }
            case 26:
                device_->setRenderState(RenderState::AlphaTestEnable, pick(2));
                device_->setRenderState(RenderState::AlphaRef, pick(256));
                device_->setRenderState(RenderState::AlphaFunc, 1 + pick(8));
                break;
            case 27: {
                // NoOverwrite appends that run past the ring's end move it along with what it holds.
                const uint32_t at = pick(10) * 6;
                ScreenVertex v[4];
                square(v, 8, 0.35f);
                const ScreenVertex triangles[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
                // The start is a multiple of 6 from 0 to 54. For 54 the lock covers bytes 1296 to
                // 1440 of 1536, and the draw below starts at the same vertex.
                void* bits = o.ring->lock(at * sizeof(ScreenVertex), sizeof triangles, Lock::NoOverwrite);
                EXPECT_NE(bits, nullptr);
                if (!bits) break;
                std::memcpy(bits, triangles, sizeof triangles);
                o.ring->unlock();
                useProgram(pick(2));
                device_->setStreamSource(0, o.ring, 0, sizeof(ScreenVertex));
                device_->drawPrimitive(PrimitiveType::TriangleList, at, 2);
                break;
            }
            case 28: {
                Surface* face = o.cube->cubeMapSurface(CubeFace(pick(6)), 0);
                // With slot 1 empty the face is the only colour target, so the clear can reach
                // nothing else. The back buffer returns to slot 0 before the step ends, so the
                // cube is never a target while a later draw samples it.
                device_->setRenderTarget(1, nullptr);
                slot1 = -1;
                slot0 = -1;
                device_->setRenderTarget(0, face);
                device_->clear(ClearFlags::Target, rng(), 1.0f, 0);
                face->release();
                device_->setRenderTarget(0, o.back);
                break;
            }
            case 29: {
                // A user-memory draw larger than its ring grows it: one triangle, then ones of no area.
                useProgram(false);
                // 48000 or 96000 vertices, which is 1152000 or 2304000 bytes in a single draw.
                std::vector<ScreenVertex> many(size_t(3) * 16000 * (1 + pick(2)));
                ScreenVertex v[4];
                square(v, 6, 0.5f);
                std::fill(many.begin(), many.end(), v[0]);
                many[1] = v[1];
                many[2] = v[2];
                device_->drawPrimitiveUP(PrimitiveType::TriangleList, uint32_t(many.size() / 3), many.data(), sizeof(ScreenVertex));
                break;
            }
            }
        }
        // Case 15 may have left this on; the final pictures are read with it off in both runs.
        device_->setRenderState(RenderState::SrgbWriteEnable, 0);
        std::vector<Picture> pictures;
        for (Surface* s : o.targets) pictures.push_back(readBack(s));
        pictures.push_back(readBack(o.back));
        drop(o);
        return pictures;
    }

    // Back to the states and bindings of a new device.
    void restart() {
        PresentParameters params;
        params.window = window_;
        params.backBufferWidth = kSize;
        params.backBufferHeight = kSize;
        // Puts states back to their defaults, so that the second run of a seed does not start from
        // what the first one left behind. The size is the fixture's kSize again, which the
        // coordinates in run count on.
        ASSERT_EQ(device_->reset(params), Result::Ok);
    }
};

// Forcing is switched on only after the restart, so it also covers the setup in make, and off
// again before the next seed's lazy run. Pictures 0 to 2 are the targets and 3 is the back buffer,
// so seed3_3_lazy is the back buffer of seed 3. Once one comparison fails the test counts as
// failed, so the pictures of later seeds are written out as well, even where they match.
TEST_F(MixedCallsTest, SeededRunsDrawTheSameLazilyAndWithEveryStateForced) {
    for (uint32_t seed = 1; seed <= 16; ++seed) {
        restart();
        const std::vector<Picture> lazy = run(seed, 300);
        restart();
        device_->setForceAllStates(true);
        const std::vector<Picture> forced = run(seed, 300);
        device_->setForceAllStates(false);
        for (size_t i = 0; i < lazy.size(); ++i) {
            EXPECT_EQ(lazy[i].pixels, forced[i].pixels) << "seed " << seed << ", picture " << i;
            const std::string label = "seed" + std::to_string(seed) + "_" + std::to_string(i);
            keepIfFailed(lazy[i], (label + "_lazy").c_str());
            keepIfFailed(forced[i], (label + "_forced").c_str());
        }
    }
}

}  // namespace Tolm::Gpu::Test
