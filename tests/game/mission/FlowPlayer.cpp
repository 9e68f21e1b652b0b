#include "FlowPlayer.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "ReadBackRender.h"
#include "RunInput.h"
#include "SessionCounts.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "frame/Engine.h"
#include "platform/gpu/Device.h"
#include "render/DX9Context.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"
#include "render/UnmanagedResource.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/level/Level.h"
#include "game/menus/Briefing.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/Fade.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MissionSummary.h"
#include "game/menus/MissionsList.h"
#include "game/menus/Options.h"
#include "game/menus/PopupModul.h"
#include "game/menus/SecretCodeModul.h"
#include "game/menus/StoryScreen.h"
#include "game/menus/profile/AchievementsScreen.h"
#include "game/menus/profile/HallOfFame.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/menus/profile/SignInModul.h"
#include "game/menus/profile/UpgradeTree.h"
#include "game/profiles/ProfileFiles.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "startup/ExitAtOnce.h"

namespace MissionRun {

namespace {

constexpr int64_t kTickMicros = 10000;
// A button is clicked once it has taken input for this many passes in a row (a screen's first
// frames may still start a fade over it), and held down until it shows the press, at most this
// many.
constexpr int kSteadyPasses = 4;
constexpr int kHoldPasses = 3;
constexpr int kKeyHoldTicks = 5;
constexpr int kSettlePasses = 10;
constexpr int kEndLimitTicks = 3000;

// The bytes of the UTF-8 character that starts with this byte (a stray byte alone).
size_t utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// A name or label as the script writes it: UTF-8.
std::string utf8Of(const Tolm::WString& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00u);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += {static_cast<char>(0xC0 | code >> 6), static_cast<char>(0x80 | (code & 0x3F))};
        } else if (code < 0x10000) {
            out += {static_cast<char>(0xE0 | code >> 12), static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (code & 0x3F))};
        } else {
            out += {static_cast<char>(0xF0 | code >> 18), static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                    static_cast<char>(0x80 | (code >> 6 & 0x3F)), static_cast<char>(0x80 | (code & 0x3F))};
        }
    }
    return out;
}

// The demo has no menu manager; asking for one would make it.
bool usesMenuManager = true;

template <class... Screens>
LayoutGUI* layoutAs(Modul* screen) {
    LayoutGUI* found = nullptr;
    ((found = found != nullptr ? found
                               : (dynamic_cast<Screens*>(screen) != nullptr ? &dynamic_cast<Screens*>(screen)->layout
                                                                           : nullptr)),
     ...);
    return found;
}

// The layout of the screens a script clicks on; null for any other.
LayoutGUI* layoutOf(Modul* screen) {
    if (screen == nullptr) return nullptr;
    return layoutAs<SignInModul, newMainMenuModul, PopupModul, newMissionsList, newMissionDebrif, newMissionSummary,
                    newHallOfFame, newRanks, newAchievements, newUpgradeTree, newOptions, plotScreen, MissionDebrifModul,
                    InGameModul, DefeatModul, HallOfFameModul, SecretCodeModul, LoadingModul>(screen);
}

// The first element of the name, found by going through the layout: the script asks whichever
// screen runs, and a screen without the element is no miss of the game's.
ElementGUI* elementNamed(const LayoutGUI& layout, const std::string& name) {
    const Tolm::WString wide = Tolm::widen(name);
    for (const auto& [elementName, element] : layout.elements())
        if (elementName == wide) return element;
    return nullptr;
}

// The button of that element name, else the first of that caption.
guiButton* findButton(const LayoutGUI& layout, const std::string& name) {
    const Tolm::WString wide = Tolm::widen(name);
    if (auto* button = dynamic_cast<guiButton*>(elementNamed(layout, name))) return button;
    for (const auto& [elementName, element] : layout.elements())
        if (auto* button = dynamic_cast<guiButton*>(element); button != nullptr && button->caption() == wide)
            return button;
    return nullptr;
}

// Whether the screen, when it is one of these, has its panel fully shown.
template <class... Screens>
bool panelShown(Modul* screen) {
    bool shown = true;
    ((shown = shown && (dynamic_cast<Screens*>(screen) == nullptr || dynamic_cast<Screens*>(screen)->panelVisibility >= 1.0f)), ...);
    return shown;
}

