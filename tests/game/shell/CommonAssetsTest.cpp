// The common overlay assets loaded from the sample layout of the run folder through the
// background loader: every notice and marker image ready, each player's rectangle the layout's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Eventually.h"
#include "frame/Engine.h"
#include "frame/RecordingEngine.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/state/CommonAssets.h"
#include "nullrender/NullRender.h"
#include "startup/EngineStatics.h"

namespace {


// The fixture works on process-wide state: the working directory, the recognizers, the engine and
// its background loader. SetUp moves to the run folder so that relative data paths start there,
// and TearDown undoes each step so that a later test in the same process starts clean.
class CommonAssetsLoad : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(TOLM_RUN_DIR), 0);
        registerStandardRecognizers();
        resetRunLoopForTests();
        ASSERT_TRUE(Tolm::Test::startRecordingEngine());
    }
    void TearDown() override {
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        // Pausing alone does not end a load already under way, so the wait for sleeping() makes
        // sure the loader's thread is idle before unload() gives the images back.
        loader.setPaused(true);
        EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
        if (CommonAssets* common = CommonAssets::instance()) common->unload();
        CommonAssets::instance(true);
        clearRecognizersForTests();
        Tolm::Test::stopRecordingEngine();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
    }

    std::string oldCwd_;
};

TEST_F(CommonAssetsLoad, TheSampleLayoutGivesEveryImageAndThePlayersRectangles) {
    Tolm_render::NullRender render;  // makes a texture of any file it is given
    CommonAssets* common = CommonAssets::instance();
    common->load();
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    // load() only queues requests; the loader's own thread serves them once it is not paused, so
    // the test polls isLoaded() before it looks at an image.
    loader.setPaused(false);
    ASSERT_TRUE(Tolm::Test::eventually([&] { return common->isLoaded(); }));

    Tolm::Image* const images[] = {common->infoBackground,          common->saveIcon,
                                   common->moveOutIcon,             common->newRankImage,
                                   common->controlSchemaBackground, common->disconnectedBackground,
                                   common->players[0].image,        common->players[1].image,
                                   common->players[2].image,        common->players[3].image};
    for (Tolm::Image* image : images) {
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isReady());
    }
    for (int p = 0; p < 4; ++p) {
        // The key ends in one character made from the index: p = 0 gives HELPER_P1 and p = 3 gives
        // HELPER_P4.
        const Tolm::WString key = u"HELPER_P" + Tolm::WString(1, static_cast<char16_t>(u'1' + p));
        EXPECT_EQ(common->players[p].rect, common->layout.helperRect(key)) << p;
    }
    ElementGUI* background = common->layout.element(u"CANVAS_PlayersBackground");
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->isShown()) << "shown at once on start";
}

TEST_F(CommonAssetsLoad, ALayoutWithoutThePlayersBackgroundStillStarts) {
    CommonAssets* common = CommonAssets::instance();
    // Without a load() first the layout has no such element, so start() has to cope with a null
    // lookup.
    common->start();
    EXPECT_EQ(common->layout.element(u"CANVAS_PlayersBackground"), nullptr);
}

}  // namespace
