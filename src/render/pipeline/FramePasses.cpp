// The frame pipeline's passes that draw no scene geometry of their own (the 2D overlay, debug
// lines, ribbons and target view), the single-pass path and the glow effect's object passes.
#include <algorithm>
#include <cstdio>

#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/materials/Material.h"
#include "render/materials/MaterialPrograms.h"
#include "render/materials/MaterialVariants.h"
#include "render/pipeline/DrawHelpers.h"
#include "render/pipeline/FramePipeline.h"
#include "render/programs/BlendTable.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// The limit is checked after a quad has been added. A batch grows 4, 10, 16 and so on; at 88
// vertices it may still take one more quad, which makes 94, the limit plus 4 that draw2D reserves.
constexpr size_t kBatchVertexLimit = 90;

const VertexDeclEntry* declarationOf(const VertexElement* elements) {
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    return dx9Context->getVertexDeclaration(lists);
}

// Has to match the memory layout of LineVertex, whose size is the stride of the line draw.
const VertexElement kLineElements[] = {{kUsagePosition, kDeclFloat3}, {kUsageColor, kDeclUByte4N}, {kUsageEnd, 0}};

// Leaves blending, targets and viewport alone. Culling is off, so a quad shows whichever way its
// corners wind.
void stateForOverlay() {
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setDepthWrite(false);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setColorWriteMask(15);
}

}  // namespace

// Draws the 2D quads in queue order, since later ones cover earlier ones. Neighbours with the same
// two pointers and flags are joined into one triangle strip, so a change of any of the three costs
// a draw call. It needs frame_ filled in by updateFrameValues beforehand.
void FramePipeline::draw2D() {
    const auto& quads = queue_->quads2D();
    if (quads.empty()) return;
    passId_ = kPass2D;
    // Works on a copy, so that switching off ambient and fog for the overlay does not reach the
    // passes that read frame_.
    MaterialFrame frame = frame_;
    frame.passId = kPass2D;
    frame.ambient = frame.fogMap = frame.distanceFog = false;
    stateForOverlay();
    // Half a pixel where the target is 1 wide: 0.000390625 at a width of 1280. Direct3D 9 puts
    // pixel centres on whole coordinates, so without the shift texels would fall between pixels.
    const float o = 0.5f / static_cast<float>(width_), t = 0.5f / static_cast<float>(height_);
    // Scenes do not nest, so one is opened here only when none is open, and only that one is
    // closed again at the end.
    const bool ownScene = !dx9Context->sceneOpen();
    if (ownScene) {
        (void)dx9Context->device()->beginScene();
        dx9Context->setSceneOpen(true);
    }
    bool screenCopied = false;
    std::vector<Quad2DVertex> batch;
    batch.reserve(kBatchVertexLimit + 4);
    for (size_t i = 0; i < quads.size(); ++i) {
        const Quad2D& quad = quads[i];
        auto corner = [&](int index) {
            Quad2DVertex v = quad.vertices[index];
            v.x -= o;
            v.y -= t;
            return v;
        };
        // Repeating the last vertex and the next quad's first one joins two quads by triangles
        // without area. Two extra vertices also keep the count even, so the next quad winds the
        // same way.
        if (!batch.empty()) {
            batch.push_back(batch.back());
            batch.push_back(corner(0));
        }
        // Corners are stored around the quad, while a strip needs them in zigzag: 0, 1, 3, 2 gives
        // the triangles 0-1-3 and 1-3-2.
        for (int index : {0, 1, 3, 2}) batch.push_back(corner(index));
        const bool last = i + 1 == quads.size();
        // The test for the last quad comes first because the others read quads[i + 1].
        if (!last && batch.size() <= kBatchVertexLimit && quads[i + 1].first == quad.first &&
            quads[i + 1].second == quad.second && quads[i + 1].flags == quad.flags)
            continue;

        bool ready = false;
        // The flag decides what the two untyped pointers are: a material and its parameter list,
        // or two textures. A null or invalid material is replaced by the error material; if that
        // has no programs either, the batch is dropped.
        if ((quad.flags & kQuad2DMaterial) != 0) {
            auto* material = const_cast<Material*>(static_cast<const Material*>(quad.first));
            if (material == nullptr || !material->isValid())
                material = dynamic_cast<Material*>(dx9Context->errorMaterial());
            if (material != nullptr && material->programs() != nullptr) {
                // Copies the picture so far for materials of this class. One copy serves the whole
                // call, so later batches of the class do not see quads drawn after it.
                if (material->drawClass() == kClassDuDv && !screenCopied && targets_->screenCopy != nullptr) {
                    screenCopied = true;
                    (void)dx9Context->device()->stretchRect(targets_->finalColor->surface(), nullptr,
                                                            targets_->screenCopy->surface(), nullptr,
                                                            Gpu::Filter::Point);
                }
                MaterialDraw draw;
                draw.overrides = static_cast<const MaterialParamList*>(quad.second);
                draw.streamBits = 2;
                material->programs()->apply(frame, draw);
                ready = true;
            }
        } else {
            ready = quad2D_.apply(static_cast<IRenderTexture*>(const_cast<void*>(quad.first)),
                                  static_cast<IRenderTexture*>(const_cast<void*>(quad.second)), quad.flags);
        }
        if (ready) {
            // A strip of n vertices has n - 2 triangles: two joined quads make 10 vertices and 8
            // triangles, 4 of them without area.
            dx9Context->setVertexDeclaration(declarationOf(quadVertexElements()));
            dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleStrip, static_cast<uint32_t>(batch.size() - 2),
                                        batch.data(), sizeof(Quad2DVertex));
        }
        batch.clear();
    }
    if (ownScene) {
        (void)dx9Context->device()->endScene();
        dx9Context->setSceneOpen(false);
    }
    dx9Context->setBlend(BlendState{});
}

