// The options screen's pages at 1280 x 720, drawn through the frame pipeline and read back:
// the audio page's lit segments up to each level, grey ones on the muted bar, none above a
// level; the mouse and keyboard's controls help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MenuFrameFixture.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/Options.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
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
        pictures_.clear();  // before the device goes
        clearRecognizersForTests();
        MenuFrameTest::TearDown();
    }
    // The pictures straight from their files, in place of the background loader; every element
    // shown but the depth slider.
    void loadLayout(newOptions& options) {
        options.layout.load("data/menu/new/options/");
        std::vector<Tolm::WString> depthSlider;
        for (const auto& [name, element] : options.layout.elements()) {
            auto* canvas = dynamic_cast<guiCanvas*>(element);
            if (canvas == nullptr) continue;
            if (name.rfind(u"CANVAS_3D", 0) == 0) depthSlider.emplace_back(name);
            std::unique_ptr<Tolm::Image>& picture = pictures_[canvas->imagePath()];
            if (!picture) {
                picture = std::make_unique<Tolm::Image>();
                ASSERT_TRUE(picture->load(canvas->imagePath().c_str(), 8)) << canvas->imagePath();
            }
            canvas->setImage(picture.get());
        }
        options.layout.showAllExcept(0, depthSlider);
        options.pageVisibility = 1.0f;
        options.panelPosition = 1.0f;
    }
    std::vector<uint32_t> drawPage(newOptions& options, int width, int height) {
        queue_->reset();
        queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Tolm::beginSceneFrame(nullptr, queue_);
        options.drawPage();
        Tolm::endSceneFrame();
        return drawFrame(width, height);
    }

    std::map<std::string, std::unique_ptr<Tolm::Image>> pictures_;
};

TEST_F(OptionsAudioFrame, LitAndGreySegmentsWhereTheLayoutPutsThem) {
    constexpr int kWidth = 1280, kHeight = 720;
    useScreen(kWidth, kHeight);

    newOptions options;
    loadLayout(options);
    if (HasFatalFailure()) return;
    options.page = options.targetPage = newOptions::kPageAudio;
    options.working.masterVolume = 7;
    options.working.voiceVolume = 4;
    options.working.voiceMuted = 1;
    options.working.musicVolume = 10;
    const std::vector<uint32_t> pixels = drawPage(options, kWidth, kHeight);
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

// The mouse and keyboard's help on the sample texts: the legend's picture and one name to an
// action right of it, inside the panel. Looked at by hand; the layout is checked by the
// options pages' tests.
TEST_F(OptionsAudioFrame, TheMouseHelpStandsInsideThePanel) {
    constexpr int kWidth = 1280, kHeight = 720;
    useScreen(kWidth, kHeight);
    Tolm::loadFonts(Tolm::kUiScale);
    Tolm::localisation.load("en");
    newOptions options;
    loadLayout(options);
    if (HasFatalFailure()) return;
    // The names the screen's start gives the legend (the start itself needs the whole menu flow).
    const std::pair<const char16_t*, const char16_t*> names[] = {
        {u"LABEL_MyszkaFire", u"CtrlFire"},     {u"LABEL_MyszkaReload", u"CtrlReload"},
        {u"LABEL_MyszkaGrenade", u"CtrlGrenade"}, {u"LABEL_MyszkaAiming", u"CtrlAim"},
        {u"LABEL_MyszkaCoverL", u"CtrlCoverL"}, {u"LABEL_MyszkaCoverC", u"CtrlCoverC"},
        {u"LABEL_MyszkaCoverR", u"CtrlCoverR"}, {u"LABEL_MyszkaMenu", u"CtrlMenu"},
        {u"LABEL_MyszkaAlternativeFire", u"CtrlAltGrenade"}};
    for (const auto& [name, key] : names)
        if (auto* shown = dynamic_cast<guiLabel*>(options.layout.element(name)))
            shown->setText(Tolm::localisation.text(key), 1, 1, true);
    // The page header the start leaves blank here.
    if (auto* header = dynamic_cast<guiLabel*>(options.layout.element(u"LABEL_Header"))) header->setText(u"", 1, 1, true);
    options.controllerList = {{kControllerMouse, Tolm::localisation.text(u"PC_Mouse")}};
    options.shownHelpType = kControllerMouse;
    options.page = options.targetPage = newOptions::kPageControlsHelp;
    drawPage(options, kWidth, kHeight);  // the labels show the texts of the frame before
    const std::vector<uint32_t> pixels = drawPage(options, kWidth, kHeight);
    savePicture("OptionsMouseHelp", pixels, kWidth, kHeight);
    Tolm::releaseFonts();
    const auto* legend = dynamic_cast<const guiCanvas*>(options.layout.element(u"CANVAS_Myszka"));
    ASSERT_NE(legend, nullptr);
    const Tolm::Rect r = legend->rect();
    const float a = Tolm::screenAspect;
    int lit = 0;
    for (int y = static_cast<int>((r.y + 1.0f) * 0.5f * kHeight); y < static_cast<int>((r.y + r.height + 1.0f) * 0.5f * kHeight); ++y)
        for (int x = static_cast<int>((r.x + a) / (2.0f * a) * kWidth); x < static_cast<int>((r.x + r.width + a) / (2.0f * a) * kWidth); ++x)
            lit += channel(pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)], 16) > 0x60 ? 1 : 0;
    EXPECT_GT(lit, 0) << "the legend's picture is drawn";
}

}  // namespace
}  // namespace Tolm_render::Test
