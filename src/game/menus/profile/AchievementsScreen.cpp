/*
 * Runs the achievements list: a scrolling window of rows with name, share of the points and
 * trophy, and a description for the highlighted row. start resets the state, refreshHints fills
 * hintCounters from the player's totals, update moves firstRow, selected and the two fade values,
 * and placeList turns these into element alphas and texts just before drawing. Leaving goes
 * through pendingResult, which update hands to finish. The panel fades in while the
 * panelVisibility of newRanks is lowered, so both are drawn during the change.
 */
#include "game/menus/profile/AchievementsScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/strings/WideNarrow.h"
#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/LayoutElements.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/menus/profile/ScreenCommon.h"
#include "game/menus/profile/ScreenElements.h"
#include "game/profiles/AchievementTable.h"
#include "game/shell/GuiState.h"
#include "game/shell/LogicalButtons.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

using namespace Elements;
using namespace ProfileScreens;

namespace {

// Change of panelVisibility per update: about 40 updates from 0 to 1. The rank table's panel is
// lowered by the same step, so one fades out as the other fades in.
constexpr float kPanelStep = 0.025f;
constexpr float kDescriptionStep = 1.0f / 30.0f;
constexpr float kLockedCaption = 0.4f;
constexpr size_t kHintRoom = 63;
constexpr int kShareRoom = 9;

// Which counter of the player's totals each achievement's description shows.
struct HintSource {
    // Zero-based, the same index that hintCounters and the achievement functions take.
    int index;
    int (PlayerInfo::*counter)() const;
};
// Achievements without an entry here keep -1 in hintCounters and show no counter. Several may
// share one, as 13, 14 and 15 all show the total kills.
const HintSource kHintSources[] = {
    {13, &PlayerInfo::totalKills},        {14, &PlayerInfo::totalKills},
    {15, &PlayerInfo::totalKills},        {17, &PlayerInfo::totalHeadshots},
    {18, &PlayerInfo::totalHeadshots},    {24, &PlayerInfo::hiddenObjectCount},
    {25, &PlayerInfo::hiddenObjectCount}, {26, &PlayerInfo::hiddenObjectCount},
    {27, &PlayerInfo::totalRounds},       {28, &PlayerInfo::totalSpecialKills},
    {29, &PlayerInfo::totalPistolKills},  {32, &PlayerInfo::totalObjectsDestroyed},
    {33, &PlayerInfo::totalObjectsDestroyed},
};

// An index beyond the profile's flags, which may be fewer than the definitions, counts as not
// earned.
bool earned(int index) {
    const std::vector<bool>& flags = GameState::instance()->mainPlayer().profile.achievements;
    return index >= 0 && static_cast<size_t>(index) < flags.size() && flags[static_cast<size_t>(index)];
}

// Points come from the definitions file and may be as large as an int holds.
int64_t pointsTotal() {
    // 64 bits wide, since two int-sized values could already overflow an int sum.
    int64_t total = 0;
    for (int i = 0; i < achievementCount(); ++i) total += achievementPoints(i);
    return total;
}

// A field or precision beyond this fills the whole hint room anyway, so it is cut to this.
constexpr int kMaxField = 255;

// Reads the digits at i into value (at most kMaxField).
void readField(const Tolm::WString& text, size_t& i, int& value) {
    // Cutting after each digit keeps the product small: 300 goes 3, 30, 255, and further digits
    // are consumed without overflow. Without a digit, value becomes 0.
    for (value = 0; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i] - u'0'), kMaxField);
}

// The printf conversion whose '%' is at `at`: its length (0 when the text there is none, such
// as a lone '%' at the end) and, when it is an integer conversion (d, i, o, u, x or X with
// flags, a width and a precision as printf takes them), the counter as it writes it. A length
// modifier changes nothing, the counter being an int. Any other conversion leaves text empty.
size_t readConversion(const Tolm::WString& format, size_t at, int counter, Tolm::WString& text) {
    text.clear();
    size_t i = at + 1;
    // Collects only the '%', flags, width, precision and conversion letter; length modifiers are
    // left out because the argument passed is a plain int or unsigned.
    std::string checkedFormat = "%";
    while (i < format.size() && std::u16string_view(u"-+ #0").find(format[i]) != std::u16string_view::npos)
        checkedFormat += static_cast<char>(format[i++]);
    int width = 0;
    readField(format, i, width);
    // -1 means no precision was given; a '.' without digits gives 0, as in printf.
    int precision = -1;
    if (i < format.size() && format[i] == u'.') readField(format, ++i, precision);
    while (i < format.size() && std::u16string_view(u"hljztL").find(format[i]) != std::u16string_view::npos) ++i;
    // The text ended before a conversion letter, as in "%5".
    if (i >= format.size()) return 0;
    const char16_t conversion = format[i];
    if (std::u16string_view(u"diouxXeEfFgGaAcspn").find(conversion) == std::u16string_view::npos) return 0;
    // Other valid letters, such as s or n, leave text empty but still return their length, so that
    // formatHint copies the conversion instead of carrying it out.
    if (std::u16string_view(u"diouxX").find(conversion) != std::u16string_view::npos) {
        if (width > 0) checkedFormat += std::to_string(width);
        if (precision >= 0) checkedFormat += "." + std::to_string(precision);
        checkedFormat += static_cast<char>(conversion);
        // Built from the checked characters above only, so the format is one of ours.
        char written[2 * kMaxField + 16];
        const bool isSigned = conversion == u'd' || conversion == u'i';
        if (isSigned)
            std::snprintf(written, sizeof written, checkedFormat.c_str(), counter);
        else
            std::snprintf(written, sizeof written, checkedFormat.c_str(), static_cast<unsigned>(counter));
        text = Tolm::widen(written);
    }
    return i + 1 - at;
}

}  // namespace

