#include "SceneText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace ModelTool {

namespace {

using Loader::Scene3DN;
using Tolm::Vec3;

struct Key {
    int frame = 0;
    Vec3 position;
    Vec3 target;
};

struct Builder {
    SceneText out;
    std::map<std::string, int> layers;
    std::map<std::string, int> materials;
    std::map<std::string, int> nodes;
    std::map<int, std::vector<Key>> keys;
    std::map<int, Vec3> cameraTargets;
    int layer = 0;

    Scene3DN& m() { return out.model; }
};

bool number(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(out);
}

Vec3 normalised(const Vec3& v) {
    const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return l > 0.0f ? Vec3{v.x / l, v.y / l, v.z / l} : v;
}

// A 3DN matrix (row-vector order, translation in the last row) with the given axes.
Tolm::Matrix44 placed(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& t) {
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
    Vec3 right = normalised(Tolm::cross(forward, Vec3{0, 0, 1}));
    if (right.x == 0 && right.y == 0 && right.z == 0) right = {1, 0, 0};
    const Vec3 up = Tolm::cross(right, forward);
    return placed(right, up, {-forward.x, -forward.y, -forward.z}, eye);
}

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

// A mesh of quads (four corners each, counter-clockwise seen from the front).
int addMesh(Builder& b, const std::vector<std::array<Vec3, 4>>& quads, int material) {
    Scene3DN::VertexBuffer vb;
    Scene3DN::TriangleBuffer tb;
    tb.vertexBuffer = static_cast<int32_t>(b.m().vertexBuffers.size());
    tb.lists.resize(1);
    tb.materials = {material};
    vb.uvw.resize(1);
    const Vec3 uv[4] = {{0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}};
    for (const auto& q : quads) {
        const int first = vb.vertexCount();
        const Vec3 n = normalised(Tolm::cross(Vec3{q[1].x - q[0].x, q[1].y - q[0].y, q[1].z - q[0].z},
                                        Vec3{q[2].x - q[0].x, q[2].y - q[0].y, q[2].z - q[0].z}));
        for (int i = 0; i < 4; ++i) {
            vb.positions.push_back(q[static_cast<std::size_t>(i)]);
            vb.normals.push_back(n);
            vb.uvw[0].push_back(uv[i]);
        }
        tb.lists[0].push_back({first, first + 1, first + 2});
        tb.lists[0].push_back({first, first + 2, first + 3});
    }
    b.m().vertexBuffers.push_back(vb);
    b.m().triangleBuffers.push_back(tb);
    Scene3DN::Mesh mesh;
    mesh.triangleBuffer = static_cast<int32_t>(b.m().triangleBuffers.size()) - 1;
    b.m().meshes.push_back(mesh);
    return static_cast<int>(b.m().meshes.size()) - 1;
}

std::vector<std::array<Vec3, 4>> boxQuads(float sx, float sy, float sz) {
    const float x = sx / 2, y = sy / 2, z = sz / 2;
    return {{{{-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}}},       // top
            {{{-x, y, -z}, {x, y, -z}, {x, -y, -z}, {-x, -y, -z}}},   // bottom
            {{{-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}}},   // -Y
            {{{x, y, -z}, {-x, y, -z}, {-x, y, z}, {x, y, z}}},       // +Y
            {{{x, -y, -z}, {x, y, -z}, {x, y, z}, {x, -y, z}}},       // +X
            {{{-x, y, -z}, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}}}};  // -X
}

