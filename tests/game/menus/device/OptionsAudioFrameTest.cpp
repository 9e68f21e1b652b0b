// The options screen's audio page at 1280 x 720, drawn through the frame pipeline and read
// back: lit segments up to each level, grey ones on the muted bar, none above a level.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MenuFrameFixture.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/Options.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

class OptionsAudioFrame : public MenuFrameTest {
protected:
    void SetUp() override {
        MenuFrameTest::SetUp();
        registerStandardRecognizers();
    }
    void TearDown() override {
        clearRecognizersForTests();
        MenuFrameTest::TearDown();
    }
};

TEST_F(OptionsAudioFrame, LitAndGreySegmentsWhereTheLayoutPutsThem) {
    constexpr int kWidth = 1280, kHeight = 720;
    useScreen(kWidth, kHeight);

    newOptions options;
    options.layout.load("data/menu/new/options/");
    // The pictures straight from their files, in place of the background loader.
    std::map<std::string, std::unique_ptr<Tolm::Image>> pictures;
    std::vector<Tolm::WString> depthSlider;
    for (const auto& [name, element] : options.layout.elements()) {
        auto* canvas = dynamic_cast<guiCanvas*>(element);
        if (canvas == nullptr) continue;
        if (name.rfind(u"CANVAS_3D", 0) == 0) depthSlider.emplace_back(name);
        std::unique_ptr<Tolm::Image>& picture = pictures[canvas->imagePath()];
        if (!picture) {
            picture = std::make_unique<Tolm::Image>();
            ASSERT_TRUE(picture->load(canvas->imagePath().c_str(), 8)) << canvas->imagePath();
        }
        canvas->setImage(picture.get());
    }
    options.layout.showAllExcept(0, depthSlider);
    options.page = options.targetPage = newOptions::kPageAudio;
    options.pageVisibility = 1.0f;
    options.panelPosition = 1.0f;
    options.working.masterVolume = 7;
    options.working.voiceVolume = 4;
    options.working.voiceMuted = 1;
    options.working.musicVolume = 10;

    queue_->reset();
    queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    Tolm::beginSceneFrame(nullptr, queue_);
    options.drawPage();
    Tolm::endSceneFrame();
    const std::vector<uint32_t> pixels = drawFrame(kWidth, kHeight);
    savePicture("OptionsAudio", pixels, kWidth, kHeight);

    const auto pixelAt = [&](const Tolm::WString& name) {
        const auto* canvas = dynamic_cast<const guiCanvas*>(options.layout.element(name));
        const Tolm::Rect r = canvas->rect();
        const float a = Tolm::screenAspect;
        const int x = static_cast<int>((r.x + r.width * 0.5f + a) / (2.0f * a) * kWidth);
        const int y = static_cast<int>((r.y + r.height * 0.5f + 1.0f) * 0.5f * kHeight);
        return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
    };
    // The pipeline's tone curve darkens the pictures' colours; their hues stay.
    const auto lit = [&](uint32_t p) {
        return channel(p, 8) - channel(p, 16) > 50 && channel(p, 8) - channel(p, 0) > 50;
    };
    const auto grey = [&](uint32_t p) {
        return channel(p, 16) > 0x20 && std::abs(channel(p, 16) - channel(p, 8)) < 8 &&
               std::abs(channel(p, 8) - channel(p, 0)) < 8;
    };
    const struct {
        const char* bar;
        int level;
        bool muted;
    } bars[] = {{"Master", 7, false}, {"Voice", 4, true}, {"Music", 10, false}};
    for (const auto& bar : bars) {
        for (int i = 1; i <= 10; ++i) {
            const uint32_t p = pixelAt(Tolm::widen("CANVAS_" + std::string(bar.bar) + std::to_string(i)));
            SCOPED_TRACE(std::string(bar.bar) + " " + std::to_string(i));
            EXPECT_EQ(lit(p), i <= bar.level && !bar.muted);
            EXPECT_EQ(grey(p), i <= bar.level && bar.muted);
        }
    }
}

}  // namespace
}  // namespace Tolm_render::Test