newAchievements::newAchievements() { name = "newAchievements"; }

Tolm::WString newAchievements::formatHint(const Tolm::WString& format, int counter) {
    // The format comes from the texts: it is read as printf reads it, but only the conversion
    // that takes the one argument is carried out, and only when it writes an integer; every
    // other conversion is written as it stands, so no text makes the game read or write memory.
    Tolm::WString out;
    // Only the first conversion takes the counter. "%d of %d" with 7 gives "7 of %d", and "%s %d"
    // stays as it is, since %s has used up the argument.
    bool argumentTaken = false;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != u'%') {
            out += format[i++];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        Tolm::WString written;
        const size_t length = argumentTaken ? 0 : readConversion(format, i, counter, written);
        if (length == 0) {
            out += format[i++];
            continue;
        }
        argumentTaken = true;
        out += written.empty() ? format.substr(i, length) : written;
        i += length;
    }
    if (out.size() > kHintRoom) {
        // Never between the halves of a pair: the first half alone is no character.
        const bool splitsPair = Tolm::isHighSurrogate(out[kHintRoom - 1]);
        out.resize(splitsPair ? kHintRoom - 1 : kHintRoom);
    }
    return out;
}

Tolm::WString newAchievements::pointsShare(int points, int64_t total) {
    char buffer[kShareRoom + 1];
    // Multiplied in 64 bits, as 100 times a large int would overflow. Points 50 of 1500 give 5000
    // / 1500, written "3.33"; a total of 0 gives "0.00".
    const float hundredths = static_cast<float>(static_cast<int64_t>(points) * 100);
    const double share = total != 0 ? static_cast<double>(hundredths / static_cast<float>(total)) : 0.0;
    std::snprintf(buffer, sizeof buffer, "%.2f", share);
    return Tolm::widen(buffer);
}

void newAchievements::loadResources() {
    std::printf("achievements - START\n");
    layout.load("data/menu/new/achievements/");
    cursor = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    std::printf("achievements - END\n");
}

Tolm::WString newAchievements::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

void newAchievements::start() {
    // A result left from an earlier run would make the first update finish the screen at once.
    pendingResult.clear();
    descriptionAlpha = 0.0f;
    selected = -1;
    lastDeviceType = mainPlayerDeviceType();
    panelVisibility = 0.0f;
    firstRow = 0;
    // Without the frame rectangles the shared frame stays where it stands.
    if (hasFrameHelpers(layout, "newAchievements")) menuManagerModul::instance()->beginFrameTransition(layout, {});
    layout.resetAll();
    refreshHints();
    layout.showAll(0);
    setText(layout, u"LABEL_Header", text(u"Achievements"), 1, 1);
    setText(layout, u"LABEL_TrophiesColumn", text(u"Achievements Grade"), 0, 1);
    setText(layout, u"LABEL_AchievementColumn", text(u"Achievements Name"), 0, 1);
    setText(layout, u"LABEL_ScoreColumn", text(u"Achievements Points"), 0, 1);
    registerAnimators(this, layout, {u"BTN_BACK"}, {u"CANVAS_BG"});
    if (guiButton* back = button(layout, u"BTN_BACK")) back->enable();
    for (int row = 1; row <= kRows; ++row) {
        guiButton* b = button(layout, numbered(u"BTN_Mission", row));
        if (b == nullptr) continue;
        if (!focusMode()) b->setToggle(true);
        // Focus moves between neighbouring rows and has no target beyond the first and last; there
        // scroll reads the move of the end row and shifts the list instead.
        b->setFocusUp(row > 1 ? button(layout, numbered(u"BTN_Mission", row - 1)) : nullptr);
        b->setFocusDown(row < kRows ? button(layout, numbered(u"BTN_Mission", row + 1)) : nullptr);
    }
    if (focusMode()) {
        if (guiButton* first = button(layout, u"BTN_Mission1")) first->setFocused(true);
        // Focus mode starts with the first row selected, so the description fades in from the
        // start; otherwise selected stays -1 and the description hidden until a row is clicked.
        selected = 0;
    } else {
        for (const char16_t* name : {u"BTN_LISTUP", u"BTN_LISTDOWN"})
            if (guiButton* b = button(layout, name)) b->setAutoRepeat(true);
    }
}