// The game's menu screens answer their buttons once their stagger animation is over and their
// panel is fully shown.
bool menuTakesInput(Modul* screen) {
    if (!usesMenuManager) return true;
    if (!menuManagerModul::instance()->staggerAnimationDone(screen)) return false;
    return panelShown<newMainMenuModul, newMissionSummary, newMissionsList, newHallOfFame, newRanks, newUpgradeTree,
                      newAchievements>(screen);
}

std::string screenName() {
    const Modul* current = Modul::current();
    return current != nullptr ? current->name : "none";
}

std::string flowState() {
    if (!usesMenuManager) return "none";
    const std::string& state = menuManagerModul::instance()->state;
    return state.empty() ? "none" : state;
}

PlayerInfo& mainPlayer() { return GameState::instance()->mainPlayer(); }

// The bytes of a file in the saved-games folder; "missing" when it cannot be read.
std::string savedFileBytes(const std::string& name, bool& found) {
    std::string folder;
    found = false;
    if (!savedFolder(folder)) return {};
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in) return {};
    found = true;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The profile's value of a field the script reader accepted.
std::string profileValue(const std::string& what) {
    PlayerProfile& profile = mainPlayer().profile;
    if (what == "name") return utf8Of(profile.name);
    if (what == "slot") return std::to_string(profile.slot);
    if (what == "points") return std::to_string(profile.armoryPoints);
    const size_t dot = what.find('.');
    const MissionRecord* record = profile.missionRecord(std::stoi(what.substr(dot + 1)));
    if (record == nullptr) return "none";
    const std::string field = what.substr(0, dot);
    if (field == "unlocked") return std::to_string(record->unlocked);
    if (field == "completed") return std::to_string(record->completed);
    if (field == "score") return std::to_string(record->score);
    return std::to_string(record->kills);
}

// What came, went or changed its references since the last count.
void reportChanges(const std::map<std::string, int>& before, const std::map<std::string, int>& now) {
    for (const auto& [name, references] : now) {
        const auto was = before.find(name);
        if (was == before.end())
            report("  new " + name + " x" + std::to_string(references));
        else if (was->second != references)
            report("  " + name + " x" + std::to_string(was->second) + " -> x" + std::to_string(references));
    }
    for (const auto& [name, references] : before)
        if (now.count(name) == 0) report("  gone " + name);
}

}  // namespace

FlowPlayer::FlowPlayer(const FlowScript& script, bool menuManager, StartMission start, MissionPlaying playing)
    : script_(script), startMission_(std::move(start)), missionPlaying_(std::move(playing)) {
    usesMenuManager = menuManager;
}

void FlowPlayer::pass(int64_t now) {
    now_ = now;
    const std::vector<FlowStep>& steps = script_.steps;
    while (next_ < steps.size()) {
        if (stepStart_ < 0) stepStart_ = now;
        const FlowStep& current = steps[next_];
        if (current.limitTicks > 0 && now - stepStart_ > current.limitTicks * kTickMicros)
            fail(current, "not done within " + std::to_string(current.limitTicks) + " ticks");
        if (!step(current)) return;
        ++next_;
        phase_ = passes_ = 0;
        typed_ = 0;
        stepStart_ = -1;
        screenAtStart_ = nullptr;
        if (next_ == steps.size()) {
            doneAt_ = now;
            reportPlayed();
        }
    }
    // Every step played: the last one is the menu's confirmed exit, which ends the game.
    if (doneAt_ < 0) doneAt_ = now;
    if (now - doneAt_ > kEndLimitTicks * kTickMicros) {
        FlowStep end;
        end.text = "(end of the script)";
        fail(end, "the game did not end");
    }
}

bool FlowPlayer::gameEnded() {
    if (done()) return true;
    const FlowStep& current = script_.steps[next_];
    const bool pressed = (current.action == FlowAction::Click || current.action == FlowAction::Key) && phase_ != 0;
    if (!pressed) return false;
    if (current.action == FlowAction::Click) report(current.text);
    if (++next_ == script_.steps.size()) reportPlayed();
    return done();
}

std::string FlowPlayer::nextStepText() const { return done() ? std::string() : script_.steps[next_].text; }

void FlowPlayer::reportPlayed() const { report("flow played: " + std::to_string(checks_) + " checks held"); }

