/*
 * Turns a scene model into the bytes of a 3DN container in two stages. SceneWriter walks the
 * model's lists and gives each record a section of its own in ContainerWriter3DN, which holds the
 * items in memory until bytes() lays them out in one go. Section 0 has to be made first, because
 * the arrays that say which sections belong to which list are added to it as the lists are
 * written. A record's place in such an array is its index in the model's list.
 */
#include "loader/tdn/Writer3DN.h"

#include <cstring>

namespace Loader {

int ContainerWriter3DN::addSection() {
    sections_.emplace_back();
    return static_cast<int>(sections_.size()) - 1;
}

// The bytes are copied, so data need only live for the call. A repeated name adds a second item
// instead of replacing the first.
void ContainerWriter3DN::addItem(int section, const std::string& name, const void* data, size_t size) {
    Item item;
    item.name = name;
    item.data.resize(size);
    // An empty vector may hand over a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        std::memcpy(item.data.data(), data, size);
    sections_[static_cast<size_t>(section)].push_back(std::move(item));
}

void ContainerWriter3DN::addText(int section, const std::string& name, const std::string& text) {
    addItem(section, name, text.c_str(), text.size() + 1);
}

void ContainerWriter3DN::addInt(int section, const std::string& name, int32_t value) {
    addItem(section, name, &value, sizeof value);
}

void ContainerWriter3DN::addFloat(int section, const std::string& name, float value) {
    addItem(section, name, &value, sizeof value);
}

namespace {

// Shifts the value out lowest byte first, so the result does not depend on the host's byte order:
// 258 becomes 2, 1, 0, 0. Going through unsigned keeps the shifts well defined for negative
// values.
void putInt(std::vector<uint8_t>& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

void putBytes(std::vector<uint8_t>& out, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + size);
}

}  // namespace

// Sections carry no number in the file; their position gives it, so they are written in the order
// addSection made them. Each item is name length, name, data size, data, with the terminator
// counted in the length: an int item called "mesh" takes 4 + 5 + 4 + 4 = 17 bytes.
std::vector<uint8_t> ContainerWriter3DN::bytes() const {
    std::vector<uint8_t> out(64, 0);
    static constexpr char kHeader[] = "3DN scene, tolm writer";
    // The text takes 23 bytes with its terminator and the rest of the 64 stay zero; a longer text
    // must still fit in them.
    std::memcpy(out.data(), kHeader, sizeof kHeader);
    putInt(out, static_cast<int32_t>(sections_.size()));
    for (const std::vector<Item>& section : sections_) {
        putInt(out, static_cast<int32_t>(section.size()));
        for (const Item& item : section) {
            putInt(out, static_cast<int32_t>(item.name.size() + 1));
            putBytes(out, item.name.c_str(), item.name.size() + 1);
            putInt(out, static_cast<int32_t>(item.data.size()));
            putBytes(out, item.data.data(), item.data.size());
        }
    }
    return out;
}

namespace {

// Good for a single run: the container is filled as it goes, and list() counts on the directory
// being the first section added. The model is held by reference and must outlive the writer.
class SceneWriter {
public:
    explicit SceneWriter(const Scene3DN& model) : m_(model) {}

    std::vector<uint8_t> run();

private:
    template <typename T>
    void nonEmpty(int s, const char* name, const std::vector<T>& values) {
        if (!values.empty())
            w_.addArray(s, name, values);
    }
    void text(int s, const char* name, const std::string& value) {
        if (!value.empty())
            w_.addText(s, name, value);
    }
    void matrix(int s, const char* name, const Tolm::Matrix44& value) { w_.addItem(s, name, value.data(), 64); }

