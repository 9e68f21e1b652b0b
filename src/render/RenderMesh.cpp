/*
 * Converts a loaded mesh's arrays into interleaved vertex streams and one joined index buffer,
 * then serves read-back and drawing from them. build checks the counts and indices before it makes
 * a buffer, lays out the streams from the arrays that are present, fills them element by element,
 * and then fills the indices and fetches the declaration. The readers and drawPart rely on the
 * part list, stream elements and index size that build left behind, so it has to run first.
 * Reading locks the device buffers, since no copy of the source arrays is kept.
 */
#include "render/RenderMesh.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/core/Log.h"
#include "render/DX9Context.h"
#include "render/DrawStats.h"
#include "render/image/HalfFloat.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

// Returns false without storing anything while there is no device, so a later call can still get
// the real answer. The value -1 means not asked yet; threads that find it together may each ask
// and store.
bool meshSupportsFloat16x2() {
    // Asked once a device exists; a build without a device makes no buffers anyway and must
    // not fix the answer for the rest of the run.
    static std::atomic<int> answer{-1};
    int known = answer.load(std::memory_order_acquire);
    if (known < 0) {
        if (!dx9Context || !dx9Context->device()) return false;
        known = dx9Context->supportsDeclType(kDeclFloat16x2) ? 1 : 0;
        answer.store(known, std::memory_order_release);
    }
    return known == 1;
}

namespace {

// The source array of each usage code; null when the mesh lacks it.
const void* sourceOf(const Loader::MeshData& data, int32_t usage) {
    switch (usage) {
        case kUsagePosition: return data.positions;
        case kUsageBlendWeights: return data.boneWeights;
        case kUsageNormal: return data.normals;
        case kUsageColor: return data.colors;
        case kUsageTangent: return data.tangents;
        case kUsageBlendIndices: return data.boneIndices;
        case kUsageTexCoord0:
        case kUsageTexCoord1:
        case kUsageTexCoord2:
        // The subtraction relies on the texture coordinate usages having consecutive values,
        // giving uv array 0 to 3.
        case kUsageTexCoord3: return data.uv[usage - kUsageTexCoord0];
        default: return nullptr;
    }
}

// Four bone values of a vertex. Sources hold bonesPerVertex values per vertex; missing ones
// read 0, so a mesh with fewer than four bones per vertex is not read past its end.
void boneValues(const float* source, int32_t bonesPerVertex, int32_t vertex, float out[4]) {
    // A count of zero or less is read as four values per vertex. With two bones per vertex, vertex
    // 3 takes source[6] and source[7] and then two zeros.
    const int32_t stride = bonesPerVertex > 0 ? bonesPerVertex : 4;
    for (int i = 0; i < 4; ++i)
        out[i] = i < stride ? source[static_cast<size_t>(vertex) * static_cast<size_t>(stride) + static_cast<size_t>(i)] : 0.0f;
}

// Writes one element for all vertices, stepping by the stream's stride so the other elements
// between are left alone. With stride 24 and offset 12, vertex 2 is written at byte 60. The source
// must not be null, which is why build offers the layout only usages that have an array.
void convertElement(const Loader::MeshData& data, const StreamElement& element, uint8_t* base, int32_t stride) {
    const void* source = sourceOf(data, element.usage);
    for (int32_t v = 0; v < data.vertexCount; ++v) {
        uint8_t* out = base + static_cast<size_t>(v) * static_cast<size_t>(stride) + static_cast<size_t>(element.offset);
        switch (element.usage) {
            case kUsagePosition:
            case kUsageNormal:
            case kUsageTangent:
                std::memcpy(out, static_cast<const Tolm::Vec3*>(source) + v, 12);
                break;
            case kUsageColor:
                // The colour is copied as a packed 32-bit value, with no change of channel order.
                std::memcpy(out, static_cast<const uint32_t*>(source) + v, 4);
                break;
            case kUsageBlendWeights: {
                float weights[4];
                boneValues(static_cast<const float*>(source), data.bonesPerVertex, v, weights);
                packBlendWeights(weights, out);
                break;
            }
            case kUsageBlendIndices: {
                float indices[4];
                boneValues(static_cast<const float*>(source), data.bonesPerVertex, v, indices);
                packBlendIndices(indices, out);
                break;
            }
            default: {  // texture coordinates
                const auto* uv = static_cast<const Tolm::Vec2*>(source) + v;
                const float pair[2] = {uv->x, uv->y};
                // The element type picked by the layout decides the size written: two half floats
                // take 4 bytes, two floats take 8. Writing the wrong one would run into the next
                // element or leave a gap.
                if (element.type == kDeclFloat16x2) {
                    uint16_t halves[2];
                    floatToHalfArray(halves, pair, 2);
                    std::memcpy(out, halves, 4);
                } else {
                    std::memcpy(out, pair, 8);
                }
                break;
            }
        }
    }
}

// The variant bits a stream's elements add to the mesh's three flag words.
void addStreamFlags(int32_t flags[3], const std::vector<StreamElement>& elements) {
    // The bit positions differ between the words: the second has no tangent bit, so colour and
    // bones sit one place lower there. Colour plus blend indices gives 6, 3, 6, while a tangent
    // alone gives 1, 0, 1. Blend weights add nothing; the indices stand for skinning.
    for (const StreamElement& element : elements) {
        if (element.usage == kUsageTangent) {
            flags[0] |= 1;
            flags[2] |= 1;
        } else if (element.usage == kUsageColor) {
            flags[0] |= 2;
            flags[1] |= 1;
            flags[2] |= 2;
        } else if (element.usage == kUsageBlendIndices) {
            flags[0] |= 4;
            flags[1] |= 2;
            flags[2] |= 4;
        }
    }
}

}  // namespace