bool FlowPlayer::step(const FlowStep& step) {
    ++passes_;
    switch (step.action) {
    case FlowAction::Click:
        return click(step);
    case FlowAction::Type: {
        if (typed_ >= step.value.size()) return true;
        const size_t length = utf8Length(static_cast<unsigned char>(step.value[typed_]));
        pushText(step.value.substr(typed_, length));
        typed_ += length;
        return false;
    }
    case FlowAction::Key:
        if (phase_ == 0) {
            pushKey(step.name, true);
            phase_ = 1, passes_ = 0;
            phaseSince_ = now_;
            return false;
        }
        // Held over some ticks, not only passes: outside the level a pass can be shorter than a
        // tick, and a key let go before any tick ran goes unseen by the screens.
        if (passes_ < kHoldPasses || now_ - phaseSince_ < kKeyHoldTicks * kTickMicros) return false;
        pushKey(step.name, false);
        return true;
    case FlowAction::Continue:
        if (phase_ == 0) {
            screenAtStart_ = Modul::current();
            pushButton(false, true);
            phase_ = 1;
            return false;
        }
        // A fade over the screen is no change of screen.
        if (Modul::current() == screenAtStart_ || Modul::current() == Fade::instance()) return false;
        pushButton(false, false);
        return true;
    case FlowAction::WaitScreen:
        return screenName() == step.name;
    case FlowAction::WaitState:
        return flowState() == step.name;
    case FlowAction::WaitShown: {
        LayoutGUI* layout = layoutOf(Modul::current());
        ElementGUI* element = layout != nullptr ? elementNamed(*layout, step.name) : nullptr;
        if (element == nullptr || !element->isShown()) return false;
        // A picture whose image is still on the loader's queue shows the player nothing yet; on a
        // busy machine that can outlast the element's fade.
        auto* canvas = dynamic_cast<guiCanvas*>(element);
        return canvas == nullptr || canvas->image() == nullptr || canvas->image()->isReady();
    }
    case FlowAction::ExpectScreen:
        check(step, screenName() == step.name, screenName());
        return true;
    case FlowAction::ExpectState:
        check(step, flowState() == step.name, flowState());
        return true;
    case FlowAction::ExpectProfile: {
        const std::string value = profileValue(step.name);
        check(step, value == step.value, value);
        return true;
    }
    case FlowAction::ExpectPlaced: {
        const std::string placed = std::to_string(HallOfFameModul::instance()->placedCodes.size());
        check(step, placed == step.value, placed);
        return true;
    }
    case FlowAction::ExpectHall: {
        // The hall of fame reads the leaderboard on its first frame after its start.
        auto* hall = dynamic_cast<newHallOfFame*>(Modul::current());
        if (hall == nullptr || hall->firstFrame != 0) return false;
        const bool placed = hall->place >= 1 && static_cast<size_t>(hall->place) <= hall->entries.size();
        const std::string value = step.name == "place" ? std::to_string(hall->place)
                                  : placed             ? std::to_string(hall->entries[static_cast<size_t>(hall->place - 1)].score)
                                                       : "none";
        check(step, value == step.value, value);
        return true;
    }
    case FlowAction::ExpectMission: {
        const std::string selected = std::to_string(newMissionsList::currentMissionId() + 1);
        check(step, selected == step.value, selected);
        return true;
    }
    case FlowAction::ExpectLabel: {
        LayoutGUI* layout = layoutOf(Modul::current());
        auto* label = layout != nullptr ? dynamic_cast<guiLabel*>(elementNamed(*layout, step.name)) : nullptr;
        const std::string shown = label != nullptr ? utf8Of(label->text()) : "no such label";
        check(step, shown == step.value, shown);
        return true;
    }
    case FlowAction::Keep: {
        bool found = false;
        kept_[step.name] = savedFileBytes(step.name, found);
        if (!found) fail(step, "no such file");
        report(step.text + ": " + std::to_string(kept_[step.name].size()) + " bytes");
        return true;
    }
    case FlowAction::ExpectUnchanged: {
        const auto kept = kept_.find(step.name);
        if (kept == kept_.end()) fail(step, "not kept before");
        bool found = false;
        const std::string bytes = savedFileBytes(step.name, found);
        check(step, found && bytes == kept->second,
              found ? std::to_string(bytes.size()) + " bytes that differ from the kept " + std::to_string(kept->second.size())
                    : "missing");
        return true;
    }
    case FlowAction::SavesFail:
        setProfileFileFaults({nullptr, [](const std::string&) { return true; }, step.name == "full" ? ENOSPC : EROFS});
        return true;
    case FlowAction::Count:
        countSession(step);
        return true;
    case FlowAction::ExpectSteady:
        if (counted_.size() < 2) fail(step, "not two counts before");
        check(step, changedCounts().empty(), changedCounts());
        return true;
    case FlowAction::Picture:
        // The frame of this pass is drawn after the hook: it is read back on the next. A screen
        // that opens a loop of its own while drawing (a fade) never finishes the pass whose
        // frame was asked for: the picture waits until that loop has ended and asks again. A
        // fade the stopped clock holds still is the picture itself.
        if (phase_ == 0) {
            if (now_ - stepStart_ < step.settleTicks * kTickMicros) return false;
            if (!clockStopped_ && Modul::current() != nullptr && Modul::current()->name == "Fade") return false;
            requestFrame();
            pictureScreen_ = Modul::current();
            phase_ = 1;
            return false;
        }
        if (Modul::current() != pictureScreen_) {
            phase_ = 0;
            return false;
        }
        picture(step);
        return true;
    case FlowAction::Reset:
        // The frame asked for here is drawn and presented; its present finds the device lost,
        // and the engine resets the device as the next frame begins. The step ends once it has.
        if (phase_ == 0) {
            lossesAtStart_ = Tolm_render::UnmanagedResource::lossCount();
            Tolm_render::dx9Context->device()->simulateDeviceLost();
            if (step.name == "failing") Tolm_render::dx9Context->device()->failNextReset();
            requestFrame();
            phase_ = 1;
            return false;
        }
        if (phase_ == 1) {
            Frame lost;
            if (!takeFrame(lost)) fail(step, "no frame drawn to lose the device in");
            phase_ = 2;
        }
        // Every reset, failed or not, first gives the device objects up.
        if (Tolm_render::UnmanagedResource::lossCount() < lossesAtStart_ + (step.name == "failing" ? 2 : 1)) return false;
        report(step.text);
        return true;
    case FlowAction::Clock:
        if (step.name == "run") {
            clockStopped_ = false;
            return true;
        }
        if (phase_ == 0) {
            if (now_ - stepStart_ < step.settleTicks * kTickMicros) return false;
            clockStopped_ = true;
        }
        // The ticks that were due when the clock stopped still run after this pass's frame, and
        // a backlog longer than the loop catches up at once runs on into the next pass: the
        // screen stands still from the pass after that.
        return ++phase_ > 2;
    case FlowAction::Frames:
        setFramesLate(step.name == "late");
        return true;
    case FlowAction::Resize: {
        const uint64_t losses = Tolm_render::UnmanagedResource::lossCount();
        Tolm::engine.resizeWindow(Tolm::renderViews[0].window(), std::stoi(step.name), std::stoi(step.value));
        if (Tolm_render::UnmanagedResource::lossCount() == losses) fail(step, "the device was not reset");
        report(step.text);
        return true;
    }
    case FlowAction::LevelRefused:
        // No archive the build makes has this digest.
        Level::Level::instance()->setArchive("data/ai.zip", "00000000000000000000000000000000");
        report(step.text);
        return true;
    case FlowAction::Mission:
        if (phase_ == 0) {
            // The mission scripts are written from a level whose pointer starts at the screen's
            // centre; the last click's place would change where the first shots land.
            PlayerControls::instance()->pointers[0] = {0.0f, 0.0f};
            startMission_(step.mission);
            phase_ = 1;
            report(step.text);
            return false;
        }
        return !missionPlaying_();
    }
    return true;
}

