// The sign-in screen and the demo's hall of fame, loaded from the run folder through the real
// background loader onto the frame device and drawn as the game draws them. Each frame is kept
// as a PNG under the build tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"
#include "game/menus/DataHome.h"
#include "engine/files/TempFolder.h"
#include "engine/math/Screen.h"
#include "frame/RecordingEngine.h"
#include "render/RenderView.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/profile/SignInModul.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"
#include "render/RenderWindow.h"
#include "render/DeferredRelease.h"
#include "render/Render_DX9.h"
#include "scene/SceneFrame.h"
#include "startup/EngineStatics.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

// Draws two menu screens into a small off-screen target and judges them by counting pixels of a
// given colour between two columns. The fixture moves into the run folder, starts the engine,
// lends its own renderer and window to the global state, and undoes this after each test. A test
// loads a screen through the background loader, enters it, advances its layout, then renders one
// frame to pixels. Loading must finish before entering, and the loader must be at rest before
// teardown drops the screens. The run folder is a sibling of the path in TOLM_BIN: "/b/bin" gives
// "/b/run"; without the variable the compiled-in TOLM_RUN_DIR is used.
fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

// Pixels are packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF804020
// gives 128, 64 and 32. The top byte is ignored.
int red(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int green(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

// The pixels of the frame's columns [left, right) that pass the test.
template <class Test>
int countIn(const std::vector<uint32_t>& pixels, int width, int left, int right, Test test) {
    int count = 0;
    // The height follows from the pixel count, 230400 / 640 = 360, so width must be the width the
    // frame was drawn at and must not be zero.
    const int height = static_cast<int>(pixels.size()) / width;
    for (int y = 0; y < height; ++y)
        for (int x = left; x < right; ++x) count += test(pixels[static_cast<size_t>(y * width + x)]) ? 1 : 0;
    return count;
}

// The global renderer and the first render view hold the addresses of render_ and window_, so
// TearDown has to detach both before the fixture is destroyed.
class ScreenFrames : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it is checked here
        // before the device is used.
        if (HasFatalFailure()) return;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        // Kept before the chdir below, so that TearDown can put the process back for the tests
        // that follow.
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(runFolder().c_str()), 0) << runFolder();
        home_ = std::make_unique<DataHome>();
        ASSERT_TRUE(Tolm::Test::startRecordingEngine());
        // The engine started over its recording renderer; loads and draws go to the device.
        setRender(&render_);
        // The base fixture's target is handed over for release before the pointer is overwritten;
        // afterwards nothing here could reach it.
        deferredRelease(destination_);
        destination_ = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kScreenWidth, kScreenHeight, "screen");
        ASSERT_NE(destination_, nullptr);
        window_.desc().width = kScreenWidth;
        window_.desc().height = kScreenHeight;
        window_.desc().scale = 1.0f;
        Tolm::renderViews[0].setWindow(&window_);
        Tolm::screenAspect = static_cast<float>(kScreenWidth) / static_cast<float>(kScreenHeight);
        Tolm::loadFonts(Tolm::kUiScale);
        Tolm::localisation.load("en");
        Tolm::loadTweaks();
        registerStandardRecognizers();
        resetProfileList();
        guiFocusMode(kGuiPointerMode);
        GameState::instance()->players[0].active = 1;
        GameState::instance()->mainPlayerIndex = 0;
        Tolm::backgroundLoader().setPaused(false);
    }
    void TearDown() override {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        // Loads still in flight must end before the screens are unloaded. EXPECT rather than
        // ASSERT lets the rest of the cleanup run after a timeout.
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.isIdle(); }));
        for (Modul* screen : std::initializer_list<Modul*>{SignInModul::instance(), HallOfFameModul::instance()})
            if (screen->loaded) screen->unload();
        loader.setPaused(true);
        // Pausing is a request; the wait for sleep keeps the loader from running while the
        // singletons and the engine are taken down.
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        SignInModul::instance(true);
        HallOfFameModul::instance(true);
        resetProfileList();
        clearRecognizersForTests();
        Tolm::releaseFonts();
        GameState::instance(true);
        PlayerControls::instance(true);
        Tolm::Test::stopRecordingEngine();
        Tolm::renderViews[0].setWindow(nullptr);
        Tolm::screenAspect = 16.0f / 9.0f;
        setRender(nullptr);
        home_.reset();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        FrameTest::TearDown();
    }
    void loadScreen(Modul& screen) {
        // Loading goes on in the background after this call, so the end is polled for.
        screen.load();
        ASSERT_TRUE(Tolm::Test::eventually([&] { return screen.isLoaded(); }));
    }
    std::vector<uint32_t> frame(Modul& screen) {
        // Emptied first, so that the frame holds this screen's draws alone. The black clear colour
        // makes untouched pixels fail every colour test in these tests.
        queue_->reset();
        queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        Tolm::beginSceneFrame(nullptr, queue_);
        screen.render();
        Tolm::endSceneFrame();
        return drawFrame(kScreenWidth, kScreenHeight);
    }
    // All three channels must exceed 180, so a strongly coloured pixel fails on its weakest
    // channel, and exactly 180 fails too.
    static bool white(uint32_t p) { return red(p) > 180 && green(p) > 180 && blue(p) > 180; }

    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 360;
    Render_DX9 render_;  // not started: the pictures go to the fixture's device context
    RenderWindow window_;
    std::unique_ptr<DataHome> home_;
    std::string oldCwd_;
};