std::string run(Builder& b, const std::vector<std::string>& w) {
    const std::string& op = w[0];
    std::vector<float> v;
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
    const auto material = [&](const std::string& name) {
        const auto found = b.materials.find(name);
        return found == b.materials.end() ? -1 : found->second;
    };
    if ((op == "fps" || op == "frames") && w.size() == 2 && numbers(1, 1)) {
        (op == "fps" ? b.m().fps : b.m().frames) = v[0];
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
    if (op == "material" && (w.size() == 3 || w.size() == 4)) {
        Scene3DN::Material mat;
        mat.name = w[1];
        b.m().materials.push_back(mat);
        b.materials[w[1]] = static_cast<int>(b.m().materials.size()) - 1;
        Tolm::SimpleScene_Internal::MaterialFileRecord record;
        record.name = w[1];
        record.shader = w[2];
        // The renderer takes the shader from the record's properties.
        record.properties = {{"shader", w[2]}};
        if (w.size() == 4) {
            Tolm::SimpleScene_Internal::MaterialFileParam texture;
            texture.name = "TexDiffuse";
            texture.type = 2;
            texture.path = w[3];
            record.params.push_back(texture);
        }
        b.out.materials.push_back(record);
        return {};
    }
    if (op == "box" && w.size() == 9 && numbers(2, 6)) {
        const int mat = material(w[8]);
        if (mat < 0) return "no material " + w[8];
        const int node = addNode(b, w[1], at({v[0], v[1], v[2]}));
        b.m().nodes[static_cast<std::size_t>(node)].mesh = addMesh(b, boxQuads(v[3], v[4], v[5]), mat);
        return {};
    }
    if (op == "plane" && w.size() == 8 && numbers(2, 5)) {
        const int mat = material(w[7]);
        if (mat < 0) return "no material " + w[7];
        const float x = v[3] / 2, y = v[4] / 2;
        const int node = addNode(b, w[1], at({v[0], v[1], v[2]}));
        b.m().nodes[static_cast<std::size_t>(node)].mesh = addMesh(b, {{{{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}}}}, mat);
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
        if (!light.isOmni && !light.isSpot && !light.isDirect) return "light kind is omni, spot or direct";
        light.color = {{v[0], v[1], v[2]}};
        light.intensity = {1.0f};
        light.range = {v[3]};
        light.innerAngle = {30.0f};
        light.outerAngle = {45.0f};
        b.m().lights.push_back(light);
        const int node = addNode(b, w[1], at({v[4], v[5], v[6]}));
        b.m().nodes[static_cast<std::size_t>(node)].light = static_cast<int32_t>(b.m().lights.size()) - 1;
        return {};
    }
    if (op == "key" && (w.size() == 6 || w.size() == 9) && numbers(2, w.size() - 2)) {
        const auto found = b.nodes.find(w[1]);
        if (found == b.nodes.end()) return "no node " + w[1];
        Key key;
        key.frame = static_cast<int>(v[0]);
        key.position = {v[1], v[2], v[3]};
        key.target = w.size() == 9 ? Vec3{v[4], v[5], v[6]} : key.position;
        b.keys[found->second].push_back(key);
        return {};
    }
    return "cannot read: " + op;
}

// One matrix per frame from the keys, held before the first and after the last.
void bakeKeys(Builder& b) {
    const int frames = std::max(1, static_cast<int>(b.m().frames));
    for (auto& [index, keys] : b.keys) {
        std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& k) { return a.frame < k.frame; });
        Scene3DN::Node& node = b.m().nodes[static_cast<std::size_t>(index)];
        const bool camera = node.camera != 0;
        node.matrices.clear();
        for (int f = 0; f < frames; ++f) {
            std::size_t next = 0;
            while (next < keys.size() && keys[next].frame < f) ++next;
            Key k;
            if (next == 0 || next == keys.size()) {
                k = keys[next == 0 ? 0 : keys.size() - 1];
            } else {
                const Key& a = keys[next - 1];
                const Key& c = keys[next];
                const float t = c.frame == a.frame ? 1.0f : static_cast<float>(f - a.frame) / static_cast<float>(c.frame - a.frame);
                const auto mix = [t](const Vec3& p, const Vec3& q) {
                    return Vec3{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, p.z + (q.z - p.z) * t};
                };
                k.position = mix(a.position, c.position);
                k.target = mix(a.target, c.target);
            }
            node.matrices.push_back(camera ? looking(k.position, k.target) : at(k.position));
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
        if (w.empty() || w[0][0] == '#') continue;
        const std::string problem = run(b, w);
        if (!problem.empty()) b.out.problems.push_back(std::to_string(i + 1) + ": " + problem);
    }
    if (b.m().layerNames.empty()) b.m().layerNames.push_back("0");
    bakeKeys(b);
    return std::move(b.out);
}

}  // namespace ModelTool