bool FlowPlayer::click(const FlowStep& step) {
    Modul* screen = Modul::current();
    LayoutGUI* layout = screen != Fade::instance() ? layoutOf(screen) : nullptr;
    guiButton* button = layout != nullptr ? findButton(*layout, step.name) : nullptr;
    if (phase_ > 0) {
        // The press counts once the button shows it or its screen has gone, while it is held
        // or soon after; one it never saw is tried again.
        if (screen != screenAtStart_ || (button != nullptr && (button->wasClicked() || button->state == guiButton::kClick)))
            pressSeen_ = true;
        // A seen press is let go and the click done at once: the click that ends the game may
        // end the process within the hold, before a later pass could say so. An unseen one is
        // held over ticks as well as passes: outside the level a pass can be shorter than a
        // tick, and the screens read their buttons once a tick.
        if (phase_ == 1) {
            if (!pressSeen_ && (passes_ < kHoldPasses || now_ - phaseSince_ < kKeyHoldTicks * kTickMicros)) return false;
            pushButton(false, false);
            phase_ = 2, passes_ = 0;
            phaseSince_ = now_;
        }
        if (pressSeen_) {
            report(step.text);
            return true;
        }
        if (passes_ >= kSettlePasses && now_ - phaseSince_ >= kSettlePasses * kTickMicros) phase_ = passes_ = 0;
        return false;
    }
    // Clicks go by unseen while the shared frame moves, a fade holds the screen, or the menu
    // screen's buttons still come in.
    if (button == nullptr || !button->isShown() || button->disabled || frameMoving != 0 || !menuTakesInput(screen)) {
        passes_ = 0;
        return false;
    }
    if (passes_ < kSteadyPasses) return false;
    const guiButton::StateImage normal = button->originalStateImage(guiButton::kNormal);
    const int player = GameState::instance()->mainPlayerIndex;
    PlayerControls::instance()->pointers[player >= 0 && player < GameState::kPlayers ? player : 0] = {
        normal.rect.x + normal.rect.width / 2 + button->offsetX(), normal.rect.y + normal.rect.height / 2 + button->offsetY()};
    pushButton(false, true);
    phase_ = 1, passes_ = 0;
    phaseSince_ = now_;
    pressSeen_ = false;
    screenAtStart_ = screen;
    return false;
}