TEST_F(ScreenFrames, SignInListsTheGuestAndTheProfiles) {
    ASSERT_EQ(createProfile(u"ANN"), 0);
    ASSERT_EQ(createProfile(u"BOB"), 1);
    SignInModul& screen = *SignInModul::instance();
    loadScreen(screen);
    screen.player = 0;
    screen.enter();
    screen.layout.showAllExcept(0, {u"BTN_P4", u"BTN_P5", u"BTN_P6", u"BTN_P7", u"BTN_P8", u"BTN_P9", u"BTN_P10",
                                   u"LABEL_Info", u"LABEL_WiiControls", u"BTN_DELETE", u"LABEL_Loading", u"BTN_SELECT"});
    for (int i = 0; i < 40; ++i) screen.layout.updateAll();  // the labels' fades
    const std::vector<uint32_t> pixels = frame(screen);
    const std::string path = savePicture("SignIn_threeRows", pixels, kScreenWidth, kScreenHeight);
    // Checked after the picture is saved, so a wrong count still leaves an image to look at. Three
    // rows are the guest plus the two profiles created above.
    ASSERT_EQ(screen.rows.size(), 3u);
    // The rows stand on the left half, the new-profile button on the right; all carry text.
    EXPECT_GT(countIn(pixels, kScreenWidth, kScreenWidth / 8, kScreenWidth / 2, white), 20) << path;
    // Columns 384 to 575: the multiplication comes first, so the integer division loses nothing
    // here.
    EXPECT_GT(countIn(pixels, kScreenWidth, kScreenWidth * 6 / 10, kScreenWidth * 9 / 10, white), 5) << path;
    // Rows four to ten are hidden: the lower left holds no button.
    const int lowerRows = countIn(pixels, kScreenWidth, kScreenWidth / 8, kScreenWidth * 4 / 10, [](uint32_t p) {
        return blue(p) > 100 && red(p) < 140;  // the buttons' slate colour
    });
    EXPECT_GT(lowerRows, 0) << path;
}

TEST_F(ScreenFrames, HallOfFameShowsThePlacedPlayersRowInItsColour) {
    HallOfFameModul& screen = *HallOfFameModul::instance();
    loadScreen(screen);
    screen.loadScores();
    // Set before enter(), after which the test expects this score in the table.
    GameState::instance()->players[0].mission.score = 4800;
    screen.enter();
    for (int i = 0; i < 40; ++i) screen.layout.updateAll();
    const std::vector<uint32_t> pixels = frame(screen);
    const std::string path = savePicture("HallOfFame_placedSecond", pixels, kScreenWidth, kScreenHeight);
    // Rows count from zero, so row 1 is the second place.
    EXPECT_EQ(screen.table.row(1).score, 4800);
    // The second rank's number is drawn in player 1's red; the other ranks in white.
    const auto playerRed = [](uint32_t p) { return red(p) > 150 && green(p) < 110 && blue(p) < 110; };
    // Columns 80 to 159, where the rank numbers stand. White text cannot satisfy this count, since
    // its green and blue are far above 110.
    EXPECT_GT(countIn(pixels, kScreenWidth, kScreenWidth / 8, kScreenWidth / 4, playerRed), 3) << path;
    EXPECT_GT(countIn(pixels, kScreenWidth, kScreenWidth / 8, kScreenWidth * 6 / 10, white), 50) << path;
    EXPECT_TRUE(screen.layout.element(u"BTN_BACK")->isHidden()) << "hidden while the name is open";
}

}  // namespace
}  // namespace Tolm_render::Test