// Takes the lines whose flags, cut down to the mask, equal value. The depth test is chosen from
// value and not line by line, so the mask should contain kLineNoDepthTest whenever lines with and
// without it are queued.
void FramePipeline::drawDebugLines(int32_t mask, int32_t value, const RenderCamera& camera) {
    std::vector<LineVertex> vertices;
    for (const LineRecord& line : queue_->lines()) {
        if ((line.flags & mask) != value) continue;
        vertices.push_back(line.a);
        vertices.push_back(line.b);
    }
    if (vertices.empty() || !dx9Context->programs().line) return;
    ShaderProgram* program = dx9Context->programs().line->get();
    if (program == nullptr || !program->isReady()) return;
    program->apply();
    program->setConstants(0, camera.depthViewProjection.data(), 4);
    dx9Context->setDepthTest((value & kLineNoDepthTest) == 0, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(false);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setColorWriteMask(15);
    dx9Context->setVertexDeclaration(declarationOf(kLineElements));
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::LineList, static_cast<uint32_t>(vertices.size() / 2),
                                vertices.data(), sizeof(LineVertex));
}

// Selects lines as drawDebugLines does, but makes two triangles of each.
void FramePipeline::drawDebugRibbons(int32_t mask, int32_t value) {
    std::vector<QuadVertex> vertices;
    for (const LineRecord& line : queue_->lines()) {
        if ((line.flags & mask) != value) continue;
        const float along[3] = {line.b.position[0] - line.a.position[0], line.b.position[1] - line.a.position[1],
                                line.b.position[2] - line.a.position[2]};
        // Both sides of an end share one position, so the ribbon has no width until the vertex
        // program moves them apart. It gets the side (-1 or 1) and the line's direction, not
        // normalised, through the two texture coordinates: a line along x of length 2 gives {-1,
        // 2}, {0, 0} on one side.
        auto vertex = [&](const LineVertex& p, float side) {
            return QuadVertex{{p.position[0], p.position[1], p.position[2]}, p.color, {side, along[0]},
                              {along[1], along[2]}};
        };
        vertices.insert(vertices.end(), {vertex(line.a, -1), vertex(line.a, 1), vertex(line.b, -1), vertex(line.b, 1),
                                         vertex(line.b, -1), vertex(line.a, 1)});
    }
    if (vertices.empty() || !applyFatLineProgram(frame_)) return;
    // Ribbons that are depth tested also write depth, unlike the thin lines; writing is switched
    // off again after the draw for the overlay.
    const bool depth = (value & kLineNoDepthTest) == 0;
    dx9Context->setDepthTest(depth, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(depth);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setVertexDeclaration(declarationOf(quadVertexElements()));
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, static_cast<uint32_t>(vertices.size() / 3),
                                vertices.data(), sizeof(QuadVertex));
    dx9Context->setDepthWrite(false);
}