void FlowPlayer::picture(const FlowStep& step) {
    Frame frame;
    if (!takeFrame(frame)) fail(step, "no frame read back");
    const std::string path = std::string(TOLM_MISSION_OUTPUT) + "/" + step.name + ".png";
    if (!savePng(frame, path.c_str())) fail(step, path + " not written");
    report(step.text + ": " + std::to_string(frame.width) + " x " + std::to_string(frame.height));
}

std::string FlowPlayer::changedCounts() const {
    const SessionCounts& before = counted_[counted_.size() - 2];
    const SessionCounts& now = counted_.back();
    std::map<std::string, std::pair<long long, long long>> both;
    for (const auto& [name, count] : before.counts) both[name].first = count;
    for (const auto& [name, count] : now.counts) both[name].second = count;
    std::string changed;
    for (const auto& [name, counts] : both) {
        // A screen takes its sounds again at each load and keeps them: their references grow
        // with the loads, the sounds stay loaded once.
        if (name.starts_with("sounds.") && name.ends_with(".references")) continue;
        const auto [previous, count] = counts;
        const long long slack = name == "process.heapKiB" ? kHeapSlackKiB : 0;
        if (count > previous + slack || count < previous - slack)
            changed += (changed.empty() ? "" : ", ") + name + " " + std::to_string(previous) + " -> " + std::to_string(count);
    }
    return changed;
}

void FlowPlayer::countSession(const FlowStep& step) {
    SessionCounts now = takeSessionCounts();
    std::string line = step.text + ":";
    for (const auto& [name, count] : now.counts) line += " " + name + "=" + std::to_string(count);
    report(line);
    if (!counted_.empty()) {
        const SessionCounts& before = counted_.back();
        reportChanges(before.resources, now.resources);
        reportChanges(before.sounds, now.sounds);
    }
    counted_.push_back(std::move(now));
}

void FlowPlayer::check(const FlowStep& step, bool held, const std::string& value) {
    ++checks_;
    if (!held) fail(step, "is " + value);
    report(step.text + ": ok");
}

void FlowPlayer::fail(const FlowStep& step, const std::string& why) {
    report("FAILED " + step.text + ": " + why + " (screen " + screenName() + ", state " + flowState() + ")");
    std::fflush(nullptr);
    Tolm::exitAtOnce(1);
}

}  // namespace MissionRun
