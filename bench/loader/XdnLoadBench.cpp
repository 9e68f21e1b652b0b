// Reading an XDN model from memory against copying the same bytes:
//   BM_XdnLoad       a generated 200,000-triangle model (positions, normals, uv0, colours,
//                    one part) loaded through LoaderXDN from a memory file
//   BM_MemcpyModel   memcpy of the same bytes
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/files/MemFile.h"
#include "loader/xdn/LoaderXDN.h"
#include "loader/xdn/XdnWriter.h"

namespace {

// An output file over a growing vector.
class VectorFile final : public Tolm::IFile {
public:
    std::uint32_t mode() const override { return Tolm::kFileWrite; }
    const char* name() const override { return "model"; }
    // Reading back through the interface yields nothing; the finished bytes are taken from the
    // public vector instead.
    std::int64_t read(void*, std::int32_t) override { return 0; }
    // Appends at the end whatever was asked of seek, and reports the full count, so the writer
    // never sees a short write.
    std::int64_t write(const void* data, std::int32_t count) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
        return count;
    }
    std::int64_t tell() const override { return static_cast<std::int64_t>(bytes.size()); }
    // Ignored, so tell always equals size. Whatever writes to this file has to produce its bytes
    // strictly front to back: a field patched later would land at the end instead of over the
    // earlier one.
    void seek(std::int64_t) override {}
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes.size()); }
    std::int32_t modifiedTime() const override { return 0; }
    Tolm::IFile* clone() const override { return nullptr; }

    std::vector<std::uint8_t> bytes;
};

// Takes every record and keeps nothing, so the benchmark measures the reader alone.
class NullSink final : public Loader::ILoader::IOnLoad {
public:
    // The handles handed back are the sink's own address: non-null, but the same for all records,
    // so they cannot tell one record from another.
    Loader::Handle onTexture(const Loader::TextureInfo*) override { return this; }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return this; }
    Loader::Handle onMesh(const Loader::MeshInfo* info) override {
        // Keeps the positions pointer observable to the compiler; the vertices behind it are not
        // read here.
        benchmark::DoNotOptimize(info->data.positions);
        return this;
    }
    void onAnimation(const Loader::AnimationInfo*) override {}
    void onGroup(const Loader::GroupInfo*) override {}
    Loader::Handle onLight(const Loader::LightInfo*) override { return this; }
    Loader::Handle onObject(const Loader::ObjectInfo*) override { return this; }
    Loader::Handle onBone(const Loader::BoneInfo*) override { return this; }
    Loader::Handle onNode(const Loader::NodeInfo*) override { return this; }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return this; }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return this; }
};

// A grid of 100 x 1000 quads: 101,101 vertices, 200,000 triangles, with a material and the
// object that shows it.
const std::vector<std::uint8_t>& modelBytes() {
    // Built once, on the first call, and shared afterwards, so both benchmarks work on identical
    // bytes and generating them stays outside the timed loops.
    static const std::vector<std::uint8_t> bytes = [] {
        constexpr int kColumns = 100, kRows = 1000;
        std::vector<Tolm::Vec3> positions, normals;
        std::vector<Tolm::Vec2> uv;
        std::vector<std::uint32_t> colors;
        // Both bounds are inclusive because a grid has one more line of vertices than of quads
        // each way: 1001 rows of 101 vertices.
        for (int r = 0; r <= kRows; ++r)
            for (int c = 0; c <= kColumns; ++c) {
                // The height cycles through 0 to 4, so the surface is not flat: row 1, column 0
                // gives 7 % 5 = 2.
                positions.push_back({static_cast<float>(c), static_cast<float>(r), static_cast<float>((r * 7 + c) % 5)});
                normals.push_back({0, 0, 1});
                uv.push_back({c / static_cast<float>(kColumns), r / static_cast<float>(kRows)});
                // The low part reaches at most 1000 * 31 + 100 = 31100, which stays clear of the
                // top byte and leaves it at 0xFF.
                colors.push_back(0xFF000000u | static_cast<std::uint32_t>(r * 31 + c));
            }
        std::vector<std::int32_t> indices;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                // Row 1, column 2 gives a = 103, b = 104, d = 204, e = 205. The two triangles
                // share the edge b-d and wind the same way.
                const int a = r * (kColumns + 1) + c, b = a + 1, d = a + kColumns + 1, e = d + 1;
                indices.insert(indices.end(), {a, b, d, b, e, d});
            }
        // The part only points into indices, as the mesh points into the vectors above, so none of
        // them may change or go away before onMesh has run.
        Loader::MeshPart part{indices.data(), static_cast<std::int32_t>(indices.size())};
        VectorFile file;
        Loader::XdnWriter writer(&file);
        Loader::MaterialInfo material;
        material.properties = Loader::PropertyList(nullptr, 1);
        material.properties[0] = Loader::Property("name", "ground");
        // Material and mesh are written before the object, which needs both of their handles.
        const Loader::Handle ground = writer.onMaterial(&material);
        Loader::MeshInfo mesh;
        mesh.data.positions = positions.data();
        mesh.data.normals = normals.data();
        mesh.data.uv[0] = uv.data();
        mesh.data.colors = colors.data();
        mesh.data.vertexCount = static_cast<std::int32_t>(positions.size());
        mesh.data.parts = &part;
        mesh.data.partCount = 1;
        const Loader::Handle grid = writer.onMesh(&mesh);
        Loader::ObjectInfo object;
        object.properties = Loader::PropertyList(nullptr, 1);
        object.properties[0] = Loader::Property("name", "terrain");
        object.mesh = grid;
        object.materials = Loader::Array<Loader::Handle>(nullptr, 1);
        object.materials[0] = ground;
        writer.onObject(&object);
        // A model that could not be finished is dropped whole, leaving an empty vector rather than
        // a truncated file.
        if (!writer.finish()) file.bytes.clear();
        return file.bytes;
    }();
    return bytes;
}

void BM_XdnLoad(benchmark::State& state) {
    // A copy of its own, because the shared bytes are const and the memory file is given a mutable
    // pointer here.
    std::vector<std::uint8_t> bytes = modelBytes();
    NullSink sink;
    for (auto _ : state) {
        // File and loader are made anew for each pass, so reading starts from the beginning; their
        // construction is part of the measured time.
        Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "model.xdn");
        Loader::LoaderXDN loader(&file);
        if (!loader.load(&sink)) state.SkipWithError("the model did not load");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_XdnLoad)->Unit(benchmark::kMillisecond);

void BM_MemcpyModel(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = modelBytes();
    // Allocated and zeroed before the loop, so the copy is timed into memory already touched,
    // without the cost of allocation.
    std::vector<std::uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy.data());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped as a
        // dead store.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyModel)->Unit(benchmark::kMillisecond);

}  // namespace