    void file(int s, const Scene3DN::File& r) {
        text(s, "file_name", r.fileName);
        nonEmpty(s, "data", r.data);
    }
    void textureMap(int s, const Scene3DN::TextureMap& r) {
        w_.addInt(s, "file", r.file);
        nonEmpty(s, "uoff", r.uOffset);
        nonEmpty(s, "voff", r.vOffset);
        nonEmpty(s, "uscl", r.uScale);
        nonEmpty(s, "vscl", r.vScale);
    }
    void material(int s, const Scene3DN::Material& r) {
        text(s, "name", r.name);
        nonEmpty(s, "texture_map", r.textureMaps);
    }
    void vertexBuffer(int s, const Scene3DN::VertexBuffer& r) {
        nonEmpty(s, "xyz", r.positions);
        nonEmpty(s, "normal", r.normals);
        nonEmpty(s, "color", r.colors);
        // The number in the name is the channel's own index, so an empty channel leaves a gap
        // instead of shifting the later ones: with only channel 1 filled, "uvw1" is written and
        // "uvw0" is not.
        for (size_t c = 0; c < r.uvw.size(); ++c)
            nonEmpty(s, ("uvw" + std::to_string(c)).c_str(), r.uvw[c]);
        for (size_t c = 0; c < r.weights.size(); ++c)
            nonEmpty(s, ("weight" + std::to_string(c)).c_str(), r.weights[c]);
        for (size_t c = 0; c < r.bones.size(); ++c)
            nonEmpty(s, ("bone" + std::to_string(c)).c_str(), r.bones[c]);
        nonEmpty(s, "illumination", r.illumination);
        nonEmpty(s, "alpha", r.alpha);
    }
    void triangleBuffer(int s, const Scene3DN::TriangleBuffer& r) {
        // An index into the model's vertex buffers, not a section number. With a directory array
        // of 4, 5, the value 1 leads to section 5.
        w_.addInt(s, "vertexbuffer", r.vertexBuffer);
        w_.addInt(s, "triangle_ile", static_cast<int32_t>(r.lists.size()));
        // Empty lists are written too, as items of size zero, so the names run without gaps up to
        // the count stored above.
        for (size_t n = 0; n < r.lists.size(); ++n)
            w_.addArray(s, "triangle" + std::to_string(n), r.lists[n]);
        nonEmpty(s, "material", r.materials);
    }
    void mesh(int s, const Scene3DN::Mesh& r) {
        matrix(s, "inv0_matrix", r.inverseBind);
        w_.addInt(s, "is_skined", r.skinned);
        nonEmpty(s, "visibility", r.visibility);
        w_.addInt(s, "trianglebuffer", r.triangleBuffer);
    }
    void camera(int s, const Scene3DN::Camera& r) {
        nonEmpty(s, "fov_deg", r.fovDegrees);
        nonEmpty(s, "near_clip", r.nearClip);
        nonEmpty(s, "far_clip", r.farClip);
    }
    void light(int s, const Scene3DN::Light& r) {
        w_.addInt(s, "is_omni", r.isOmni);
        w_.addInt(s, "is_direct", r.isDirect);
        w_.addInt(s, "is_spot", r.isSpot);
        w_.addInt(s, "shadows", r.shadows);
        nonEmpty(s, "angle_small", r.innerAngle);
        nonEmpty(s, "angle_big", r.outerAngle);
        nonEmpty(s, "far_atten_end", r.range);
        nonEmpty(s, "color", r.color);
        nonEmpty(s, "multiply", r.intensity);
    }
    void bone(int s, const Scene3DN::Bone& r) {
        w_.addInt(s, "node", r.node);
        matrix(s, "inv0_matrix", r.inverseBind);
        text(s, "name", r.name);
        nonEmpty(s, "matrix", r.matrices);
    }
    void node(int s, const Scene3DN::Node& r) {
        text(s, "name", r.name);
        w_.addInt(s, "parent", r.parent);
        w_.addInt(s, "layer_number", r.layer);
        w_.addInt(s, "mesh", r.mesh);
        w_.addInt(s, "bone", r.bone);
        w_.addInt(s, "camera", r.camera);
        w_.addInt(s, "light", r.light);
        nonEmpty(s, "matrix", r.matrices);
        nonEmpty(s, "trans", r.translationKeys);
    }

    // Gives each record a new section, has the member function fill it, then stores the section
    // numbers under directoryName. An empty list leaves no directory item at all.
    template <typename T>
    void list(const char* directoryName, const std::vector<T>& records, void (SceneWriter::*one)(int, const T&)) {
        if (records.empty())
            return;
        std::vector<int32_t> sections;
        for (const T& record : records) {
            const int s = w_.addSection();
            (this->*one)(s, record);
            sections.push_back(s);
        }
        w_.addArray(0, directoryName, sections);
    }

    const Scene3DN& m_;
    ContainerWriter3DN w_;
};

std::vector<uint8_t> SceneWriter::run() {
    const int directory = w_.addSection();
    w_.addFloat(directory, "Frames", m_.frames);
    w_.addFloat(directory, "Fps", m_.fps);
    list("file", m_.files, &SceneWriter::file);
    list("texture_map", m_.textureMaps, &SceneWriter::textureMap);
    list("material", m_.materials, &SceneWriter::material);
    list("vertexbuffer", m_.vertexBuffers, &SceneWriter::vertexBuffer);
    list("trianglebuffer", m_.triangleBuffers, &SceneWriter::triangleBuffer);
    list("mesh", m_.meshes, &SceneWriter::mesh);
    list("camera", m_.cameras, &SceneWriter::camera);
    list("light", m_.lights, &SceneWriter::light);
    list("bone", m_.bones, &SceneWriter::bone);
    list("node", m_.nodes, &SceneWriter::node);
    if (!m_.layerNames.empty()) {
        std::vector<int32_t> sections;
        for (const std::string& name : m_.layerNames) {
            const int s = w_.addSection();
            // Called directly rather than through text(), so a layer with an empty name still gets
            // its item, a lone zero byte.
            w_.addText(s, "name", name);
            sections.push_back(s);
        }
        w_.addArray(directory, "layer", sections);
    }
    return w_.bytes();
}

}  // namespace

std::vector<uint8_t> Writer3DN::toBytes(const Scene3DN& model) { return SceneWriter(model).run(); }

bool Writer3DN::write(const Scene3DN& model, Tolm::IFile& file) {
    const std::vector<uint8_t> bytes = toBytes(model);
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // The length passed to the file is a signed 32-bit number, so large images go out in
        // pieces of at most 1 GiB: 2.5 GiB takes three writes, the last of 0.5 GiB.
        const int32_t chunk = left > (1u << 30) ? (1 << 30) : static_cast<int32_t>(left);
        if (file.write(bytes.data() + done, chunk) != chunk)
            return false;
        done += static_cast<size_t>(chunk);
    }
    return true;
}

}  // namespace Loader
