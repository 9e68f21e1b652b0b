/*
 * Turns queued quads, debug text and stereo settings into draw calls or matrices. The quad path
 * fills the shared index buffer with indices into the queue's vertex buffer, then issues one
 * indexed draw per run of quads with equal state. The text path builds its screen triangles first
 * and then sends them through the copy program, so the layout can be had without drawing. The
 * stereo path is matrix arithmetic and touches no device state.
 */
#include "render/pipeline/DrawHelpers.h"

#include "render/DX9Context.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/QuadPrograms.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Compares the per-quad arguments of programs.apply, since a whole run is drawn with its first
// quad's values.
bool sameRun(const QuadSortRecord& a, const QuadSortRecord& b) {
    return a.texture == b.texture && a.texture2 == b.texture2 && a.blendMode == b.blendMode &&
           a.quadFlags == b.quadFlags;
}

const VertexDeclEntry* quadDeclaration() {
    const VertexElement* lists[4] = {quadVertexElements(), nullptr, nullptr, nullptr};
    return dx9Context->getVertexDeclaration(lists);
}

}  // namespace

// Bucket order is kept through batches and runs, so a bucket sorted far to near stays so. Its
// pointers must point into queue.quadRecords(), because a quad's vertices are found from its
// record's position in that array.
void drawQuadBucket(const std::vector<const QuadSortRecord*>& bucket, const RenderQueue& queue,
                    Quad3DProgramSet& programs, const MaterialFrame& frame, float width, float height,
                    int32_t flagMask, bool depthPass) {
    DynamicIndexBuffer* indices = RenderQueue::sharedIndexBuffer();
    const auto& records = queue.quadRecords();
    if (bucket.empty() || dx9Context == nullptr || indices == nullptr || records.empty()) return;
    const QuadSortRecord* first = records.data();
    // The indices may name any quad of the queue, so the draw declares every vertex written.
    const auto vertexCount = static_cast<uint32_t>(records.size() * 4);

    dx9Context->setVertexDeclaration(quadDeclaration());
    dx9Context->setCullMode(kCullNone);
    dx9Context->setAlphaTest(AlphaTestState{});
    dx9Context->setStreamSource(0, queue.vertexBuffer().buffer(), 0,
                                static_cast<uint32_t>(queue.vertexBuffer().stride()));

    std::vector<const QuadSortRecord*> batch;
    std::size_t next = 0;
    while (next < bucket.size()) {
        batch.clear();
        auto* out = static_cast<uint32_t*>(indices->lock(Gpu::Lock::Discard));
        if (out == nullptr) return;
        int32_t written = 0;
        for (; next < bucket.size() && written + 6 <= RenderQueue::kSharedIndexCount; ++next) {
            const QuadSortRecord* record = bucket[next];
            // Mask 4 takes flags 5 (5 & 4 is 4) and passes over flags 1; mask 0 takes every
            // record.
            if ((record->quadFlags & flagMask) != flagMask) continue;
            // Each record owns four vertices: the one at position 3 has base 12 and gets the
            // indices 12, 13, 14, 12, 14, 15.
            const auto base = static_cast<uint32_t>((record - first) * 4);
            const uint32_t six[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            std::copy(six, six + 6, out + written);
            written += 6;
            batch.push_back(record);
        }
        indices->unlockWritten(static_cast<uint32_t>(written) * 4u);
        dx9Context->setIndices(indices->buffer());

        // Places in the batch map straight to indices: a run over places 2 to 4 starts at index 12
        // and has 6 triangles.
        std::size_t runStart = 0;
        while (runStart < batch.size()) {
            std::size_t runEnd = runStart + 1;
            while (runEnd < batch.size() && sameRun(*batch[runStart], *batch[runEnd])) ++runEnd;
            const QuadSortRecord& r = *batch[runStart];
            if (programs.apply(frame, r.texture, r.texture2, width, height, r.blendMode, r.quadFlags, depthPass)) {
                dx9Context->setStreamSource(0, queue.vertexBuffer().buffer(), 0,
                                            static_cast<uint32_t>(queue.vertexBuffer().stride()));
                dx9Context->setVertexDeclaration(quadDeclaration());
                dx9Context->drawIndexedPrimitive(Gpu::PrimitiveType::TriangleList, vertexCount,
                                                 static_cast<uint32_t>(runStart * 6),
                                                 static_cast<uint32_t>((runEnd - runStart) * 2));
            }
            runStart = runEnd;
        }
    }
    dx9Context->setBlend(BlendState{});
    dx9Context->setCullMode(kCullClockwise);
}

void stereoCameras(const Tolm::Matrix44& projection, const Tolm::Matrix34& view, float convergence, float separation,
                   Tolm::Matrix44& projection1, Tolm::Matrix34& view1, Tolm::Matrix44& projection2,
                   Tolm::Matrix34& view2) {
    // Eye 1 gets clip x = p00 * (x + d) - separation * w, and this d cancels the shift where w
    // equals the convergence. With separation 0.1, convergence 5 and p00 2, d is 0.25, and 2 *
    // 0.25 - 0.1 * 5 is 0. Points at that depth coincide in both eyes.
    const float d = convergence * separation / projection.m[0][0];
    auto shift = [](float s) {
        Tolm::Matrix44 m;
        m.m[0][3] = s;
        return m;
    };
    auto move = [](float x) {
        Tolm::Matrix34 m;
        m.m[0][3] = x;
        return m;
    };
    projection1 = shift(-separation) * projection;
    view1 = move(d) * view;
    projection2 = shift(separation) * projection;
    view2 = move(-d) * view;
}

// Appends to out without clearing it; null text adds nothing. Quads are 0.018 wide but advance by
// 0.0135, so neighbours overlap.
void buildDebugText(const char* text, std::vector<ScreenVertex>& out) {
    float x = 0.0f;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c, x += 0.0135f) {
        const auto code = static_cast<unsigned char>(*c);
        // The atlas holds 96 glyphs from 32 on.
        if (code < 32 || code > 127) continue;
        const int cell = code - 32;
        // 'A' is code 65, cell 33: column 1 and row 4 of the 8 by 12 grid, so u0 is 0.125 and v0
        // about 0.333.
        const float u0 = static_cast<float>(cell % 8) * 0.125f, v0 = static_cast<float>(cell / 8) / 12.0f;
        const float rect[4] = {x, 0.0f, x + 0.018f, 0.025f};
        const float a[2] = {u0, v0}, b[2] = {u0 + 0.125f, v0 + 1.0f / 12.0f};
        buildScreenQuad(out, rect, 0.5f, a, b);
    }
}

// Depth, cull and viewport states are the caller's; only the blend state is set here and put back
// to its default.
void drawDebugText(const char* text) {
    if (dx9Context == nullptr || !dx9Context->programs().copy) return;
    std::vector<ScreenVertex> vertices;
    buildDebugText(text, vertices);
    if (vertices.empty()) return;
    ShaderProgram* program = dx9Context->programs().copy->get();
    if (program == nullptr || !program->isReady()) return;
    program->apply();
    program->setTexture(0, dx9Context->defaultTextures().debugFont, false, kFilterLinear, kAddressClamp);
    const float white[4] = {1, 1, 1, 1};
    program->setConstants(1, white, 1);
    dx9Context->setBlend({true, 0, 4, 5, 4, 5});
    drawScreenTriangles(vertices);
    dx9Context->setBlend(BlendState{});
}

}  // namespace Tolm_render