RenderMesh::~RenderMesh() = default;

bool RenderMesh::build(const Loader::MeshData& data) {
    static std::atomic<uint64_t> lastSerial{0};
    // Adding 1 keeps 0 for a mesh that was not built. The number is taken before the checks, so a
    // failed build uses one up too. Relaxed order is enough because only uniqueness matters.
    contentSerial_ = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    // Zero vertices or zero parts are accepted; a null part array is accepted only with zero
    // parts.
    if (data.vertexCount < 0 || data.partCount < 0 || (data.partCount > 0 && !data.parts)) {
        Tolm::logError(Tolm::engineLog, "RenderMesh: invalid mesh data (%d vertices, %d parts)\n", data.vertexCount,
                       data.partCount);
        return false;
    }
    // An index past the vertices would make every draw of the part read outside the buffer.
    for (int32_t p = 0; p < data.partCount; ++p) {
        const Loader::MeshPart& part = data.parts[p];
        if (part.count > 0 && !part.indices) {
            Tolm::logError(Tolm::engineLog, "RenderMesh: part %d has no indices\n", p);
            return false;
        }
        for (int32_t i = 0; i < part.count; ++i) {
            // With 100 vertices, 0 to 99 pass. Ruling out negative values here lets fillIndices
            // cast to unsigned types without a check of its own.
            if (part.indices[i] < 0 || part.indices[i] >= data.vertexCount) {
                Tolm::logError(Tolm::engineLog, "RenderMesh: part %d index %d is %d, outside the %d vertices\n", p, i,
                               part.indices[i], data.vertexCount);
                return false;
            }
        }
    }
    // One bit per usage whose array exists. This mask and the half-float answer are all the layout
    // is given.
    uint32_t present = 0;
    for (int32_t usage = 0; usage < kUsageCount; ++usage)
        if (sourceOf(data, usage)) present |= 1u << usage;
    const MeshStreamLayout layout = layoutMeshStreams(present, meshSupportsFloat16x2());

    // A stream that fails does not end the build: the remaining streams, the indices and the
    // declaration are still attempted, and the failure shows in the result.
    bool ok = true;
    // A mesh without vertices gets no streams, which makes drawPart return early and getInfo
    // report zero vertices.
    streamCount_ = data.vertexCount > 0 ? layout.streamCount : 0;
    // streams_ has room for three buffers, so the layout must not return more; the fourth entry
    // then stays null.
    const VertexElement* lists[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int32_t s = 0; s < streamCount_; ++s) {
        std::vector<VertexElement> list;
        for (const StreamElement& element : layout.streams[s]) list.push_back({element.usage, element.type});
        // The list is passed as a bare pointer with no length, so this entry has to mark its end.
        list.push_back({kUsageEnd, 0});
        if (!streams_[s].create(list.data(), data.vertexCount, false)) {
            Tolm::logError(Tolm::engineLog, "RenderMesh: vertex buffer of %d x %d bytes not created\n", data.vertexCount,
                           elementListStride(list.data()));
            ok = false;
        } else if (!fillStream(streams_[s], data)) {
            Tolm::logError(Tolm::engineLog, "RenderMesh: vertex buffer could not be locked\n");
            ok = false;
        }
        addStreamFlags(streamFlags, layout.streams[s]);
        lists[s] = streams_[s].elementList();
    }
    if (!fillIndices(data)) ok = false;
    // Done after the loop because the declaration is looked up from the element lists of all
    // streams together. Without a context it stays null.
    if (streamCount_ > 0 && dx9Context) declaration_ = dx9Context->getVertexDeclaration(lists);
    return ok;
}

