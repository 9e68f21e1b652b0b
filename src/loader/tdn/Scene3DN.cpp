/*
 * Turns a container of numbered sections with named items into a Scene3DN of indexed lists. load
 * reads the container and parse runs one Parser over it: section 0 lists the sections of each
 * kind, readList copies each into the record at the same position, and later passes reset bad
 * references, cut parent loops, fill in missing matrices and link children. Those passes index
 * lists without checking again, so their order matters. The reading and copying steps draw on one
 * Budget; once it is spent the run stops and parse empties the model.
 */
#include "loader/tdn/Scene3DN.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "loader/tdn/Container3DN.h"

namespace Loader {

// Out-of-range numbers get a shared empty array instead of failing, so a caller needs only a size
// test. With two channels read, channel(2) and channel(-1) both return it.
const std::vector<Tolm::Vec3>& Scene3DN::VertexBuffer::channel(int c) const {
    static const std::vector<Tolm::Vec3> none;
    return c >= 0 && c < static_cast<int>(uvw.size()) ? uvw[static_cast<size_t>(c)] : none;
}

// A number below the highest one read may also have an empty array, when the file skips it or its
// length was wrong, so an empty result covers both cases.
const std::vector<float>& Scene3DN::VertexBuffer::weight(int c) const {
    static const std::vector<float> none;
    return c >= 0 && c < static_cast<int>(weights.size()) ? weights[static_cast<size_t>(c)] : none;
}

const std::vector<int32_t>& Scene3DN::VertexBuffer::bone(int c) const {
    static const std::vector<int32_t> none;
    return c >= 0 && c < static_cast<int>(bones.size()) ? bones[static_cast<size_t>(c)] : none;
}

namespace {

// Each directory list gives the section numbers of one kind's objects.
struct Directory {
    // A section's position here equals its record's position in the matching model list.
    // addStillNodeMatrices and addBoneNodes rely on this to get from a reference back to the
    // section it was read from.
    std::vector<int32_t> files, textureMaps, materials, vertexBuffers, triangleBuffers, meshes, cameras, lights,
        bones, nodes, layers;
};

// Guards against files whose directory lists one section many times over: every record
// charges its own size, the bytes it copies and the items it scans, and parsing stops once
// that passes a generous multiple of the file's own size. A file where every section is
// used once stays far below the limit.
class Budget {
public:
    explicit Budget(const Container3DN& container) {
        int64_t bytes = 0;
        for (const Container3DN::Section& section : container.sections()) {
            bytes += 4;
            for (const Container3DN::Item& item : section.items)
                bytes += 8 + static_cast<int64_t>(item.name.size() + item.data.size());
        }
        // The flat 16 MiB leaves room for fixed record sizes in small files. A container holding 1
        // MiB by this count may spend 16 + 16 = 32 MiB.
        left_ = 16 * bytes + (16 << 20);
    }
    // The amount is subtracted even when it overruns the limit. As amounts are not negative, a
    // false answer stays false for later charges, so a caller may ignore the result and ask
    // exhausted() afterwards.
    bool charge(int64_t amount) {
        left_ -= amount;
        return left_ >= 0;
    }
    bool exhausted() const { return left_ < 0; }

private:
    int64_t left_;
};

class Parser {
public:
    Parser(const Container3DN& container, Scene3DN& scene, const MessageSink& log)
        : c_(container), scene_(scene), log_(log), budget_(container) {}

    bool run();

private:
    void message(const char* format, int a, int b = 0);
    // Charges a record reading from section: its fixed size and the items it will scan.
    bool enter(int section, size_t recordSize);
    template <typename T>
    bool readList(const std::vector<int32_t>& sections, std::vector<T>& out, void (Parser::*readOne)(int, T&));

    void readFile(int s, Scene3DN::File& out);
    void readTextureMap(int s, Scene3DN::TextureMap& out);
    void readMaterial(int s, Scene3DN::Material& out);
    void readVertexBuffer(int s, Scene3DN::VertexBuffer& out);
    void readTriangleBuffer(int s, Scene3DN::TriangleBuffer& out);
    void readMesh(int s, Scene3DN::Mesh& out);
    void readCamera(int s, Scene3DN::Camera& out);
    void readLight(int s, Scene3DN::Light& out);
    void readBone(int s, Scene3DN::Bone& out);
    void readNode(int s, Scene3DN::Node& out);

