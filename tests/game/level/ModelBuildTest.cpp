#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/files/FileSystem.h"
#include "engine/files/MemFile.h"
#include "engine/files/TempFolder.h"
#include "nullrender/NullRender.h"
#include "scene/MaterialFile.h"
#include "scene/object/Object.h"

namespace {

int runModelTool(const std::string& arguments) {
    const char* bin = std::getenv("TOLM_BIN");
    const std::string command = std::string(bin != nullptr ? bin : ".") + "/tolm-model " + arguments + " 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A scene text compiles to a model whose nodes, layers, camera and keys load back, with its
// material file beside it.
TEST(ModelBuild, SceneTextBecomesAModelAndItsMaterialFile) {
    Tolm_render::NullRender render;
    TempFolder folder;
    const std::string source = folder.write("yard.scene",
                                            "fps 10\n"
                                            "frames 21\n"
                                            "material stone mat_Common.fx /textures/stone.dds\n"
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
    ASSERT_EQ(model.getLayerCount(), 2);
    EXPECT_STREQ(model.getLayerName(1), "door");
    const int door = model.findNode("door");
    ASSERT_GE(door, 0);
    Tolm::Object::NodeInfo info;
    model.getNodeInfo(door, &info);
    EXPECT_EQ(info.layer, 1);
    EXPECT_EQ(info.vertexCount, 24);
    EXPECT_NEAR(model.getNodeTransform(door, 10.0f).translation().z, 2.0f, 1e-4f);
    EXPECT_NEAR(model.getNodeTransform(door, 15.0f).translation().z, 2.5f, 1e-4f);
    EXPECT_EQ(Tolm::nodeExtent(model, model.findNode("crate")).x, 1.0f);

    // The camera at (0, -10, 2) looks towards the origin: the view's forward axis is +Y.
    Tolm::Matrix44 view;
    float fov = 0;
    model.getCameraFromNode(0.0f, "Cam", &view, &fov, 1.0f);
    EXPECT_NEAR(view.m[1][0], 0.995f, 0.001f);
    EXPECT_NEAR(view.m[1][3], -10.0f, 1e-4f);

    std::unique_ptr<Tolm::IFile> materials(Tolm::FileSystem::instance().open(out + "mat", 3));
    ASSERT_NE(materials, nullptr);
    Tolm::SimpleScene_Internal::MaterialFileReader reader(*materials);
    std::vector<std::string> names;
    ASSERT_TRUE(reader.readHeader(names));
    EXPECT_EQ(names, std::vector<std::string>{"stone"});
}

TEST(ModelBuild, LinesItCannotUseFailTheBuild) {
    TempFolder folder;
    const std::string source = folder.write("bad.scene", "box crate 1 2 0.5 1 1 1 nomaterial\nsphere s 1\n");
    EXPECT_EQ(runModelTool("build " + source + " " + folder.file("bad.3DN")), 1);
}

}  // namespace