void newAchievements::refreshHints() {
    if (guiButton* back = button(layout, u"BTN_BACK")) {
        back->disable();
        back->setCaption(text(u"Back"), 0, 1);
        back->enable();
    }
    // -1 marks an achievement without a counter, so that a counter of 0 is still shown. resize
    // gives it only to new places; the loop below renews those with a source.
    hintCounters.resize(static_cast<size_t>(std::max(0, achievementCount())), -1);
    const PlayerInfo& player = GameState::instance()->mainPlayer();
    // A shorter definition list has no room for the later counters.
    for (const HintSource& source : kHintSources)
        if (static_cast<size_t>(source.index) < hintCounters.size())
            hintCounters[static_cast<size_t>(source.index)] = (player.*source.counter)();
}

void newAchievements::update() {
    const int device = mainPlayerDeviceType();
    if (device != lastDeviceType) refreshHints();
    lastDeviceType = device;
    GameState::instance()->updatePlayers(this);
    menuManagerModul& menus = *menuManagerModul::instance();
    menus.updateFrame();
    panelVisibility = std::min(1.0f, panelVisibility + kPanelStep);
    if (panelVisibility >= 0.9f) {
        menus.setStaggerDirection(this, 1);
        menus.setSlideDirection(this, 1);
        menus.setFadeDirection(this, 1, -1);
    }
    float& ranks = newRanks::instance()->panelVisibility;
    // Lowered here because render still draws the rank table while this is above 0.
    ranks = std::max(0.0f, ranks - kPanelStep);
    if (panelVisibility >= 1.0f) readBackButton();
    // Scrolling comes before the row clicks, so a click is turned into an index with the firstRow
    // that will be drawn.
    scroll();
    const int count = achievementCount();
    for (int row = 1; row <= kRows; ++row)
        if (clicked(layout, numbered(u"BTN_Mission", row)) && firstRow + row - 1 < count) selected = firstRow + row - 1;
    if (selected >= 0) {
        // The check follows the achievement, not the button, so it moves with the list: with index
        // 4 selected, row 5 is checked at firstRow 0 and row 4 at firstRow 1.
        for (int row = 1; row <= kRows; ++row)
            if (guiButton* b = button(layout, numbered(u"BTN_Mission", row))) b->setChecked(firstRow + row - 1 == selected);
        descriptionAlpha = std::min(1.0f, descriptionAlpha + kDescriptionStep);
    } else {
        descriptionAlpha = std::max(0.0f, descriptionAlpha - kDescriptionStep);
    }
    // Handled after the fades and the list, but before the layout update, which the closing update
    // leaves out; the animators are given the reverse direction first.
    if (!pendingResult.empty()) {
        setAnimatorDirections(this, -1);
        finish(pendingResult);
        return;
    }
    updateLayoutAndAnimators(this, layout);
}

void newAchievements::readBackButton() {
    // A nonzero mainPlayerChanged closes the screen as Back would, in focus mode even while the
    // frame is moving, which a Back press has to wait out.
    const bool leaving = GameState::instance()->mainPlayerChanged != 0;
    if (!focusMode()) {
        if (leaving || clicked(layout, u"BTN_BACK")) pendingResult = kResultBack;
        return;
    }
    if (leaving || (mainPlayerPressed(kButtonBack) && frameMoving == 0)) pendingResult = kResultBack;
}

void newAchievements::scroll() {
    // Nine definitions or fewer cannot scroll.
    const int lastFirstRow = std::max(0, achievementCount() - kRows);
    const guiButton* top = button(layout, u"BTN_Mission1");
    const guiButton* bottom = button(layout, numbered(u"BTN_Mission", kRows));
    if (firstRow > 0) {
        const bool up = focusMode() ? top != nullptr && top->lastMoveWasUp() : clicked(layout, u"BTN_LISTUP");
        if (up) --firstRow;
    }
    if (firstRow < lastFirstRow) {
        const bool down =
            focusMode() ? bottom != nullptr && bottom->lastMoveWasDown() : clicked(layout, u"BTN_LISTDOWN");
        if (down) ++firstRow;
    }
}

void newAchievements::drawList() {
    // Placed first, so the alphas and texts set from the current state are the ones drawn.
    placeList();
    layout.drawAll();
}

