/*
 * Runs the tolm-model tool as a separate process on small scene texts and checks the files it
 * leaves, its exit status and its messages. Texts are written to a temporary folder, built there,
 * and the result is loaded either as an engine object or through the 3DN loader with a recorder
 * that keeps the bones and skinning. The later tests feed the tool input or output paths it has to
 * refuse and check what is on disk afterwards.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/FileSystem.h"
#include "engine/files/MemFile.h"
#include "engine/files/TempFolder.h"
#include "loader/tdn/Loader3DN.h"
#include "nullrender/NullRender.h"
#include "scene/MaterialFile.h"
#include "scene/object/Object.h"

namespace {

// The tool's exit status; its messages go to output when given.
int runModelTool(const std::string& arguments, std::string* output = nullptr) {
    // The environment variable names the folder holding the tool; without it the current folder is
    // used.
    const char* bin = std::getenv("TOLM_BIN");
    // popen hands the command to a shell, which splits the arguments at spaces. The redirection
    // brings error messages into the same pipe, as only standard output would be read otherwise.
    const std::string command = std::string(bin != nullptr ? bin : ".") + "/tolm-model " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[256];
    // Reads to the end even when the caller wants no text, so the tool can neither block on a full
    // pipe nor lose its reader halfway.
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;)
        if (output != nullptr) output->append(buffer, n);
    const int status = ::pclose(pipe);
    // A tool ended by a signal has no exit status. -1 cannot be mistaken for one, since those run
    // from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps the bones, skinned meshes and bone groups the 3DN loader reports.
class SkinRecorder : public Loader::ILoader::IOnLoad {
public:
    struct Bone {
        std::string name;
        std::string parent;
        Tolm::Vec3 rest;             // relative to the parent
        Tolm::Vec3 inverseBindMove;  // the inverse bind matrix's translation
    };
    // Indices and weights lie flat, bonesPerVertex values a vertex, so those of vertex v start at
    // v x bonesPerVertex.
    struct Mesh {
        std::vector<Tolm::Vec3> positions;
        std::vector<float> boneIndices, boneWeights;
        int bonesPerVertex = 0;
    };
    std::vector<Bone> bones;
    std::map<std::string, Mesh> meshes;  // by the name of the node showing it
    std::vector<std::vector<std::string>> groups;
    // Runs parallel to groups: entry i is the number of objects in group i.
    std::vector<int> groupObjectCounts;

    Loader::Handle onTexture(const Loader::TextureInfo*) override { return next(""); }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return next(""); }
    // Copies the arrays, as the info only points to them, and holds the mesh until an object gives
    // it a name. Meshes without skinning leave the index and weight lists empty.
    Loader::Handle onMesh(const Loader::MeshInfo* info) override {
        const Loader::MeshData& d = info->data;
        Mesh mesh;
        mesh.positions.assign(d.positions, d.positions + d.vertexCount);
        mesh.bonesPerVertex = d.bonesPerVertex;
        if (d.boneIndices != nullptr) {
            const size_t values = static_cast<size_t>(d.vertexCount * d.bonesPerVertex);
            mesh.boneIndices.assign(d.boneIndices, d.boneIndices + values);
            mesh.boneWeights.assign(d.boneWeights, d.boneWeights + values);
        }
        pendingMesh_ = std::move(mesh);
        return next("");
    }
    void onAnimation(const Loader::AnimationInfo*) override {}
    void onGroup(const Loader::GroupInfo* info) override {
        std::vector<std::string> names;
        // Turns handles back into names, which works because bones were reported, and so named,
        // before their group. A handle that was never given out would show up as an empty name.
        for (Loader::Handle bone : info->bones) names.push_back(names_[bone]);
        groups.push_back(names);
        groupObjectCounts.push_back(info->objects.size());
    }
    Loader::Handle onLight(const Loader::LightInfo* info) override { return next(name(*info)); }
    Loader::Handle onObject(const Loader::ObjectInfo* info) override {
        // Takes the mesh reported last, so this relies on an object following its mesh. It is
        // copied, not moved, and a second object of the same name would replace the first.
        meshes[name(*info)] = pendingMesh_;
        return next(name(*info));
    }
    Loader::Handle onBone(const Loader::BoneInfo* info) override {
        // A root bone has no such property and is recorded with an empty parent. A parent has to
        // be reported before its children for its name to be found.
        const Loader::Property* parent = info->properties.find("parent");
        bones.push_back({name(*info), parent != nullptr ? names_[parent->handle()] : std::string(), info->translation,
                         info->inverseBind.translation()});
        return next(name(*info));
    }
    Loader::Handle onNode(const Loader::NodeInfo* info) override { return next(name(*info)); }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return next(""); }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return next(""); }

private:
    static std::string name(const Loader::NodeInfo& info) {
        const Loader::Property* found = info.properties.find("name");
        return found != nullptr ? found->text() : "";
    }
    // Counts from 1, so no handle is null. The value is only a key into names_ and is never
    // followed as a pointer.
    Loader::Handle next(const std::string& name) {
        const auto handle = reinterpret_cast<Loader::Handle>(++count_);
        names_[handle] = name;
        return handle;
    }
    size_t count_ = 0;
    std::map<Loader::Handle, std::string> names_;
    Mesh pendingMesh_;
};

// A scene text compiles to a model whose nodes, layers, camera and keys load back, with its
// material file beside it.
TEST(ModelBuild, SceneTextBecomesAModelAndItsMaterialFile) {
    Tolm_render::NullRender render;
    TempFolder folder;
    // Nodes belong to the layer line above them. The name door is used for a layer and for a box,
    // and the box moves from height 1 at frame 0 to 3 at frame 20.
    const std::string source = folder.write("yard.scene",
                                            "fps 10\n"
                                            "frames 21\n"
                                            "material stone mat_Common.fx /textures/stone.dds\n"
                                            "material glass mat_SelfLit.fx GlowColor 1 0.8 0.5 2\n"
                                            "layer world\n"
                                            "plane ground 0 0 0 10 10 stone\n"
                                            "box crate 1 2 0.5 1 1 1 stone\n"
                                            "camera Cam 60 0 -10 2 0 0 1\n"
                                            "layer door\n"
                                            "box door 0 5 1 2 0.2 2 stone\n"
                                            "key door 0 0 5 1\n"
                                            "key door 20 0 5 3\n");
    const std::string out = folder.file("yard.3DN");
    ASSERT_EQ(runModelTool("build " + source + " " + out), 0);

    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(out, 3));
    ASSERT_NE(file, nullptr);
    Tolm::Object model;
    ASSERT_TRUE(model.load(file.get(), Tolm::Object::kKeepQueryGeometry, nullptr));
    ASSERT_TRUE(model.isReady());
    EXPECT_EQ(model.fps(), 10.0f);
    // Only world and door are declared, and the tool adds no layer of its own.
    ASSERT_EQ(model.getLayerCount(), 2);
    EXPECT_STREQ(model.getLayerName(1), "door");
    const int door = model.findNode("door");
    ASSERT_GE(door, 0);
    Tolm::Object::NodeInfo info;
    model.getNodeInfo(door, &info);
    EXPECT_EQ(info.layer, 1);
    // A box has four vertices of its own for each of six faces, 6 x 4 = 24.
    EXPECT_EQ(info.vertexCount, 24);
    // Keys are joined linearly: at frame 10 the height is 1 + 2 x 10 / 20 = 2, and at frame 15 it
    // is 2.5.
    EXPECT_NEAR(model.getNodeTransform(door, 10.0f).translation().z, 2.0f, 1e-4f);
    EXPECT_NEAR(model.getNodeTransform(door, 15.0f).translation().z, 2.5f, 1e-4f);
    EXPECT_EQ(Tolm::nodeExtent(model, model.findNode("crate")).x, 1.0f);

    // The camera at (0, -10, 2) looks towards the origin: the view's forward axis is +Y.
    Tolm::Matrix44 view;
    float fov = 0;
    model.getCameraFromNode(0.0f, "Cam", &view, &fov, 1.0f);
    // Column 0 holds the forward axis. From (0, -10, 2) to the target (0, 0, 1) the direction is
    // (0, 10, -1), and 10 / sqrt(101) is 0.995.
    EXPECT_NEAR(view.m[1][0], 0.995f, 0.001f);
    // Column 3 holds the camera's position, not its negative.
    EXPECT_NEAR(view.m[1][3], -10.0f, 1e-4f);

    // The material file's name is the model's path with mat added, here yard.3DNmat.
    std::unique_ptr<Tolm::IFile> materials(Tolm::FileSystem::instance().open(out + "mat", 3));
    ASSERT_NE(materials, nullptr);
    Tolm::SimpleScene_Internal::MaterialFileReader reader(*materials);
    std::vector<std::string> names;
    ASSERT_TRUE(reader.readHeader(names));
    // Names come in the order the scene text declares them.
    EXPECT_EQ(names, (std::vector<std::string>{"stone", "glass"}));
    // What each record hands a material builder, one text a call.
    struct Recorder final : Tolm::SimpleScene_Internal::SimpleMaterialBuilder {
        void begin(const char* material, const char* shader) override {
            calls.push_back(std::string("begin ") + material + " " + shader);
        }
        // Ignored, so the expected list below holds only the start of a material, its textures and
        // its vectors.
        void setProperty(const char*, const char*) override {}
        void addTexture(const char* name, const char* path, std::int32_t, std::int32_t) override {
            calls.push_back(std::string("texture ") + name + " " + path);
        }
        void addVector(const char* name, const float value[4]) override {
            std::ostringstream text;
            // Streams print six significant digits by default, so the float nearest to 0.8 comes
            // out as 0.8 and can be compared as text.
            text << "vector " << name << " " << value[0] << " " << value[1] << " " << value[2] << " " << value[3];
            calls.push_back(text.str());
        }
        std::vector<std::string> calls;
    } recorder;
    ASSERT_TRUE(reader.readRecord("stone", recorder));
    ASSERT_TRUE(reader.readRecord("glass", recorder));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"begin stone mat_Common.fx", "texture TexDiffuse /textures/stone.dds",
                                                        "begin glass mat_SelfLit.fx", "vector GlowColor 1 0.8 0.5 2"}));
}

// A skeleton of three bones with boxes skinned to them: the loader reports the bones with
// their parents and bind poses, one group of them, and vertices bound with full weight to
// the bone of their box; a bone's keys carry its children along.
TEST(ModelBuild, BonesAndSkinnedBoxesReachTheLoader) {
    TempFolder folder;
    // Bone positions are given in the model's space, not relative to the parent. A box names its
    // material and then its bone, and ALL is declared three times on purpose to gather several
    // boxes under one node.
    const std::string source = folder.write("figure.scene",
                                            "frames 11\n"
                                            "material skin mat_Common.fx\n"
                                            "layer body\n"
                                            "bone hips 0 0 1\n"
                                            "bone spine 0 0 1.5 hips\n"
                                            "bone neck 0 0 2 spine\n"
                                            "box ALL 0 0 0.5 1 1 1 skin hips\n"
                                            "box ALL 0 0 1.25 0.8 0.8 0.5 skin spine\n"
                                            "box ALL 0 0 1.75 0.4 0.4 0.5 skin neck\n"
                                            "layer zone\n"
                                            "box head 0 0 1.75 0.4 0.4 0.5 skin neck\n"
                                            "key hips 0 0 0 1\n"
                                            "key hips 10 0 0 0\n");
    const std::string out = folder.file("figure.3DN");
    ASSERT_EQ(runModelTool("build " + source + " " + out), 0);
    std::vector<uint8_t> bytes = readBytes(out);
    // The file reads from the vector's memory, which therefore has to stay unchanged until loading
    // is done.
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "figure.3DN");
    Loader::Loader3DN loader(&file, 1, false, nullptr);
    SkinRecorder r;
    ASSERT_TRUE(loader.load(&r));

    ASSERT_EQ(r.bones.size(), 3u);
    // Rest is the height above the parent and unbind the negative of the height in the model: the
    // spine at 1.5 over hips at 1 gives 0.5 and -1.5.
    const struct {
        const char* name;
        const char* parent;
        float rest, unbind;
    } bones[] = {{"hips", "", 1.0f, -1.0f}, {"spine", "hips", 0.5f, -1.5f}, {"neck", "spine", 0.5f, -2.0f}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(bones[i].name);
        EXPECT_EQ(r.bones[i].name, bones[i].name);
        EXPECT_EQ(r.bones[i].parent, bones[i].parent);
        EXPECT_NEAR(r.bones[i].rest.z, bones[i].rest, 1e-5f);
        EXPECT_NEAR(r.bones[i].inverseBindMove.z, bones[i].unbind, 1e-5f);
    }
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0], (std::vector<std::string>{"hips", "spine", "neck"}));
    // The two skinned nodes, ALL and head, share the one group.
    EXPECT_EQ(r.groupObjectCounts[0], 2);

    // The three boxes of ALL are one mesh in the model's space; the half width of a box tells
    // its bone.
    const SkinRecorder::Mesh& all = r.meshes["ALL"];
    // Three boxes of 24 vertices each.
    ASSERT_EQ(all.positions.size(), 72u);
    ASSERT_EQ(all.bonesPerVertex, 4);
    ASSERT_EQ(all.boneIndices.size(), 72u * 4);
    // Widths 1, 0.8 and 0.4 are halved, and the bones are numbered in the order they are declared:
    // hips 0, spine 1, neck 2.
    const std::map<float, float> boneOfHalfWidth{{0.5f, 0.0f}, {0.4f, 1.0f}, {0.2f, 2.0f}};
    for (size_t v = 0; v < all.positions.size(); ++v) {
        // The boxes are centred on x = 0, so every vertex lies half a width away from it. Rounding
        // to one decimal gives exactly the float used as the key, which an exact lookup needs.
        const float half = std::round(std::fabs(all.positions[v].x) * 10.0f) / 10.0f;
        ASSERT_EQ(boneOfHalfWidth.count(half), 1u) << v;
        EXPECT_EQ(all.boneIndices[v * 4], boneOfHalfWidth.at(half)) << v;
        // The first of the four influences carries the full weight and the next one none.
        EXPECT_EQ(all.boneWeights[v * 4], 1.0f) << v;
        EXPECT_EQ(all.boneWeights[v * 4 + 1], 0.0f) << v;
    }
    const SkinRecorder::Mesh& head = r.meshes["head"];
    ASSERT_EQ(head.boneIndices.size(), 24u * 4);
    // The number counts within the whole skeleton, so the neck is 2 here too, although this mesh
    // uses no other bone.
    for (size_t v = 0; v < 24; ++v) EXPECT_EQ(head.boneIndices[v * 4], 2.0f) << v;
    // The box is centred at 1.75 and is 0.5 high, so its top is at 2. Skinned vertices are stored
    // in the model's space.
    EXPECT_NEAR(head.positions[0].z, 2.0f, 1e-5f);

    Tolm_render::NullRender render;
    std::unique_ptr<Tolm::IFile> model(Tolm::FileSystem::instance().open(out, 3));
    Tolm::Object object;
    ASSERT_TRUE(object.load(model.get(), 0, nullptr));
    ASSERT_TRUE(object.isReady());
    const int neck = object.findNode("neck");
    ASSERT_GE(neck, 0);
    EXPECT_NEAR(object.getNodeTransform(neck, 0.0f).translation().z, 2.0f, 1e-4f);
    // Only the hips have keys. At frame 5 they are at 0.5, and the two bones above add 0.5 each,
    // which puts the neck at 1.5.
    EXPECT_NEAR(object.getNodeTransform(neck, 5.0f).translation().z, 1.5f, 1e-4f);
    // The last key closes the loop, so frame 9 is the last before it starts again.
    EXPECT_NEAR(object.getNodeTransform(neck, 9.0f).translation().z, 1.1f, 1e-4f);
    // The skinned node itself stays at the model's origin; only the bones move.
    EXPECT_NEAR(object.getNodeTransform(object.findNode("ALL"), 9.0f).translation().z, 0.0f, 1e-6f);
}

TEST(ModelBuild, LinesItCannotUseFailTheBuild) {
    // Each line is tried as the third of a scene, so every message starts with 3. The names skin
    // and hips are already declared above it, which is what makes the repeated declarations fail
    // and lets the box with an unknown bone get past its material.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"box crate 1 2 0.5 1 1 1 nomaterial", "3: no material nomaterial"},
        {"material glow mat_SelfLit.fx GlowColor 1 1 bright 1", "3: cannot read: material"},
        {"sphere s 1", "3: cannot read: sphere"},
        {"box arm 0 0 1 1 1 1 skin elbow", "3: no bone elbow"},
        {"bone spine 0 0 1.5 pelvis", "3: no bone pelvis"},
        {"bone hips 0 0 2", "3: bone hips declared twice"},
        {"material skin mat_SelfLit.fx", "3: material skin declared twice"},
        {"bone spine 0 0 high hips", "3: cannot read: bone"},
        // Every frame is baked, so a mistyped length would ask for gigabytes.
        {"frames 100000000", "3: frames must be a whole number from 1 to 65536"},
        {"frames 2.5", "3: frames must be a whole number from 1 to 65536"},
        {"frames 0", "3: frames must be a whole number from 1 to 65536"},
        {"fps 0", "3: fps must be above 0"},
        {"fps -30", "3: fps must be above 0"},
        {"key hips 1e20 0 0 0", "3: a key's frame must be a whole number from 0 to 65535"},
        {"key hips -1 0 0 0", "3: a key's frame must be a whole number from 0 to 65535"},
    };
    TempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string source =
            folder.write("bad.scene", std::string("material skin mat_Common.fx\nbone hips 0 0 1\n") + c.line + "\n");
        std::string output;
        EXPECT_EQ(runModelTool("build " + source + " " + folder.file("bad.3DN"), &output), 1);
        // Compares the whole output, so a second message after the first would fail the case as
        // well.
        EXPECT_EQ(output, source + ":" + c.message + "\n");
    }
}

// The model is what a build waits for: when its material file cannot be written the run fails
// without writing the model, so the next build runs again rather than taking a model whose
// materials are missing or stale.
TEST(ModelTool, AMaterialFileThatCannotBeWrittenLeavesNoModel) {
    TempFolder folder;
    const std::string source = folder.write("box.scene", "material skin mat_Common.fx\nbox b 0 0 0 1 1 1 skin\n");
    // A folder at the material file's path keeps it from being opened for writing, which works
    // whatever rights the test runs with.
    std::filesystem::create_directories(folder.file("box.3dnmat"));
    std::string output;
    EXPECT_EQ(runModelTool("build " + source + " " + folder.file("box.3dn"), &output), 1);
    // The message has to name the file that could not be written, not the model that was asked
    // for.
    EXPECT_NE(output.find("box.3dnmat"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(folder.file("box.3dn")));
}

// An output that names the scene text itself, or whose material file would (a slip in a build
// script), would replace the source by what was built from it: the run is refused and the
// source kept.
TEST(ModelTool, ABuildOverItsOwnSourceIsRefused) {
    TempFolder folder;
    const std::string text = "material skin mat_Common.fx\nbox b 0 0 0 1 1 1 skin\n";
    // In the first case the output is the source itself. In the second the source is named
    // box.3dnmat, which is where the materials of box.3dn would go.
    for (const char* name : {"box.scene", "box.3dnmat"}) {
        const std::string source = folder.write(name, text);
        const std::string out = std::string(name) == "box.scene" ? source : folder.file("box.3dn");
        std::string output;
        EXPECT_EQ(runModelTool("build " + source + " " + out, &output), 1) << name;
        EXPECT_NE(output.find("would overwrite"), std::string::npos) << output;
        // Compared byte by byte, since a source that was emptied or rewritten would still exist.
        EXPECT_EQ(readBytes(source), std::vector<uint8_t>(text.begin(), text.end())) << name;
        // In the second case the model's own path is free, yet the refusal has to come before
        // anything is written there.
        EXPECT_FALSE(std::filesystem::exists(folder.file("box.3dn")));
    }
}

}  // namespace