    // The number of words read is ignored, so a value that readWords does not fill stays 0. That
    // means none in lists with a placeholder, but entry 0 for a texture map's file or a triangle
    // buffer's vertex buffer.
    int32_t readInt(int s, const char* name) const {
        int32_t v = 0;
        (void)c_.readWords(s, name, &v, 1);
        return v;
    }
    // Charged once the copy exists and without a result; the callers' loops test exhausted() after
    // each record, which keeps the overrun to what one record copied.
    void copied(size_t bytes) { budget_.charge(static_cast<int64_t>(bytes)); }

    void checkReferences();
    void checkVertexArrays(int index, Scene3DN::VertexBuffer& vb);
    void cutParentLoops();
    // These two copy matrix items once per node or bone that asks, so a section named by many
    // of them is copied as often: each stops (false) as soon as the copies exhaust the budget.
    bool addStillNodeMatrices();
    void addChildren();
    bool addBoneNodes();

    // The container, scene and log are held by reference and must outlive the parser.
    const Container3DN& c_;
    Scene3DN& scene_;
    const MessageSink& log_;
    Budget budget_;
    Directory dir_;
};

// The format may use at most two ints, a first; b is ignored by a format that takes one. Text
// beyond 255 characters is cut.
void Parser::message(const char* format, int a, int b) {
    if (!log_)
        return;
    char text[256];
    std::snprintf(text, sizeof text, format, a, b);
    log_(text);
}

// A section number outside the container still pays the record size, since the record exists
// either way. A 200-byte record whose section has 10 items costs 200 + 80.
bool Parser::enter(int section, size_t recordSize) {
    int64_t cost = static_cast<int64_t>(recordSize);
    if (section >= 0 && section < c_.sectionCount())
        cost += 8 * static_cast<int64_t>(c_.sections()[static_cast<size_t>(section)].items.size());
    return budget_.charge(cost);
}

template <typename T>
bool Parser::readList(const std::vector<int32_t>& sections, std::vector<T>& out, void (Parser::*readOne)(int, T&)) {
    // Paid before the resize, so an oversized directory list is refused before its records take
    // memory.
    if (!budget_.charge(static_cast<int64_t>(sections.size() * sizeof(T))))
        return false;
    out.resize(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        if (!enter(sections[i], sizeof(T)))
            return false;
        (this->*readOne)(sections[i], out[i]);
        // The reader may have overspent through copied(), which reports nothing, so the budget is
        // tested again before the next record.
        if (budget_.exhausted())
            return false;
    }
    return true;
}

void Parser::readFile(int s, Scene3DN::File& out) {
    out.fileName = c_.text(s, "file_name");
    copied(out.fileName.size());
    // A file without this item keeps its record with empty data, so the indices of later files do
    // not shift.
    if (const Container3DN::Item* data = c_.find(s, "data")) {
        out.data = data->data;
        copied(out.data.size());
    }
}

void Parser::readTextureMap(int s, Scene3DN::TextureMap& out) {
    out.file = readInt(s, "file");
    c_.readFloats(s, "uoff", out.uOffset);
    c_.readFloats(s, "voff", out.vOffset);
    c_.readFloats(s, "uscl", out.uScale);
    c_.readFloats(s, "vscl", out.vScale);
    copied(4 * (out.uOffset.size() + out.vOffset.size() + out.uScale.size() + out.vScale.size()));
}

void Parser::readMaterial(int s, Scene3DN::Material& out) {
    out.name = c_.text(s, "name");
    copied(out.name.size());
    if (const Container3DN::Item* item = c_.find(s, "texture_map")) {
        // Sized before the read because readWords fills the vector in place. An item of 2000 bytes
        // holds 500 indices and is cut to 384; bytes past a multiple of four are ignored.
        out.textureMaps.resize(std::min<size_t>(item->data.size() / 4, Scene3DN::Material::kSlotCount));
        (void)c_.readWords(s, "texture_map", out.textureMaps.data(), static_cast<int>(out.textureMaps.size()));
        copied(4 * out.textureMaps.size());
    }
}

void Parser::readVertexBuffer(int s, Scene3DN::VertexBuffer& out) {
    c_.readVec3s(s, "xyz", out.positions);
    c_.readVec3s(s, "normal", out.normals);
    c_.readVec3s(s, "color", out.colors);
    size_t bytes = 12 * (out.positions.size() + out.normals.size() + out.colors.size());
    char name[32];
    // Channels are tried in rising order, so the resizes only ever grow the arrays. Gaps are
    // allowed: with "uvw0" and "uvw2" present, uvw ends up with three entries and the middle one
    // is empty.
    for (int ch = 0; ch < Scene3DN::kMaxChannels; ++ch) {
        std::snprintf(name, sizeof name, "uvw%i", ch);
        if (c_.find(s, name)) {
            out.uvw.resize(static_cast<size_t>(ch) + 1);
            c_.readVec3s(s, name, out.uvw[static_cast<size_t>(ch)]);
            bytes += 12 * out.uvw[static_cast<size_t>(ch)].size();
        }
        std::snprintf(name, sizeof name, "weight%i", ch);
        if (c_.find(s, name)) {
            out.weights.resize(std::max(out.weights.size(), static_cast<size_t>(ch) + 1));
            c_.readFloats(s, name, out.weights[static_cast<size_t>(ch)]);
            bytes += 4 * out.weights[static_cast<size_t>(ch)].size();
        }
        std::snprintf(name, sizeof name, "bone%i", ch);
        if (c_.find(s, name)) {
            out.bones.resize(std::max(out.bones.size(), static_cast<size_t>(ch) + 1));
            c_.readInts(s, name, out.bones[static_cast<size_t>(ch)]);
            bytes += 4 * out.bones[static_cast<size_t>(ch)].size();
        }
    }
    c_.readFloats(s, "illumination", out.illumination);
    c_.readFloats(s, "alpha", out.alpha);
    copied(bytes + 4 * (out.illumination.size() + out.alpha.size()));
}

// The list number of an item named "triangle%d" as the exporter writes it (no sign, no
// leading zeros), or -1 for any other name. Lists are numbered below their int32 count, so
// the largest int32 names no list (and one past it could not be counted).
int triangleListNumber(const Container3DN::Item& item) {
    static constexpr char kPrefix[] = "triangle";
    constexpr size_t kPrefixLength = sizeof kPrefix - 1;
    const std::string_view name = Container3DN::nameOf(item);
    // The length test guarantees at least one character after the prefix, which makes the look at
    // *digits below valid.
    if (name.size() <= kPrefixLength || !name.starts_with(kPrefix))
        return -1;
    const char* digits = name.data() + kPrefixLength;
    const char* end = name.data() + name.size();
    // "triangle0" is list 0, but "triangle07" is refused, or it would compete with "triangle7" for
    // the same number.
    if (*digits == '0' && end - digits > 1)
        return -1;
    int number = -1;
    const auto [ptr, ec] = std::from_chars(digits, end, number);
    // from_chars accepts a minus sign and stops at the first character that is not a digit. So
    // "triangle-1" falls to the sign test, "triangle5x" to the end test, and "triangle_ile" to the
    // error code.
    if (ec != std::errc() || ptr != end || number < 0 || number == std::numeric_limits<int>::max())
        return -1;
    return number;
}

void Parser::readTriangleBuffer(int s, Scene3DN::TriangleBuffer& out) {
    out.vertexBuffer = readInt(s, "vertexbuffer");
    c_.readInts(s, "material", out.materials);
    copied(4 * out.materials.size());

    // One scan finds every list item, so a section with many lists costs one pass rather
    // than one pass per list.
    std::unordered_map<int, const Container3DN::Item*> listItems;
    // One past the highest list number seen, so 0 without lists; "triangle0" and "triangle4" alone
    // give 5.
    int present = 0;
    if (s >= 0 && s < c_.sectionCount()) {
        for (const Container3DN::Item& item : c_.sections()[static_cast<size_t>(s)].items) {
            const int number = triangleListNumber(item);
            // emplace fails for a number already stored, so the first of two items with the same
            // name wins. The stored pointers stay valid because the container is not changed
            // during parsing.
            if (number >= 0 && listItems.emplace(number, &item).second && number >= present)
                present = number + 1;
        }
    }

    // Without "triangle_ile" the lists run up to the highest one present. A carried count
    // beyond both the lists present and the material list is a corrupt value, not a request
    // for that many empty lists.
    int count = present;
    int32_t carried = 0;
    if (c_.readWords(s, "triangle_ile", &carried, 1) == 1) {
        // With lists 0 to 3 present and 6 materials, a carried count of 10 is clipped to 6,
        // leaving lists 4 and 5 empty. A carried count of 2 is kept, and lists 2 and 3 are then
        // not read.
        const int plausible = std::max(present, static_cast<int>(out.materials.size()));
        count = carried < 0 ? 0 : carried;
        if (count > plausible) {
            message("TRIANGLES: triangle_ile %d clipped to %d", carried, plausible);
            count = plausible;
        }
    }
    // Pays for the vector headers before they are allocated. On failure the lists stay empty, and
    // readList ends the parse when it finds the budget spent.
    if (!budget_.charge(static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(std::vector<Triangle>))))
        return;
    out.lists.resize(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) {
        const auto found = listItems.find(n);
        // A missing number leaves an empty list in place, so list n still pairs with materials[n].
        if (found == listItems.end())
            continue;
        const Container3DN::Item& item = *found->second;
        std::vector<Triangle>& list = out.lists[static_cast<size_t>(n)];
        // Whole triangles only: 40 bytes give 3 triangles of 12 bytes, and the last 4 bytes are
        // ignored.
        list.resize(item.data.size() / sizeof(Triangle));
        if (!list.empty())
            std::memcpy(list.data(), item.data.data(), list.size() * sizeof(Triangle));
        copied(list.size() * sizeof(Triangle));
    }
}

void Parser::readMesh(int s, Scene3DN::Mesh& out) {
    (void)c_.readWords(s, "inv0_matrix", out.inverseBind.data(), 16);
    out.skinned = readInt(s, "is_skined");
    c_.readFloats(s, "visibility", out.visibility);
    out.triangleBuffer = readInt(s, "trianglebuffer");
    copied(4 * out.visibility.size());
}

void Parser::readCamera(int s, Scene3DN::Camera& out) {
    c_.readFloats(s, "fov_deg", out.fovDegrees);
    c_.readFloats(s, "near_clip", out.nearClip);
    c_.readFloats(s, "far_clip", out.farClip);
    copied(4 * (out.fovDegrees.size() + out.nearClip.size() + out.farClip.size()));
}

void Parser::readLight(int s, Scene3DN::Light& out) {
    out.isOmni = readInt(s, "is_omni");
    out.isDirect = readInt(s, "is_direct");
    out.isSpot = readInt(s, "is_spot");
    out.shadows = readInt(s, "shadows");
    c_.readFloats(s, "angle_small", out.innerAngle);
    c_.readFloats(s, "angle_big", out.outerAngle);
    c_.readFloats(s, "far_atten_end", out.range);
    c_.readVec3s(s, "color", out.color);
    c_.readFloats(s, "multiply", out.intensity);
    copied(4 * (out.innerAngle.size() + out.outerAngle.size() + out.range.size() + out.intensity.size()) +
           12 * out.color.size());
}

void Parser::readBone(int s, Scene3DN::Bone& out) {
    out.node = readInt(s, "node");
    (void)c_.readWords(s, "inv0_matrix", out.inverseBind.data(), 16);
}

// The parent and object numbers are stored as read and may lie outside their lists until
// checkReferences has run. They cannot be judged here, since a parent may be a node further down
// the list.
void Parser::readNode(int s, Scene3DN::Node& out) {
    out.name = c_.text(s, "name");
    out.parent = readInt(s, "parent");
    out.layer = readInt(s, "layer_number");
    out.mesh = readInt(s, "mesh");
    out.bone = readInt(s, "bone");
    out.camera = readInt(s, "camera");
    out.light = readInt(s, "light");
    c_.readMatrices44(s, "matrix", out.matrices);
    c_.readVec3s(s, "trans", out.translationKeys);
    copied(out.name.size() + 64 * out.matrices.size() + 12 * out.translationKeys.size());
}

// A reference to a list with a placeholder: 1 .. size - 1, or 0 for none.
bool validReference(int32_t value, size_t listSize) { return value >= 0 && static_cast<size_t>(value) < listSize; }

void Parser::checkVertexArrays(int index, Scene3DN::VertexBuffer& vb) {
    const size_t count = vb.positions.size();
    // Generic because the arrays hold vectors, floats or ints. An empty array passes as "not
    // supplied"; any other length would pair values with the wrong vertices or run out of them.
    auto check = [&](auto& array, const char* what) {
        if (!array.empty() && array.size() != count) {
            if (log_) {
                char text[160];
                // Formatted here because message() takes only ints, and this text needs a name and
                // two sizes.
                std::snprintf(text, sizeof text, "VERTEXBUFFER %d: %s has %zu entries for %zu vertices, dropped", index,
                              what, array.size(), count);
                log_(text);
            }
            array.clear();
        }
    };
    check(vb.normals, "normal");
    check(vb.colors, "color");
    // A dropped channel is cleared but keeps its slot, so the numbers of the channels after it do
    // not change.
    for (auto& a : vb.uvw)
        check(a, "uvw");
    for (auto& a : vb.weights)
        check(a, "weight");
    for (auto& a : vb.bones)
        check(a, "bone");
    check(vb.illumination, "illumination");
    check(vb.alpha, "alpha");
}

void Parser::checkReferences() {
    Scene3DN& m = scene_;
    for (size_t i = 0; i < m.textureMaps.size(); ++i) {
        Scene3DN::TextureMap& t = m.textureMaps[i];
        // This list has no placeholder, so 0 is a real file. Hence -1 stands for none, passes
        // without a message and is what a bad index becomes.
        if (t.file != -1 && !validReference(t.file, m.files.size())) {
            message("TEXTUREMAP %d: file %d out of range", static_cast<int>(i), t.file);
            t.file = -1;
        }
    }
    for (size_t i = 0; i < m.materials.size(); ++i) {
        for (int32_t& slot : m.materials[i].textureMaps) {
            if (slot != 0 && !validReference(slot, m.textureMaps.size())) {
                message("MATERIAL %d: texture map %d out of range", static_cast<int>(i), slot);
                slot = 0;
            }
        }
    }
    for (size_t i = 0; i < m.vertexBuffers.size(); ++i)
        checkVertexArrays(static_cast<int>(i), m.vertexBuffers[i]);
    for (size_t i = 0; i < m.triangleBuffers.size(); ++i) {
        Scene3DN::TriangleBuffer& tb = m.triangleBuffers[i];
        if (tb.vertexBuffer != -1 && !validReference(tb.vertexBuffer, m.vertexBuffers.size())) {
            message("TRIANGLEBUFFER %d: vertex buffer %d out of range", static_cast<int>(i), tb.vertexBuffer);
            tb.vertexBuffer = -1;
        }
        for (int32_t& material : tb.materials) {
            if (material != 0 && !validReference(material, m.materials.size())) {
                message("TRIANGLEBUFFER %d: material %d out of range", static_cast<int>(i), material);
                material = 0;
            }
        }
        // Read after the vertex buffer index has been corrected, so the lookup is in range.
        // Without a vertex buffer the count is 0 and all triangles of this buffer are dropped.
        const int64_t vertexCount =
            tb.vertexBuffer < 0 ? 0 : m.vertexBuffers[static_cast<size_t>(tb.vertexBuffer)].vertexCount();
        int dropped = 0;
        for (std::vector<Triangle>& list : tb.lists) {
            const size_t before = list.size();
            // With 4 vertices, (0, 1, 3) stays and (0, 1, 4) goes. A list that loses all its
            // triangles is kept empty, so the pairing with materials holds.
            std::erase_if(list, [&](const Triangle& t) {
                return t[0] < 0 || t[0] >= vertexCount || t[1] < 0 || t[1] >= vertexCount || t[2] < 0 ||
                       t[2] >= vertexCount;
            });
            dropped += static_cast<int>(before - list.size());
        }
        if (dropped > 0)
            message("TRIANGLEBUFFER %d: %d triangles with vertex indices out of range dropped", static_cast<int>(i),
                    dropped);
    }
    for (size_t i = 0; i < m.meshes.size(); ++i) {
        int32_t& tb = m.meshes[i].triangleBuffer;
        if (!validReference(tb, m.triangleBuffers.size())) {
            message("MESH %d: triangle buffer %d out of range", static_cast<int>(i), tb);
            tb = 0;
        }
    }
    for (size_t i = 0; i < m.bones.size(); ++i) {
        int32_t& node = m.bones[i].node;
        if (!validReference(node, m.nodes.size())) {
            message("BONE %d: node %d out of range", static_cast<int>(i), node);
            node = 0;
        }
    }
    for (size_t i = 0; i < m.nodes.size(); ++i) {
        Scene3DN::Node& n = m.nodes[i];
        const int index = static_cast<int>(i);
        // A node with a bad parent goes under the root. From here on the parent can index the node
        // list directly, as cutParentLoops and addChildren do.
        if (!validReference(n.parent, m.nodes.size())) {
            message("NODE %d: parent %d out of range", index, n.parent);
            n.parent = 0;
        }
        // Takes the field by reference so that the node itself is corrected. The format must
        // expect the node index first and the bad value second.
        auto check = [&](int32_t& ref, size_t listSize, const char* format) {
            if (!validReference(ref, listSize)) {
                message(format, index, ref);
                ref = 0;
            }
        };
        check(n.mesh, m.meshes.size(), "NODE %d: mesh %d out of range");
        check(n.bone, m.bones.size(), "NODE %d: bone %d out of range");
        check(n.camera, m.cameras.size(), "NODE %d: camera %d out of range");
        check(n.light, m.lights.size(), "NODE %d: light %d out of range");
    }
}

// Follows parents upward from each node, marking the nodes of the current walk OnPath. Meeting an
// OnPath node means the walk has closed a loop; meeting a Done node means the rest of the chain is
// known to reach the root. Each node is walked once, so long chains do not make this quadratic.
void Parser::cutParentLoops() {
    std::vector<Scene3DN::Node>& nodes = scene_.nodes;
    if (nodes.empty())
        return;
    enum : uint8_t { Unseen, OnPath, Done };
    std::vector<uint8_t> state(nodes.size(), Unseen);
    // The root ends each walk, and its own parent value is never followed.
    state[0] = Done;
    std::vector<size_t> path;
    for (size_t start = 1; start < nodes.size(); ++start) {
        size_t at = start;
        while (state[at] == Unseen) {
            state[at] = OnPath;
            path.push_back(at);
            const size_t parent = static_cast<size_t>(nodes[at].parent);
            // If 2 has parent 3 and 3 has parent 2, the walk from 2 reaches 3, finds 2 on the path
            // and moves 3 under the root; 2 stays a child of 3. A node that is its own parent is
            // caught here too, as it was marked just before.
            if (state[parent] == OnPath) {
                message("NODE %d: parent %d makes a loop, moved under the root", static_cast<int>(at),
                        nodes[at].parent);
                nodes[at].parent = 0;
                break;
            }
            at = parent;
        }
        // Done only after the walk ends: marking nodes earlier would hide a loop within the same
        // walk.
        for (size_t n : path)
            state[n] = Done;
        path.clear();
    }
}

// A node with neither translation keys nor matrices takes the "matrix" item of the object it
// refers to. This needs the references already checked, as they index the directory lists
// directly.
bool Parser::addStillNodeMatrices() {
    Scene3DN& m = scene_;
    for (size_t i = 1; i < m.nodes.size(); ++i) {
        Scene3DN::Node& n = m.nodes[i];
        if (!n.translationKeys.empty() || !n.matrices.empty())
            continue;
        int section = -1;
        // Only the first reference set counts, in the order mesh, bone, camera, light. A node with
        // both a mesh and a bone uses the mesh's section, even if that yields no matrices.
        if (n.mesh != 0)
            section = dir_.meshes[static_cast<size_t>(n.mesh)];
        else if (n.bone != 0)
            section = dir_.bones[static_cast<size_t>(n.bone)];
        else if (n.camera != 0)
            section = dir_.cameras[static_cast<size_t>(n.camera)];
        else if (n.light != 0)
            section = dir_.lights[static_cast<size_t>(n.light)];
        if (section >= 0) {
            c_.readMatrices44(section, "matrix", n.matrices);
            copied(64 * n.matrices.size());
            if (budget_.exhausted())
                return false;
        }
    }
    return true;
}

// Must run once, after the loops are cut, so that the child lists form a tree under node 0. The
// loop starts at 1 because the root is nobody's child.
void Parser::addChildren() {
    std::vector<Scene3DN::Node>& nodes = scene_.nodes;
    for (size_t i = 1; i < nodes.size(); ++i)
        nodes[static_cast<size_t>(nodes[i].parent)].children.push_back(static_cast<int32_t>(i));
}

// Gives each bone without a node a new one directly under the root. It runs after addChildren,
// which would otherwise list these nodes under the root a second time.
bool Parser::addBoneNodes() {
    Scene3DN& m = scene_;
    for (size_t i = 1; i < m.bones.size(); ++i) {
        Scene3DN::Bone& bone = m.bones[i];
        if (bone.node != 0)
            continue;
        // Without any nodes in the file, a root is made first. Otherwise the new node would get
        // index 0, which a bone reads as having no node.
        if (m.nodes.empty())
            m.nodes.emplace_back();
        const int section = dir_.bones[i];
        bone.name = c_.text(section, "name");
        c_.readMatrices44(section, "matrix", bone.matrices);
        // The name and the matrices are kept twice: by the bone and by its new node.
        copied(sizeof(Scene3DN::Node) + 2 * (bone.name.size() + 64 * bone.matrices.size()));
        Scene3DN::Node node;
        node.name = bone.name;
        node.bone = static_cast<int32_t>(i);
        node.matrices = bone.matrices;
        // Taken before the append, so the size is the new node's index. With 12 nodes present, the
        // bone and the root's child list both record 12, and the node's parent keeps its default
        // of 0.
        bone.node = static_cast<int32_t>(m.nodes.size());
        m.nodes[0].children.push_back(bone.node);
        m.nodes.push_back(std::move(node));
        if (budget_.exhausted())
            return false;
    }
    return true;
}

bool Parser::run() {
    Scene3DN& m = scene_;
    (void)c_.readWords(0, "Frames", &m.frames, 1);
    (void)c_.readWords(0, "Fps", &m.fps, 1);

    // Section 0 is the directory: each item holds the section numbers of one kind. They are all
    // read before any record, because later passes go back to them.
    c_.readInts(0, "file", dir_.files);
    c_.readInts(0, "texture_map", dir_.textureMaps);
    c_.readInts(0, "material", dir_.materials);
    c_.readInts(0, "vertexbuffer", dir_.vertexBuffers);
    c_.readInts(0, "trianglebuffer", dir_.triangleBuffers);
    c_.readInts(0, "mesh", dir_.meshes);
    c_.readInts(0, "camera", dir_.cameras);
    c_.readInts(0, "light", dir_.lights);
    c_.readInts(0, "bone", dir_.bones);
    c_.readInts(0, "node", dir_.nodes);
    c_.readInts(0, "layer", dir_.layers);

    if (!readList(dir_.files, m.files, &Parser::readFile) ||
        !readList(dir_.textureMaps, m.textureMaps, &Parser::readTextureMap) ||
        !readList(dir_.materials, m.materials, &Parser::readMaterial) ||
        !readList(dir_.vertexBuffers, m.vertexBuffers, &Parser::readVertexBuffer) ||
        !readList(dir_.triangleBuffers, m.triangleBuffers, &Parser::readTriangleBuffer) ||
        !readList(dir_.meshes, m.meshes, &Parser::readMesh) ||
        !readList(dir_.cameras, m.cameras, &Parser::readCamera) ||
        !readList(dir_.lights, m.lights, &Parser::readLight) ||
        !readList(dir_.bones, m.bones, &Parser::readBone) ||
        !readList(dir_.nodes, m.nodes, &Parser::readNode))
        return false;

    // The order matters from here: loops can be followed only once parents are in range, matrices
    // are looked up through checked references, and children are linked from the final parents.
    checkReferences();
    cutParentLoops();
    if (!addStillNodeMatrices())
        return false;
    addChildren();
    if (!addBoneNodes())
        return false;

    m.layerNames.reserve(dir_.layers.size());
    for (int32_t section : dir_.layers) {
        // Layer names bypass readList, so each is charged here, with 32 as the fixed part for the
        // string itself. This stops a layer list that repeats one section many times.
        if (!enter(section, 32))
            return false;
        m.layerNames.push_back(c_.text(section, "name"));
        copied(m.layerNames.back().size());
        if (budget_.exhausted())
            return false;
    }
    return !budget_.exhausted();
}

}  // namespace

// The parser writes straight into this model, so a refused file leaves it partly filled; assigning
// a new Scene3DN drops that and gives the caller an empty one.
bool Scene3DN::parse(const Container3DN& container, const MessageSink& log) {
    Parser parser(container, *this, log);
    if (parser.run())
        return true;
    if (log)
        log("3DN: the file lists its sections far more often than its size allows; load refused");
    *this = Scene3DN();
    return false;
}

bool Scene3DN::load(Tolm::IFile& file, const MessageSink& log) {
    // The container lives only for this call, which works because the readers copy names and data
    // into the model instead of pointing into it. If the read fails, the model is not touched.
    Container3DN container;
    if (!container.read(file)) {
        if (log)
            log("3DN: the file is truncated or its counts cannot fit in it; load refused");
        return false;
    }
    return parse(container, log);
}

}  // namespace Loader
