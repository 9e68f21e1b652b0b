#pragma once
// A loaded mesh on the device: its vertices converted into one or two streams of compact
// formats, one index buffer holding every part, the part list and the shared vertex
// declaration. Built once (usually on the background loader thread), drawn part by part on
// the device thread.
#include <cstdint>
#include <vector>

#include "loader/Records.h"
#include "render/IRenderMesh.h"
#include "render/MeshBuffers.h"

namespace Tolm_render {

struct VertexDeclEntry;

class RenderMesh : public IRenderMesh {
public:
    struct Part {
        int32_t firstIndex;
        int32_t indexCount;
    };

    RenderMesh() = default;
    ~RenderMesh() override;

    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 0; }
    void getInfo(int32_t& vertexCount, int32_t& partCount, uint32_t& usageMask) const override;
    void readStream(int32_t usage, float* destination) override;
    int32_t getPartTriangleCount(int32_t part) const override;
    void readIndices(int32_t part, int32_t* destination) override;
    void readIndices16(int32_t part, int16_t* destination) override;

    // Converts the mesh data into streams, indices and parts (absent elements are skipped).
    // False, with a log line, when a device buffer cannot be made or filled or a count is
    // negative; the mesh then draws nothing useful.
    [[nodiscard]] bool build(const Loader::MeshData& data);
    // Device thread, inside an open scene: binds the mesh and draws one part.
    void drawPart(int32_t part);

    int32_t streamCount() const { return streamCount_; }
    const VertexBuffer& stream(int32_t index) const { return streams_[index]; }
    const IndexBuffer& indexBuffer() const { return indices_; }
    const VertexDeclEntry* declaration() const { return declaration_; }
    const std::vector<Part>& parts() const { return parts_; }
    // A number no other build of any mesh in the run had (0 before the first build), so that
    // what kept pictures were drawn from can be told apart from a later mesh at this address.
    uint64_t contentSerial() const { return contentSerial_; }
    // Program variant bits of the streams' elements (filled by the material code).
    int32_t streamFlags[3] = {0, 0, 0};

private:
    [[nodiscard]] bool fillStream(VertexBuffer& stream, const Loader::MeshData& data);
    [[nodiscard]] bool fillIndices(const Loader::MeshData& data);
    const Part* findPart(int32_t part) const;

    IndexBuffer indices_;
    std::vector<Part> parts_;
    VertexBuffer streams_[3];
    int32_t streamCount_ = 0;
    const VertexDeclEntry* declaration_ = nullptr;
    uint64_t contentSerial_ = 0;
};

// Whether the device takes FLOAT16_2 vertex elements; asked once per run.
bool meshSupportsFloat16x2();

}  // namespace Tolm_render
