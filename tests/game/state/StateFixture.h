#pragma once
// The game state in a fresh working folder with its own tuning file, texts and achievement
// definitions; every singleton it touches is gone again afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestDataFolder.h"
#include "audio/manager/SoundManager.h"
#include "game/menus/profile/SignInModul.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellFiles.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace StateTest {

class StateFixture : public ::testing::Test {
protected:
    // Tuning: id 2 (missions per campaign) and the four ammunition capacities; two
    // achievements; the guest's name.
    void SetUp() override {
        writeTuning("12", {"8", "12", "30", "16"});
        shell_.folder.write("data/achievements", "\"A one\" \"gold\" \"10\"\n\"A two\", \"bronze\", \"5\"\n");
        shell_.folder.write("data/localisation/en/texts.dat", "\"Gosc\" \"Guest\"\n\"PC_Achievements\" \"Trophies\"\n");
        shell_.folder.write("data/localisation/en/letters.dat", "abc\n");
        Tolm::localisation.load("en");
        loadAchievementDefinitions();
        // Sign-ins answer at once with the guest.
        SignInModul::instance()->answerWith(kResultDone, -1);
    }
    void TearDown() override {
        GameState::instance(true);
        PlayerControls::instance(true);
        SignInModul::instance(true);
        SoundManager::instance(true);
        clearAchievementDefinitions();
        resetProfileList();
        resetGuiState();
        writeTuning("0", {"8", "8", "8", "8"});
    }
    // The sample data's tuning file and achievement definitions in place of the test's own.
    void useSampleData() {
        const std::string content = testDataFolder() + "/../../content/data/";
        for (const char* name : {"game.twk", "achievements"})
            std::filesystem::copy_file(content + name, std::string("data/") + name,
                                       std::filesystem::copy_options::overwrite_existing);
        Tolm::loadTweaks();
        clearAchievementDefinitions();
        loadAchievementDefinitions();
    }
    void writeTuning(const std::string& perCampaign, const std::vector<std::string>& ammo) {
        std::string text = "header\n2:" + perCampaign + "\n";
        for (int i = 0; i < 4; ++i) text += std::to_string(191 + i) + ":" + ammo[static_cast<size_t>(i)] + "\n";
        shell_.folder.write("data/game.twk", text);
        Tolm::loadTweaks();
    }

    ShellFolder shell_;
};

}  // namespace StateTest