// Walks the elements the buffer itself reports, since those carry the byte offsets that
// convertElement needs. The buffer is unlocked once every element is written.
bool RenderMesh::fillStream(VertexBuffer& stream, const Loader::MeshData& data) {
    auto* base = static_cast<uint8_t*>(stream.lock(0));
    if (!base) return false;
    for (const StreamElement& element : stream.elements()) convertElement(data, element, base, stream.stride());
    stream.unlock();
    return true;
}

bool RenderMesh::fillIndices(const Loader::MeshData& data) {
    // Kept in 64 bits so that the sum of many 32-bit counts can be compared with the limit below
    // instead of wrapping.
    int64_t total = 0;
    parts_.clear();
    for (int32_t p = 0; p < data.partCount; ++p) {
        // A negative count becomes an empty part rather than being dropped, so part numbers still
        // match the source. Counts of 30 and 12 give first indices 0 and 30 and a total of 42.
        const int32_t count = std::max(0, data.parts[p].count);
        parts_.push_back({static_cast<int32_t>(total), count});
        total += count;
    }
    // No indices is a success: the parts are recorded and no index buffer is made.
    if (total == 0) return true;
    if (total > INT32_MAX) {
        Tolm::logError(Tolm::engineLog, "RenderMesh: too many indices (%lld)\n", static_cast<long long>(total));
        return false;
    }
    // The size follows from the vertex count, not the number of indices, and holds for every part
    // because they share one buffer.
    const int32_t indexSize = meshIndexSize(data.vertexCount);
    if (!indices_.create(static_cast<int32_t>(total), indexSize, false)) {
        Tolm::logError(Tolm::engineLog, "RenderMesh: index buffer of %lld indices not created\n", static_cast<long long>(total));
        return false;
    }
    void* locked = indices_.lock(0);
    if (!locked) {
        Tolm::logError(Tolm::engineLog, "RenderMesh: index buffer could not be locked\n");
        return false;
    }
    // Runs on across the parts without resetting, which puts each part exactly at the firstIndex
    // recorded above.
    size_t at = 0;
    for (int32_t p = 0; p < data.partCount; ++p) {
        const Loader::MeshPart& part = data.parts[p];
        for (int32_t i = 0; i < part.count; ++i, ++at) {
            if (indexSize == 4)
                static_cast<uint32_t*>(locked)[at] = static_cast<uint32_t>(part.indices[i]);
            else
                static_cast<uint16_t*>(locked)[at] = static_cast<uint16_t>(part.indices[i]);
        }
    }
    indices_.unlock();
    return true;
}

// Stream 0 can speak for the mesh because build gives every stream the same vertex count. The mask
// is rebuilt from the stored elements, using the same bit per usage as build.
void RenderMesh::getInfo(int32_t& vertexCount, int32_t& partCount, uint32_t& usageMask) const {
    vertexCount = streamCount_ > 0 ? streams_[0].vertexCount() : 0;
    partCount = static_cast<int32_t>(parts_.size());
    usageMask = 0;
    for (int32_t s = 0; s < streamCount_; ++s)
        for (const StreamElement& element : streams_[s].elements()) usageMask |= 1u << element.usage;
}

