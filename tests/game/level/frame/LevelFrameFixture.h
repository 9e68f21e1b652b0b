#pragma once
// Level data drawn through the whole frame: the pipeline tests' device with a window of the
// frame's size, and material textures looked up under the run folder's data root. Models load
// from the run folder that the build fills.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FrameFixture.h"
#include "engine/files/FileSystem.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/materials/TextureMap.h"
#include "scene/object/Object.h"

namespace Tolm_render::Test {

inline std::filesystem::path runFolderOfBuild() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? std::filesystem::path(bin).parent_path() / "run" : std::filesystem::path(TOLM_RUN_DIR);
}

class LevelFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        setRender(&render_);
        window_.desc().width = kWidth;
        window_.desc().height = kHeight;
        Tolm::renderViews[0].setWindow(&window_);
        TextureMap::instance().setRootPath((runFolderOfBuild() / "data").string());
    }
    // Subclasses free what they made on the device first.
    void TearDown() override {
        TextureMap::instance().setRootPath("");
        Tolm::renderViews[0].setWindow(nullptr);
        setRender(nullptr);
        FrameTest::TearDown();
    }
    // Loads a model of the run folder (a path under it) with its materials prepared.
    void loadModel(Tolm::Object& model, const std::string& path) {
        std::unique_ptr<Tolm::IFile> file(
            Tolm::FileSystem::instance().open((runFolderOfBuild() / path).string(), 3));
        ASSERT_NE(file, nullptr) << path;
        ASSERT_TRUE(model.load(file.get(), Tolm::Object::kPrepareMaterials, nullptr)) << path;
        ASSERT_TRUE(model.isReady()) << path;
    }

    Render_DX9 render_;  // not started: its loads go to the fixture's device context
    RenderWindow window_;
};

}  // namespace Tolm_render::Test
