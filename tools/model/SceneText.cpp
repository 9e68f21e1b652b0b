/*
 * Turns lines of scene text into a 3D model plus material records, collecting a message for each
 * line that could not be used. compileSceneText splits every line into words and hands them to
 * run, which appends nodes, meshes, bones, cameras, lights and materials to a shared Builder. The
 * lists are linked by index, and names resolve only to things declared on earlier lines. Keys are
 * only collected while lines are read; bakeKeys turns them into per-frame matrices at the end, so
 * it has to run after the last line.
 */
#include "SceneText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

namespace ModelTool {

namespace {

using Loader::Scene3DN;
using Tolm::Vec3;

// One sample of a node's motion. bakeKeys uses target only for nodes that have a camera; other
// nodes take just the position.
struct Key {
    int frame = 0;
    Vec3 position;
    Vec3 target;
};

// State carried from line to line. The maps hold list indices rather than pointers, because the
// model's vectors reallocate as they grow while an index stays valid.
struct Builder {
    SceneText out;
    std::map<std::string, int> layers;
    std::map<std::string, int> materials;
    std::map<std::string, int> nodes;
    std::map<std::string, int> bones;    // bone list index by name
    std::map<std::string, int> skinned;  // node of the skinned boxes by name
    // Keys by node index, in the order of their lines; bakeKeys sorts them by frame.
    std::map<int, std::vector<Key>> keys;
    std::map<int, Vec3> cameraTargets;
    // Index of the layer given to new nodes. Nodes declared before any layer line get 0, which is
    // the first layer the text names, or the "0" layer added at the end.
    int layer = 0;