// Copies one element out of its interleaved stream into a tightly packed array, which needs room
// for the vertex count times the floats per vertex. The destination is left untouched when the
// usage is absent, its stored type is not one of those accepted below, or the lock fails. Blend
// values, half-float coordinates and coordinate sets after the first are among those not returned.
void RenderMesh::readStream(int32_t usage, float* destination) {
    for (int32_t s = 0; s < streamCount_; ++s) {
        VertexBuffer& stream = streams_[s];
        for (const StreamElement& element : stream.elements()) {
            if (element.usage != usage) continue;
            // A colour counts as one float only for its size: its four bytes are copied unchanged
            // and are not a numeric float.
            int32_t floats = 0;
            if ((usage == kUsagePosition || usage == kUsageNormal || usage == kUsageTangent) && element.type == kDeclFloat3)
                floats = 3;
            else if (usage == kUsageColor && element.type == kDeclUByte4N)
                floats = 1;
            else if (usage == kUsageTexCoord0 && element.type == kDeclFloat2)
                floats = 2;
            if (floats == 0) return;
            const auto* base = static_cast<const uint8_t*>(stream.lock(Gpu::Lock::ReadOnly));
            if (!base) return;
            for (int32_t v = 0; v < stream.vertexCount(); ++v)
                std::memcpy(destination + static_cast<size_t>(v) * floats,
                            base + static_cast<size_t>(v) * stream.stride() + element.offset, sizeof(float) * floats);
            stream.unlock();
            return;
        }
    }
}

// Gives null for a number out of range, which the callers turn into zero or no action. The pointer
// lasts only until the part list is rebuilt.
const RenderMesh::Part* RenderMesh::findPart(int32_t part) const {
    if (part < 0 || static_cast<size_t>(part) >= parts_.size()) return nullptr;
    return &parts_[static_cast<size_t>(part)];
}

// The division drops an incomplete triangle: 32 indices give 10.
int32_t RenderMesh::getPartTriangleCount(int32_t part) const {
    const Part* p = findPart(part);
    return p ? p->indexCount / 3 : 0;
}

// The destination needs one entry per index of the part. Values count from the mesh's first
// vertex, not the part's, and 16-bit ones are widened without sign, so 40000 stays 40000.
void RenderMesh::readIndices(int32_t part, int32_t* destination) {
    const Part* p = findPart(part);
    if (!p || p->indexCount == 0) return;
    const auto* base = static_cast<const uint8_t*>(indices_.lock(Gpu::Lock::ReadOnly));
    if (!base) return;
    for (int32_t i = 0; i < p->indexCount; ++i) {
        const size_t at = static_cast<size_t>(p->firstIndex + i);
        if (indices_.indexSize() == 4) {
            uint32_t index;
            std::memcpy(&index, base + at * 4, 4);
            destination[i] = static_cast<int32_t>(index);
        } else {
            uint16_t index;
            std::memcpy(&index, base + at * 2, 2);
            destination[i] = index;
        }
    }
    indices_.unlock();
}

// Keeps only the low 16 bits of each index. An index of 40000 arrives as -25536 and is recovered
// by a cast to uint16_t, but 70000 in a 32-bit buffer arrives as 4464.
void RenderMesh::readIndices16(int32_t part, int16_t* destination) {
    const Part* p = findPart(part);
    if (!p || p->indexCount == 0) return;
    const auto* base = static_cast<const uint8_t*>(indices_.lock(Gpu::Lock::ReadOnly));
    if (!base) return;
    for (int32_t i = 0; i < p->indexCount; ++i) {
        const size_t at = static_cast<size_t>(p->firstIndex + i);
        uint16_t index;
        // The low half of a little-endian 32-bit index is its first two bytes.
        std::memcpy(&index, base + at * static_cast<size_t>(indices_.indexSize()), 2);
        destination[i] = static_cast<int16_t>(index);
    }
    indices_.unlock();
}

// Binds the declaration, all streams and the indices on every call, so parts of different meshes
// can be drawn in any order.
void RenderMesh::drawPart(int32_t part) {
    const Part* p = findPart(part);
    if (!p || !dx9Context || streamCount_ == 0) return;
    dx9Context->setVertexDeclaration(declaration_);
    for (int32_t s = 0; s < streamCount_; ++s)
        dx9Context->setStreamSource(static_cast<uint32_t>(s), streams_[s].buffer(), 0, static_cast<uint32_t>(streams_[s].stride()));
    dx9Context->setIndices(indices_.buffer());
    // The full vertex count is passed because a part may refer to any vertex of the mesh. A part
    // of 12 indices starting at 30 draws 4 triangles.
    dx9Context->drawIndexedPrimitive(Gpu::PrimitiveType::TriangleList, static_cast<uint32_t>(streams_[0].vertexCount()),
                                     static_cast<uint32_t>(p->firstIndex), static_cast<uint32_t>(p->indexCount / 3));
}

}  // namespace Tolm_render