void newAchievements::placeList() {
    const float v = panelVisibility;
    for (const char16_t* name : {u"LABEL_Header", u"CANVAS_gorny", u"CANVAS_gorny2", u"BTN_LISTUP", u"BTN_LISTDOWN",
                                 u"LABEL_TrophiesColumn", u"LABEL_AchievementColumn", u"LABEL_ScoreColumn"})
        setAlpha(layout, name, v);
    const int count = achievementCount();
    const int64_t total = pointsTotal();
    // At most one row fills the shared description label, the first one highlighted.
    bool described = false;
    for (int row = 1; row <= kRows; ++row) {
        const int i = firstRow + row - 1;
        const Tolm::WString buttonName = numbered(u"BTN_Mission", row);
        const Tolm::WString scoreName = numbered(u"LABEL_Score", row);
        const Tolm::WString blockedName = numbered(u"CANVAS_blocked", row);
        const Tolm::WString lockedTrophy = numbered(u"CANVAS_ThrophyBlocked", row);
        const Tolm::WString complete = numbered(u"CANVAS_Mission", row, u"Complete");
        const Tolm::WString trophies[] = {numbered(u"CANVAS_TrophyGold", row), numbered(u"CANVAS_TrophySilver", row),
                                          numbered(u"CANVAS_TrophyBronze", row)};
        guiButton* rowButton = button(layout, buttonName);
        // These marks start invisible on each pass, since the same row stands for another
        // achievement after a scroll.
        setAlpha(layout, blockedName, 0.0f);
        for (const Tolm::WString& trophy : trophies) setAlpha(layout, trophy, 0.0f);
        // A row past a short definition list stays empty.
        if (i >= count) {
            setAlpha(layout, buttonName, 0.0f);
            setAlpha(layout, scoreName, 0.0f);
            setAlpha(layout, lockedTrophy, 0.0f);
            setAlpha(layout, complete, 0.0f);
            continue;
        }
        const bool isEarned = earned(i);
        if (rowButton != nullptr) {
            rowButton->setAlphaAndOffset(v, ElementGUI::kKeepOffset, 0.0f);
            rowButton->setCaption(text(achievementName(i)), 0, 1);
            rowButton->setCaptionColour(1.0f, 1.0f, 1.0f);
            // In focus mode the description follows the focus, not selected, which then only
            // drives the fade and the checks.
            const bool highlighted = focusMode() ? rowButton->isFocused() : rowButton->isChecked();
            if (!described && highlighted) {
                described = true;
                rowButton->setCaptionColour(0.0f, 0.0f, 0.0f);
                Tolm::WString description = text(achievementName(i) + u" INFO");
                const int counter = static_cast<size_t>(i) < hintCounters.size() ? hintCounters[static_cast<size_t>(i)] : -1;
                if (counter != -1) description += u" ( " + formatHint(text(u"Achievement hint"), counter) + u" )";
                setText(layout, u"LABEL_Description", description, 1, 0);
            }
            // Starts from the original image each time; otherwise a row that showed a locked
            // achievement would keep the blocked image when an earned one scrolls into it.
            guiButton::StateImage normal = rowButton->originalStateImage(guiButton::kNormal);
            if (!isEarned)
                if (const guiCanvas* blocked = canvas(layout, blockedName)) normal.image = blocked->image();
            rowButton->setStateImage(guiButton::kNormal, normal);
            rowButton->setCaptionAlpha(isEarned ? v : v * kLockedCaption);
        }
        setAlpha(layout, u"LABEL_Description", v * descriptionAlpha);
        setAlpha(layout, scoreName, v);
        setText(layout, scoreName, pointsShare(achievementPoints(i), total), 0, 1);
        setAlpha(layout, lockedTrophy, isEarned ? 0.0f : v);
        setAlpha(layout, complete, isEarned ? v : 0.0f);
        if (isEarned) {
            // The definition's description holds the grade here, and a value other than these
            // three shows no trophy.
            const Tolm::WString grade = achievementDescription(i);
            const char16_t* const grades[] = {u"gold", u"silver", u"bronze"};
            for (int g = 0; g < 3; ++g)
                if (grade == grades[g]) setAlpha(layout, trophies[g], v);
        }
    }
    // Needed for an empty list, where every row is skipped before the same call in the loop.
    setAlpha(layout, u"LABEL_Description", v * descriptionAlpha);
}

void newAchievements::render() {
    menuManagerModul& menus = *menuManagerModul::instance();
    menus.drawFadeAnimators();
    menus.drawFrame(false, 1.0f);
    drawList();
    newRanks& ranks = *newRanks::instance();
    // Keeps the outgoing rank table on screen until update has brought its panel down to 0.
    if (ranks.panelVisibility > 0.0f) ranks.drawRankTable();
    drawScreenTail(cursor, true);
}