    Scene3DN& m() { return out.model; }
};

// Accepts a word only if strtof consumes all of it, so "1.5" passes while "1.5x" and "" fail. The
// finite check also refuses "inf", "nan" and values too large for a float. On failure, out may
// still have been overwritten.
bool number(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(out);
}

// Both ends are included. Callers cast the value to an integer or store it as a count only after
// this check.
bool wholeIn(float value, int low, int high) {
    return value >= static_cast<float>(low) && value <= static_cast<float>(high) && std::floor(value) == value;
}

// A zero vector comes back unchanged instead of being divided by zero; looking relies on this to
// notice a view straight up or down.
Vec3 normalised(const Vec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// A 3DN matrix (row-vector order, translation in the last row) with the given axes.
Tolm::Matrix44 placed(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& t) {
    // Only the first three columns are written; the fourth keeps whatever Matrix44 starts with.
    Tolm::Matrix44 m;
    const Vec3 rows[4] = {x, y, z, t};
    for (int r = 0; r < 4; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

Tolm::Matrix44 at(const Vec3& p) { return placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, p); }

// A camera node looks along its local -Z with its local Y up.
Tolm::Matrix44 looking(const Vec3& eye, const Vec3& target) {
    const Vec3 forward = normalised({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    // Looking along +Y, forward (0,1,0) crossed with Z gives right (1,0,0), and up comes out as
    // (0,0,1).
    Vec3 right = normalised(Tolm::cross(forward, Vec3{0, 0, 1}));
    // A view parallel to Z leaves the cross product zero, so +X is taken as right. Looking
    // straight down then has +Y as its up direction.
    if (right.x == 0 && right.y == 0 && right.z == 0) right = {1, 0, 0};
    const Vec3 up = Tolm::cross(right, forward);
    return placed(right, up, {-forward.x, -forward.y, -forward.z}, eye);
}

// Appends a node with a single matrix, its declared place, which bakeKeys later reads back. A
// repeated name is allowed: the map then points at the newest node, so later key lines move that
// one.
int addNode(Builder& b, const std::string& name, const Tolm::Matrix44& matrix) {
    Scene3DN::Node node;
    node.name = name;
    node.layer = b.layer;
    node.matrices.push_back(matrix);
    b.m().nodes.push_back(node);
    const int index = static_cast<int>(b.m().nodes.size()) - 1;
    b.nodes[name] = index;
    return index;
}

// Appends quads (four corners each, counter-clockwise seen from the front) moved by offset to
// a mesh, on the triangle list of the material. With a bone (not 0), every new vertex is
// bound to it with full weight.
void appendQuads(Builder& b, int mesh, const std::vector<std::array<Vec3, 4>>& quads, const Vec3& offset,
                 int material, int bone) {
    Scene3DN::TriangleBuffer& tb =
        b.m().triangleBuffers[static_cast<std::size_t>(b.m().meshes[static_cast<std::size_t>(mesh)].triangleBuffer)];
    Scene3DN::VertexBuffer& vb = b.m().vertexBuffers[static_cast<std::size_t>(tb.vertexBuffer)];
    // materials and lists run in parallel: lists[i] holds the triangles drawn with materials[i].
    // Both must grow together.
    auto list = std::find(tb.materials.begin(), tb.materials.end(), material);
    if (list == tb.materials.end()) {
        tb.materials.push_back(material);
        tb.lists.emplace_back();
        // push_back may have moved the storage, so the old iterator can't be used any more.
        list = tb.materials.end() - 1;
    }
    std::vector<Loader::Triangle>& triangles = tb.lists[static_cast<std::size_t>(list - tb.materials.begin())];
    vb.uvw.resize(1);
    // One texture coordinate per corner in the quad's order. V is 1 at the first two corners and 0
    // at the last two, so each quad shows the whole texture once.
    const Vec3 uv[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    for (const auto& q : quads) {
        // Each quad gets four vertices of its own, because neighbouring faces need different
        // normals at a shared corner. A box therefore adds 24 vertices and 12 triangles.
        const int first = vb.vertexCount();
        // The offset is left out here since moving a quad doesn't change its normal. The corner
        // order decides which way it points.
        const Vec3 n = normalised(Tolm::cross(Vec3{q[1].x - q[0].x, q[1].y - q[0].y, q[1].z - q[0].z},
                                        Vec3{q[2].x - q[0].x, q[2].y - q[0].y, q[2].z - q[0].z}));
        for (int i = 0; i < 4; ++i) {
            const Vec3& p = q[static_cast<std::size_t>(i)];
            vb.positions.push_back({p.x + offset.x, p.y + offset.y, p.z + offset.z});
            vb.normals.push_back(n);
            vb.uvw[0].push_back(uv[i]);
        }
        triangles.push_back({first, first + 1, first + 2});
        triangles.push_back({first, first + 2, first + 3});
    }
    if (bone != 0) {
        vb.weights.resize(1);
        vb.bones.resize(1);
        // resize fills only the new entries, so vertices added earlier keep their bone. A second
        // box on the same mesh grows the lists from 24 to 48 and binds just entries 24 to 47 to
        // its own bone.
        vb.weights[0].resize(vb.positions.size(), 1.0f);
        vb.bones[0].resize(vb.positions.size(), bone);
    }
}

// An empty mesh with its own triangle and vertex buffers.
int addMesh(Builder& b, bool skinned) {
    Scene3DN::TriangleBuffer tb;
    // Taken before the buffer is appended, so the size is the index it will get. Vertex buffers
    // have no "none" entry: the first mesh is mesh 1 with triangle buffer 1 but vertex buffer 0.
    tb.vertexBuffer = static_cast<int32_t>(b.m().vertexBuffers.size());
    b.m().vertexBuffers.emplace_back();
    b.m().triangleBuffers.push_back(tb);
    Scene3DN::Mesh mesh;
    mesh.triangleBuffer = static_cast<int32_t>(b.m().triangleBuffers.size()) - 1;
    mesh.skinned = skinned ? 1 : 0;
    b.m().meshes.push_back(mesh);
    return static_cast<int>(b.m().meshes.size()) - 1;
}

// A node showing a new mesh of the quads.
void addMeshNode(Builder& b, const std::string& name, const Vec3& position, const std::vector<std::array<Vec3, 4>>& quads,
                 int material) {
    const int node = addNode(b, name, at(position));
    const int mesh = addMesh(b, false);
    b.m().nodes[static_cast<std::size_t>(node)].mesh = mesh;
    appendQuads(b, mesh, quads, {0, 0, 0}, material, 0);
}

// Six faces around the origin, from half sizes: a size of 2 gives corners at -1 and 1. The corner
// order makes each normal in appendQuads point outwards, so keep it when editing a face.
std::vector<std::array<Vec3, 4>> boxQuads(float sx, float sy, float sz) {
    const float x = sx / 2, y = sy / 2, z = sz / 2;
    return {{{{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}}},       // top
            {{{-x, y, -z}, {x, y, -z}, {x, -y, -z}, {-x, -y, -z}}},   // bottom
            {{{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}}},   // -Y
            {{{x, y, -z}, {-x, y, -z}, {-x, y, z}, {x, y, z}}},       // +Y
            {{{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}},       // +X
            {{{-x, y, -z}, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}}}};  // -X
}

// Carries out one instruction and returns an empty string, or a message on failure. Each refusal
// comes before the builder is changed, so a refused line leaves no half-made node or material. A
// known instruction with a wrong word count or an unreadable number matches no branch and ends at
// "cannot read". w must hold at least one word.
std::string run(Builder& b, const std::vector<std::string>& w) {
    const std::string& op = w[0];
    std::vector<float> v;
    // Replaces v with count numbers starting at word from. The conditions below test the
    // instruction and word count first, so v holds the numbers of the matching instruction when
    // its branch runs.
    const auto numbers = [&](std::size_t from, std::size_t count) {
        v.clear();
        if (w.size() < from + count) return false;
        for (std::size_t i = from; i < from + count; ++i) {
            float f = 0;
            if (!number(w[i], f)) return false;
            v.push_back(f);
        }
        return true;
    };
    // Gives -1 for an unknown name; declared materials start at 1 because entry 0 means none.
    const auto material = [&](const std::string& name) {
        const auto found = b.materials.find(name);
        return found == b.materials.end() ? -1 : found->second;
    };
    if (op == "fps" && w.size() == 2 && numbers(1, 1)) {
        if (!(v[0] > 0.0f)) return "fps must be above 0";
        b.m().fps = v[0];
        return {};
    }
    // Every frame is baked into each moving node, and a key track numbers at most
    // kMaxFrames frames, so longer animations are refused instead of running out of memory.
    if (op == "frames" && w.size() == 2 && numbers(1, 1)) {
        if (!wholeIn(v[0], 1, Scene3DN::kMaxFrames)) return "frames must be a whole number from 1 to " + std::to_string(Scene3DN::kMaxFrames);
        b.m().frames = v[0];
        return {};
    }
    if (op == "layer" && w.size() == 2) {
        const auto found = b.layers.find(w[1]);
        if (found != b.layers.end()) {
            b.layer = found->second;
        } else {
            b.layer = static_cast<int>(b.m().layerNames.size());
            b.layers[w[1]] = b.layer;
            b.m().layerNames.push_back(w[1]);
        }
        return {};
    }
    if (op == "material" && (w.size() == 3 || w.size() == 4 || w.size() == 8 || w.size() == 9) &&
        (w.size() < 8 || numbers(w.size() - 4, 4))) {
        // The game gives each material-file record to the first material of its name, so a
        // second material of one name would never get its record.
        if (b.materials.count(w[1]) != 0) return "material " + w[1] + " declared twice";
        // The word count tells the forms apart: 3 is name and shader, 4 adds a texture, 8 adds a
        // parameter without a texture, and 9 has both.
        const bool textured = w.size() == 4 || w.size() == 9;
        Scene3DN::Material mat;
        mat.name = w[1];
        b.m().materials.push_back(mat);
        b.materials[w[1]] = static_cast<int>(b.m().materials.size()) - 1;
        Tolm::SimpleScene_Internal::MaterialFileRecord record;
        record.name = w[1];
        record.shader = w[2];
        // The renderer takes the shader from the record's properties.
        record.properties = {{"shader", w[2]}};
        if (textured) {
            Tolm::SimpleScene_Internal::MaterialFileParam texture;
            texture.name = "TexDiffuse";
            texture.type = 2;
            texture.path = w[3];
            record.params.push_back(texture);
        }
        if (w.size() >= 8) {
            Tolm::SimpleScene_Internal::MaterialFileParam vector;
            // The parameter's name stands just before its four numbers at the end of the line:
            // word 3 of 8, or word 4 of 9.
            vector.name = w[w.size() - 5];
            vector.type = 1;
            std::copy(v.begin(), v.end(), vector.value);
            record.params.push_back(vector);
        }
        b.out.materials.push_back(record);
        return {};
    }
    if (op == "box" && (w.size() == 9 || w.size() == 10) && numbers(2, 6)) {
        const int mat = material(w[8]);
        if (mat < 0) return "no material " + w[8];
        if (w.size() == 9) {
            addMeshNode(b, w[1], {v[0], v[1], v[2]}, boxQuads(v[3], v[4], v[5]), mat);
            return {};
        }
        const auto bone = b.bones.find(w[9]);
        if (bone == b.bones.end()) return "no bone " + w[9];
        // Skinned vertices are in the model's space, so the node stays at the origin and
        // every box of one name joins its mesh.
        auto [found, added] = b.skinned.try_emplace(w[1], 0);
        if (added) {
            found->second = addNode(b, w[1], at({0, 0, 0}));
            b.m().nodes[static_cast<std::size_t>(found->second)].mesh = addMesh(b, true);
        }
        const int mesh = b.m().nodes[static_cast<std::size_t>(found->second)].mesh;
        appendQuads(b, mesh, boxQuads(v[3], v[4], v[5]), {v[0], v[1], v[2]}, mat, bone->second);
        return {};
    }
    if (op == "plane" && w.size() == 8 && numbers(2, 5)) {
        const int mat = material(w[7]);
        if (mat < 0) return "no material " + w[7];
        const float x = v[3] / 2, y = v[4] / 2;
        addMeshNode(b, w[1], {v[0], v[1], v[2]}, {{{{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}}}}, mat);
        return {};
    }
    if (op == "bone" && (w.size() == 5 || w.size() == 6) && numbers(2, 3)) {
        if (b.bones.count(w[1]) != 0) return "bone " + w[1] + " declared twice";
        int parent = 0;
        if (w.size() == 6) {
            const auto found = b.bones.find(w[5]);
            if (found == b.bones.end()) return "no bone " + w[5];
            // bones maps a name to the bone list, but a node's parent is a node index, so it is
            // looked up through the bone's node.
            parent = b.m().bones[static_cast<std::size_t>(found->second)].node;
        }
        const int node = addNode(b, w[1], at({v[0], v[1], v[2]}));
        Scene3DN::Bone bone;
        bone.node = node;
        // The bind pose is a pure translation, so its inverse is the negated position. For a bone
        // at (0,0,5), a vertex at (0,0,7) becomes (0,0,2) relative to the bone. Positions are in
        // model space, not relative to the parent bone.
        bone.inverseBind = at({-v[0], -v[1], -v[2]});
        b.m().bones.push_back(bone);
        const int index = static_cast<int>(b.m().bones.size()) - 1;
        b.m().nodes[static_cast<std::size_t>(node)].bone = index;
        b.m().nodes[static_cast<std::size_t>(node)].parent = parent;
        b.bones[w[1]] = index;
        return {};
    }
    if (op == "node" && w.size() == 5 && numbers(2, 3)) {
        addNode(b, w[1], at({v[0], v[1], v[2]}));
        return {};
    }
    if (op == "camera" && w.size() == 9 && numbers(2, 7)) {
        Scene3DN::Camera camera;
        camera.fovDegrees = {v[0]};
        b.m().cameras.push_back(camera);
        const int node = addNode(b, w[1], looking({v[1], v[2], v[3]}, {v[4], v[5], v[6]}));
        b.m().nodes[static_cast<std::size_t>(node)].camera = static_cast<int32_t>(b.m().cameras.size()) - 1;
        b.cameraTargets[node] = {v[4], v[5], v[6]};
        return {};
    }
    if (op == "light" && w.size() == 10 && numbers(3, 7)) {
        Scene3DN::Light light;
        light.isOmni = w[2] == "omni";
        light.isSpot = w[2] == "spot";
        light.isDirect = w[2] == "direct";
        // Checked before the light is appended, so an unknown kind leaves no light without a node.
        if (!light.isOmni && !light.isSpot && !light.isDirect) return "light kind is omni, spot or direct";
        light.color = {{v[0], v[1], v[2]}};
        light.intensity = {1.0f};
        light.range = {v[3]};
        // The text has no words for intensity or cone angles, so lights of every kind get these
        // fixed values.
        light.innerAngle = {30.0f};
        light.outerAngle = {45.0f};
        b.m().lights.push_back(light);
        const int node = addNode(b, w[1], at({v[4], v[5], v[6]}));
        b.m().nodes[static_cast<std::size_t>(node)].light = static_cast<int32_t>(b.m().lights.size()) - 1;
        return {};
    }
    // Six words give the frame and a position; nine add a target. The node must be declared on an
    // earlier line, but the frame may lie past the animation's length, where it still shapes the
    // interpolation leading up to it.
    if (op == "key" && (w.size() == 6 || w.size() == 9) && numbers(2, w.size() - 2)) {
        const auto found = b.nodes.find(w[1]);
        if (found == b.nodes.end()) return "no node " + w[1];
        if (!wholeIn(v[0], 0, Scene3DN::kMaxFrames - 1))
            return "a key's frame must be a whole number from 0 to " + std::to_string(Scene3DN::kMaxFrames - 1);
        Key key;
        key.frame = static_cast<int>(v[0]);
        key.position = {v[1], v[2], v[3]};
        key.target = w.size() == 9 ? Vec3{v[4], v[5], v[6]} : key.position;
        b.keys[found->second].push_back(key);
        return {};
    }
    return "cannot read: " + op;
}

// The key at a frame: held before the first and after the last, interpolated between.
Key keyAt(const std::vector<Key>& keys, int f) {
    std::size_t next = 0;
    while (next < keys.size() && keys[next].frame < f) ++next;
    if (next == 0 || next == keys.size()) return keys[next == 0 ? 0 : keys.size() - 1];
    // Here a.frame < f <= c.frame, so t is above 0 and at most 1, and a frame that has a key gets
    // that key's values.
    const Key& a = keys[next - 1];
    const Key& c = keys[next];
    const float t = c.frame == a.frame ? 1.0f : static_cast<float>(f - a.frame) / static_cast<float>(c.frame - a.frame);
    const auto mix = [t](const Vec3& p, const Vec3& q) {
        return Vec3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
    };
    Key k;
    k.position = mix(a.position, c.position);
    k.target = mix(a.target, c.target);
    return k;
}

// One matrix per frame for every node that has keys or a moving parent. A bone also moves by
// as much as its parent has moved from where it was declared, so a skeleton moves as one.
// Parents come before their children, so one pass in list order suffices.
void bakeKeys(Builder& b) {
    const int frames = std::max(1, static_cast<int>(b.m().frames));
    std::vector<Scene3DN::Node>& nodes = b.m().nodes;
    // Per moving node, how far it is from its declared place in each frame.
    std::map<int, std::vector<Vec3>> moves;
    // Node 0 stands for none and is skipped, so moves never has an entry for it and a parent of 0
    // adds no motion.
    for (int index = 1; index < static_cast<int>(nodes.size()); ++index) {
        Scene3DN::Node& node = nodes[static_cast<std::size_t>(index)];
        const auto keyed = b.keys.find(index);
        const auto parentMoves = moves.find(node.parent);
        // Nodes that don't move keep their single matrix instead of one per frame.
        if (keyed == b.keys.end() && parentMoves == moves.end()) continue;
        if (keyed != b.keys.end())
            std::stable_sort(keyed->second.begin(), keyed->second.end(),
                             [](const Key& a, const Key& k) { return a.frame < k.frame; });
        const Tolm::Matrix44& first = node.matrices.front();
        // Copied out before the matrices are cleared below, since first refers into that list.
        const Vec3 declared{first.m[3][0], first.m[3][1], first.m[3][2]};
        // Adding a map entry leaves parentMoves valid, because std::map doesn't move its other
        // entries.
        std::vector<Vec3>& moved = moves[index];
        node.matrices.clear();
        for (int f = 0; f < frames; ++f) {
            Key k;
            k.position = declared;
            if (keyed != b.keys.end()) k = keyAt(keyed->second, f);
            if (parentMoves != moves.end()) {
                const Vec3& by = parentMoves->second[static_cast<std::size_t>(f)];
                k.position = {k.position.x + by.x, k.position.y + by.y, k.position.z + by.z};
            }
            // Includes the parent's motion, so it passes down the whole chain. If the parent has
            // moved by (0,0,2), a child declared at (0,0,5) without keys lands at (0,0,7) and
            // hands (0,0,2) on to its own children.
            moved.push_back({k.position.x - declared.x, k.position.y - declared.y, k.position.z - declared.z});
            node.matrices.push_back(node.camera != 0 ? looking(k.position, k.target) : at(k.position));
        }
    }
}

}  // namespace

SceneText compileSceneText(const std::vector<std::string>& lines) {
    Builder b;
    // Entry 0 of these lists stands for none.
    b.m().fps = 30.0f;
    b.m().frames = 1.0f;
    b.m().nodes.resize(1);
    b.m().materials.resize(1);
    b.m().meshes.resize(1);
    b.m().triangleBuffers.resize(1);
    b.m().cameras.resize(1);
    b.m().lights.resize(1);
    b.m().bones.resize(1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        // Blank lines and comments are skipped but still counted, so the numbers in problems match
        // the source text. A "#" counts only at the start of the first word.
        if (w.empty() || w[0][0] == '#') continue;
        const std::string problem = run(b, w);
        if (!problem.empty()) b.out.problems.push_back(std::to_string(i + 1) + ": " + problem);
    }
    if (b.m().layerNames.empty()) b.m().layerNames.push_back("0");
    // Done once all lines are read, so a frames line counts wherever it stands. It also runs when
    // there were problems, so the caller has to look at problems before using the model.
    bakeKeys(b);
    // A member of a local isn't moved implicitly on return, so without std::move the whole model
    // would be copied.
    return std::move(b.out);
}

}  // namespace ModelTool
