// The upgrade tree: what a profile is offered, buying, resetting, rank-up mode and the save
// on leaving.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "game/combat/weapons/PlayerWeapons.h"
#include "game/menus/MenuScreens.h"
#include "game/shell/GuiState.h"
#include "game/shell/LogicalButtons.h"
#include "game/shell/ScreenResults.h"

namespace ProfileScreensTest {
namespace {

// Buys and resets tiers on the upgrade screen and checks the profile in memory, the offered slots
// and the saved file. A slot's suffix is branch then tier, so 12 is the profile's pair {1, 2};
// tiers are bought in order at one point each. open() sets the points and waits for both fades,
// and buy() spends them through a click. A purchase changes the profile at once, while the offers
// follow on the next tick and the file only when the screen is left. Upgrades and rankUpMode must
// be set before open().
class UpgradeTree : public ScreenTest<newUpgradeTree> {
protected:
    void open(int points) {
        player().profile.armoryPoints = points;
        screen().player = 0;
        enter(screen());
        ticksUntilShown(screen());
        // The tree fades in separately from the panel that ticksUntilShown() waits for. The loop
        // is bounded, so a fade that stalls fails the assertion instead of hanging.
        for (int i = 0; i < 60 && screen().treeFade < 1.0f; ++i) tick(screen());
        ASSERT_EQ(screen().treeFade, 1.0f);
        screen().placePanel();
    }
    guiButton* slot(int suffix) { return Elements::button(layout(), u"BTN_Slot" + ProfileScreens::number(suffix)); }
    // The slots that can be bought now.
    std::set<int> offered() {
        std::set<int> found;
        // Branches 1 and 3 have four tiers, 2 and 4 have three. A slot that is not on offer cannot
        // take the focus, and that is what is tested here.
        for (int suffix : {11, 12, 13, 14, 21, 22, 23, 31, 32, 33, 34, 41, 42, 43})
            if (slot(suffix)->canFocus()) found.insert(suffix);
        return found;
    }
    std::string savedProfile() {
        std::string folder;
        EXPECT_TRUE(profileFolder(folder));
        // The main player's profile is in slot 0. A missing file reads as an empty string, which a
        // later test uses to show that nothing has been saved yet.
        return bytesOf(folder + "/00.prof");
    }
    // The click is set directly, whether or not the slot is on offer, so tests can also press a
    // hidden one. After the second tick the offers, the focus and the canvases match the purchase.
    void buy(int suffix) {
        slot(suffix)->clicked = true;
        tick(screen());
        tick(screen());  // the rebuild
        screen().placePanel();
    }
};

TEST_F(UpgradeTree, FreshProfileIsOfferedEachBranchsNextTierAndBuyingMovesTheSelectionOn) {
    open(2);
    // A fresh profile owns 11 and 31, so branches 1 and 3 offer their second tier and branches 2
    // and 4 their first.
    EXPECT_EQ(offered(), (std::set<int>{12, 21, 32, 41}));
    EXPECT_TRUE(slot(12)->isFocused()) << "the first branch's offer";
    EXPECT_EQ(slot(21)->up(), slot(12));
    EXPECT_EQ(slot(32)->down(), slot(41));
    EXPECT_EQ(alpha(layout(), u"CANVAS_Upgraded11"), 1.0f);
    EXPECT_EQ(alpha(layout(), u"CANVAS_Blocked13"), 1.0f);
    EXPECT_EQ(labelText(layout(), u"LABEL_ArmoryPoints"), u"Armory points: 2");

    buy(12);
    EXPECT_EQ(player().profile.armoryPoints, 1);
    // The two starters fill entries 0 and 1, so the first purchase lands in entry 2.
    EXPECT_EQ(player().profile.upgrades[2], (Upgrade{1, 2}));
    EXPECT_EQ(offered(), (std::set<int>{13, 21, 32, 41}));
    EXPECT_TRUE(slot(13)->isFocused());
    EXPECT_FALSE(slot(12)->isFocused());
    EXPECT_EQ(alpha(layout(), u"CANVAS_Upgraded12"), 1.0f);

    buy(41);
    EXPECT_EQ(player().profile.armoryPoints, 0);
    EXPECT_TRUE(offered().empty()) << "no point, no offer";
    buy(42);
    // Entries 0 to 3 are taken by now and {-1, -1} marks a free one; a purchase of 42 would have
    // filled entry 4.
    EXPECT_EQ(player().profile.upgrades[4], (Upgrade{-1, -1})) << "a hidden slot buys nothing";
}

TEST_F(UpgradeTree, TheStandardWeaponsTiersArmTheRifleOfTheirLevel) {
    open(2);
    EXPECT_EQ(standardWeaponLevel(0), 1) << "a fresh profile's rifle";
    buy(32);
    buy(33);
    // The level follows the highest tier owned in branch 3: 31 gives 1, and buying 32 and 33
    // raises it to 3.
    EXPECT_EQ(standardWeaponLevel(0), 3) << "the weapons take \"_std3\"";
}

TEST_F(UpgradeTree, BuyingABranchsLastTierLeavesItWithoutOffer) {
    // Placed behind the two starters, these make 23 the last open tier of branch 2.
    player().profile.upgrades[2] = {2, 1};
    player().profile.upgrades[3] = {2, 2};
    open(2);
    EXPECT_EQ(offered(), (std::set<int>{12, 23, 32, 41}));
    slot(23)->setFocused(true);
    // The screen keeps its selection apart from the button's focus, so both are moved to the same
    // slot before buying.
    screen().selectedSlot = slot(23);
    buy(23);
    // One of the two points is left; with none, the other branches would lose their offers too.
    EXPECT_EQ(offered(), (std::set<int>{12, 32, 41}));
    EXPECT_TRUE(slot(12)->isFocused()) << "no next tier: the selection starts over";
    // A full branch reports one past its last tier, 4 for three tiers, and callers must not take
    // that for a slot.
    EXPECT_EQ(newUpgradeTree::nextTier(player().profile, 2), 4);
}

TEST_F(UpgradeTree, APressThatMeetsAResetBuysOnlyTheTierThatIsNextAfterIt) {
    // With the pad, select on a tier and reset in the next tick: the reset takes the tier below
    // away first, so the pressed tier is no longer the branch's next one.
    guiFocusMode(kGuiFocusMode);
    // With 12 owned, 13 is the next tier of branch 1 and gets the focus on opening.
    player().profile.upgrades[2] = {1, 2};
    open(1);
    ASSERT_TRUE(slot(13)->isFocused());
    tick(screen(), {kButtonSelect});
    tick(screen(), {kButtonSelect, kButtonReset});
    // Only 11 is left in the branch, so 12 is next; buying 13 now would leave a gap below it.
    EXPECT_EQ(newUpgradeTree::nextTier(player().profile, 1), 2) << "no tier skipped";
    // One point held plus one refunded for 12 makes 2.
    EXPECT_EQ(player().profile.armoryPoints, 2) << "the refund, and no point spent";
    PlayerProfile fresh;
    fresh.reset(true);
    EXPECT_EQ(player().profile.upgrades, fresh.upgrades);
}

TEST_F(UpgradeTree, ResetRefundsOnlyBoughtTiers) {
    struct Case {
        const char* name;
        std::vector<Upgrade> pairs;
        int refund;
    };
    const Case cases[] = {
        {"fresh", {{1, 1}, {3, 1}}, 0},
        {"three bought", {{1, 1}, {3, 1}, {1, 2}, {2, 1}, {4, 1}}, 3},
        {"no starter pairs", {{2, 1}, {4, 1}}, 2},
        {"starters elsewhere", {{2, 1}, {1, 1}, {3, 1}}, 1},
        {"nothing", {}, 0},
    };
    PlayerProfile fresh;
    fresh.reset(true);
    for (const Case& c : cases) {
        PlayerProfile profile;
        profile.upgrades.fill({-1, -1});
        std::copy(c.pairs.begin(), c.pairs.end(), profile.upgrades.begin());
        // Starting from 4 shows that the refund is added to the points and does not replace them.
        profile.armoryPoints = 4;
        newUpgradeTree::resetTree(profile);
        EXPECT_EQ(profile.armoryPoints, 4 + c.refund) << c.name;
        EXPECT_EQ(profile.upgrades, fresh.upgrades) << c.name;
    }
    // The points come from the profile file up to the int's limit: the refund stops there.
    PlayerProfile full;
    full.upgrades.fill({-1, -1});
    std::copy(cases[1].pairs.begin(), cases[1].pairs.end(), full.upgrades.begin());
    // Only one more point fits, but three are due. A plain addition would overflow a signed int,
    // so the sum has to stop at the maximum.
    full.armoryPoints = std::numeric_limits<int32_t>::max() - 1;
    newUpgradeTree::resetTree(full);
    EXPECT_EQ(full.armoryPoints, std::numeric_limits<int32_t>::max());
}

TEST_F(UpgradeTree, ResetOnTheScreenLeavesTheFileOfAFreshProfileAndLeavingSaves) {
    // The same 3 points that open(3) sets below, so the saved file can serve as the reference for
    // the whole test.
    player().profile.armoryPoints = 3;
    player().profile.save();
    const std::string fresh = savedProfile();
    ASSERT_FALSE(fresh.empty());
    open(3);
    buy(12);
    buy(21);
    buy(41);
    EXPECT_EQ(player().profile.armoryPoints, 0);
    EXPECT_EQ(savedProfile(), fresh) << "purchases stay in memory until the screen is left";

    click(layout(), u"BTN_RESET");
    tick(screen());
    // The refund and the cleared select button show in the same tick as the reset; the offers need
    // the tick after it.
    EXPECT_EQ(player().profile.armoryPoints, 3);
    EXPECT_EQ(Elements::button(layout(), u"BTN_SELECT")->caption(), u"");
    EXPECT_TRUE(Elements::button(layout(), u"BTN_SELECT")->disabled);
    tick(screen());
    EXPECT_EQ(offered(), (std::set<int>{12, 21, 32, 41}));

    click(layout(), u"BTN_BACK");
    tick(screen());
    EXPECT_EQ(screen().result, kResultBack);
    // Leaving writes the profile, and the bytes match because the reset restored both the points
    // and the starting upgrades.
    EXPECT_EQ(savedProfile(), fresh);
}

TEST_F(UpgradeTree, RankUpModesLastPointTurnsSelectIntoTheWayOn) {
    // Set before open() and kept when the screen is entered again, so the pad half below runs in
    // this mode too.
    screen().rankUpMode = 1;
    open(1);
    guiButton* select = Elements::button(layout(), u"BTN_SELECT");
    EXPECT_TRUE(select->disabled);
    buy(32);
    EXPECT_FALSE(select->disabled);
    EXPECT_EQ(select->caption(), u"Continue");
    click(layout(), u"BTN_SELECT");
    tick(screen());
    EXPECT_EQ(screen().result, kResultBack);

    // With the pad: select buys the focused tier; once released, select goes on.
    guiFocusMode(kGuiFocusMode);
    // Makes the profile fresh again, which takes back the 32 bought above and puts the first offer
    // on 12.
    setData(rankFile({0, 50}), achievementFile(10));
    open(1);
    ASSERT_TRUE(slot(12)->isFocused());
    // Held for three ticks, the press buys once and must not also count as Continue, although
    // select already has that meaning by the last tick.
    ticks(screen(), 3, {kButtonSelect});
    EXPECT_EQ(player().profile.armoryPoints, 0);
    EXPECT_EQ(select->caption(), u"A Continue");
    EXPECT_FALSE(screen().finished) << "the press that bought goes no further";
    // The tick without buttons ends the first press; the next one is new and leaves the screen.
    tick(screen());
    tick(screen(), {kButtonSelect});
    EXPECT_EQ(screen().result, kResultBack);
}

TEST_F(UpgradeTree, TheFlowsCallRunsThePlayersTreeAndSavesItOnLeaving) {
    player().profile.armoryPoints = 1;
    // Cleared first, so that the 1 found afterwards must have been set by the call.
    player().profile.armoryScreenFlags[0] = player().profile.armoryScreenFlags[1] = 0;
    // showUpgradeTree() returns only once the screen is left, so the clicks have to come from
    // inside its loop. The purchase is placed ten passes before Back, which gives the screen time
    // to handle it.
    MenusTest::onPass = [this](int pass) {
        if (pass == 60) slot(12)->clicked = true;
        if (pass == 70) Elements::button(layout(), u"BTN_BACK")->clicked = true;
    };
    ASSERT_EQ(savedProfile(), "");
    enter(screen());  // the flow loads it first
    EXPECT_EQ(menuScreens().showUpgradeTree(0, false), kResultBack);
    EXPECT_EQ(player().profile.upgrades[2], (Upgrade{1, 2}));
    EXPECT_EQ(player().profile.armoryScreenFlags[0], 1);
    EXPECT_EQ(screen().rankUpMode, 0);
    const std::string written = savedProfile();
    // Saving again from memory must give the same bytes. Since the tier was found in memory above,
    // the file written on leaving holds it as well.
    player().profile.save();
    EXPECT_EQ(written, savedProfile()) << "the file holds the bought tier";
    EXPECT_EQ(GameState::instance()->mainPlayerIndex, 0);
}

}  // namespace
}  // namespace ProfileScreensTest