// Draws the meshes once, straight into the final colour target, with no depth pass, lights or
// effect hooks. A target must have been set and sortQueue called before, as the buckets are read
// as they stand. Quads, lines and the 2D overlay are not drawn here.
void FramePipeline::renderSimple() {
    if (queue_ == nullptr || targets_ == nullptr) return;
    FrameTargets& t = *targets_;
    dx9Context->setRenderTargets(t.depth->surface(), t.finalColor->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(true);
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setColorWriteMask(15);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setBlend(BlendState{});
    dx9Context->clear(true, true, true, 0, 1.0f, 0);
    // Comes before updateFrameValues, which copies the pass id into frame_.
    passId_ = kPassColor;
    updateFrameValues();
    (void)dx9Context->device()->beginScene();
    dx9Context->setSceneOpen(true);
    auto drawBucket = [&](int b) {
        for (const BucketEntry& e : buckets_[b]) {
            const DrawItem& item = *e.item;
            setItemCull(item);
            const int streamBits = item.mesh != nullptr ? item.mesh->streamFlags[0] : 0;
            if (objectId_.apply(frame_, streamBits, item.color, item.material, item.world.data(), item.bones))
                drawMesh(item);
        }
    };
    drawBucket(kBucketSolid);
    // Both alpha-tested buckets share the 0.5 threshold; the test goes back to its default before
    // the decals.
    dx9Context->setAlphaTest({true, 0.5f});
    drawBucket(kBucketAlphaTest);
    drawBucket(kBucketDeferredAlphaTest);
    dx9Context->setAlphaTest(AlphaTestState{});
    drawBucket(kBucketDecal);
    // Blended meshes are tested against depth but do not write it, so that they do not cut holes
    // into each other.
    dx9Context->setDepthWrite(false);
    drawBucket(kBucketBlended);
    drawBucket(kBucketAlphaDepthWrite);
    (void)dx9Context->device()->endScene();
    dx9Context->setSceneOpen(false);
}

// Draws into whatever targets and states the caller has bound. Afterwards only passId_ is back at
// kPassColor; frame_ follows with the next updateFrameValues.
void FramePipeline::drawLightShaftObjects() {
    passId_ = kPassLightShafts;
    updateFrameValues();
    for (int b : {kBucketSolid, kBucketAlphaTest}) {
        for (const BucketEntry& e : buckets_[b]) {
            if (e.item->material != nullptr && (e.item->material->flags() & kMaterialLightShafts) != 0)
                applyAndDraw(*e.item);
        }
    }
    passId_ = kPassColor;
}

// Redraws the glowing meshes with their object colour multiplied by the given one, then the quads
// whose flags contain 4, which are not tinted. Targets are the caller's.
void FramePipeline::drawGlowObjects(float r, float g, float b, float a) {
    passId_ = kPassGlow;
    updateFrameValues();
    for (int bucket : {kBucketSolid, kBucketAlphaTest, kBucketDecal, kBucketBlended}) {
        for (const BucketEntry& e : buckets_[bucket]) {
            const Material* material = e.item->material;
            if (material == nullptr || (material->flags() & kMaterialGlowPass) == 0) continue;
            const int drawClass = material->drawClass();
            if (drawClass != kClassSolid && drawClass != kClassAdditive && drawClass != kClassAlphaTest) continue;
            // The tint goes into a copy because the item belongs to the queue and other passes
            // draw it with its own colour.
            DrawItem tinted = *e.item;
            tinted.color[0] *= r;
            tinted.color[1] *= g;
            tinted.color[2] *= b;
            tinted.color[3] *= a;
            applyAndDraw(tinted);
        }
    }
    dx9Context->setCullMode(kCullNone);
    for (int bucket : {kQuadBucketOpaque, kQuadBucketAlphaTest, kQuadBucketBlended}) drawQuads(bucket, 4, false);
    passId_ = kPassColor;
}

// Can be called for several targets with different numbers: only the one equal to debugTargetIndex
// is shown, and 0 shows none. The label comes back on every path. Afterwards the depth and final
// colour targets are bound, whatever was bound before.
const char* FramePipeline::debugShowTarget(int32_t index, RenderTarget* target, float scale, const char* label) {
    if (index == 0 || index != debugTargetIndex || target == nullptr || dx9Context->programs().copy == nullptr)
        return label;
    ShaderProgram* program = dx9Context->programs().copy->get();
    if (program == nullptr || !program->isReady()) return label;
    dx9Context->setRenderTargets(nullptr, targets_->finalColor->surface(), nullptr, nullptr, nullptr, false);
    stateForOverlay();
    dx9Context->setBlend(BlendState{});
    program->apply();
    program->setTexture(0, target->texture(), false, kFilterPoint, kAddressClamp);
    const float color[4] = {scale, scale, scale, scale};
    program->setConstants(1, color, 1);
    const float whole[4] = {0, 0, 1, 1}, wholeUv[4] = {0, 0, 1, 1};
    drawScreenRect(whole, wholeUv);
    // Enlarges the middle of the target: 0.025 of the texture is spread over 0.2 of the screen, 8
    // times, with point filtering so that single texels can be told apart.
    const float centre[4] = {0.4f, 0.4f, 0.6f, 0.6f}, centreUv[4] = {0.4875f, 0.4875f, 0.5125f, 0.5125f};
    drawScreenRect(centre, centreUv);
    // snprintf cuts a long label so that text and terminator fit into the 256 bytes.
    char text[256];
    std::snprintf(text, sizeof(text), "RT %d (%dx%d): %s", index, target->width(), target->height(),
                  label != nullptr ? label : "");
    drawDebugText(text);
    dx9Context->setRenderTargets(targets_->depth->surface(), targets_->finalColor->surface(), nullptr, nullptr, nullptr,
                                 false);
    return label;
}

}  // namespace Tolm_render
