/*
 * Runs a button that is worked either by a pointer or by moving a focus between linked neighbours.
 * Each update advances the fade and the auto-repeat, lets the pointer or focus handler record a
 * state per player and raise clicks, and then settles the one state that draw shows. A press of
 * select is shared between buttons through guiSelectTaken, while pressedHere marks the button that
 * took it, so one press does not set off several. The handlers run only while the button is fully
 * shown. Callers read the outcome from fields such as clicked and lastMove after update.
 */
#include "game/gui/guiButton.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "draw2d/Image.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellGame.h"

namespace {

// Every update counts as this much time, whatever really passed, so fades and repeats run at the
// pace update is called.
constexpr int kTickMs = 10;
constexpr int kRepeatDelayMs = 300;
constexpr int kRepeatPeriodMs = 100;
// A full change between the normal and the over image takes 20 updates.
constexpr float kCrossFadeStep = 0.05f;
// The volume the click asks for; the sound manager plays interface sounds at full volume.
constexpr float kClickVolume = 40.0f;
constexpr int kDrawFlag = 1;

// The direction buttons in the order they are looked at, with the move each makes.
struct Direction {
    int button;
    int move;
};
constexpr Direction kDirections[] = {{kButtonLeft, guiButton::kMovedLeft},
                                     {kButtonRight, guiButton::kMovedRight},
                                     {kButtonUp, guiButton::kMovedUp},
                                     {kButtonDown, guiButton::kMovedDown}};

// Any move other than left, right or up is taken as down.
Focusable* neighbourOf(Focusable* f, int move) {
    switch (move) {
    case guiButton::kMovedLeft: return f->left();
    case guiButton::kMovedRight: return f->right();
    case guiButton::kMovedUp: return f->up();
    default: return f->down();
    }
}

bool anyDirectionDown(const PlayerControls& controls, int player) {
    for (const Direction& d : kDirections)
        if (controls.isDown(player, d.button)) return true;
    return false;
}

Tolm::Rect moved(const Tolm::Rect& r, float dx, float dy) { return {r.x + dx, r.y + dy, r.width, r.height}; }

void drawImage(const guiButton::StateImage& s, float dx, float dy, float alpha) {
    if (s.image == nullptr) return;
    s.image->drawRect(s.rect.x + dx, s.rect.y + dy, s.rect.width, s.rect.height, 1.0f, 1.0f, 1.0f, alpha, 0.0f,
                      nullptr, kDrawFlag);
}

}  // namespace

// Only paths and rectangles are set here; the images stay null until loadResources. Both image
// sets get the rectangles, so originalStateImage gives the right place even before loading.
guiButton::guiButton(std::array<std::string, kStates> imagePaths, const Tolm::Rect imageRects[kStates],
                     const Tolm::Rect& captionRect, Tolm::WStringView captionFont)
    : captionFont_(&Tolm::internedFontName(captionFont)), captionRect_(captionRect) {
    for (int i = 0; i < kStates; ++i) {
        imagePaths_[i] = std::move(imagePaths[i]);
        images_[i].rect = imageRects[i];
        loadedImages_[i].rect = imageRects[i];
    }
    reset();
}

// Leaves the button invisible and unlinked: neighbours have to be set again after a reset, and
// show called. The caption text, its colour and the images are kept.
void guiButton::reset() {
    lastMove = -1;
    disabled = toggle = canMove = focused = clicked = false;
    std::fill(neighbours_, neighbours_ + 4, nullptr);
    dx_ = dy_ = 0.0f;
    std::fill(playerStates, playerStates + 4, kNormal);
    fadeStep = 0.0f;
    alpha = 0.0f;
    crossFade_ = 1.0f;
    alphaMultiplier = 1.0f;
    // Not repeating: a delay of 0 would count as a click in progress, and select still held
    // from the click that opened the screen would set off this button's auto-repeat.
    repeatDelay = -1;
    repeatCount = 0;
    // A press this button took before is over: a screen shown again starts without one.
    pressedHere = false;
    state = kNormal;
    captionHAlign_ = 0;
    captionVAlign_ = 0;
}

// Returns an estimate of the memory used, at four bytes a pixel: a 256 by 64 image adds 65536.
// States without a path, and images that are not ready, add nothing.
int guiButton::loadResources(Modul* owner) {
    int bytes = 0;
    for (int i = 0; i < kStates; ++i) {
        if (imagePaths_[i].empty()) continue;
        images_[i].image = owner->loadImage(imagePaths_[i], false);
        if (images_[i].image != nullptr && images_[i].image->isReady())
            bytes += images_[i].image->width() * images_[i].image->height() * 4;
    }
    // Keeps the images as loaded, so that originalStateImage can still give them after
    // setStateImage has replaced one.
    std::copy(images_, images_ + kStates, loadedImages_);
    return bytes;
}

// Starts a fade that update carries out: with ms at 200 the step is 0.05, so a hidden button is
// full after 20 updates. Zero shows it at once and avoids the division.
void guiButton::show(int ms) {
    if (ms == 0) {
        alpha = 1.0f;
        fadeStep = 0.0f;
        return;
    }
    // A button coming up from nothing starts with its normal look; one caught halfway through a
    // fade keeps the look it has.
    if (alpha <= 0.0f) {
        state = kNormal;
        crossFade_ = 1.0f;
    }
    fadeStep = static_cast<float>(kTickMs) / static_cast<float>(ms);
}

void guiButton::hide(int ms) {
    if (ms == 0) {
        alpha = 0.0f;
        fadeStep = 0.0f;
        return;
    }
    if (alpha >= 1.0f) crossFade_ = 1.0f;
    fadeStep = -static_cast<float>(kTickMs) / static_cast<float>(ms);
}

// Clearing canMove stops a direction still held from the move that brought the focus here from
// carrying it straight on to the next button.
void guiButton::setFocused(bool focusedNow) {
    focused = focusedNow;
    canMove = false;
}

void guiButton::update() {
    const PlayerControls& controls = *PlayerControls::instance();
    const int player = guiPlayer();
    // Letting go of select ends the press for all buttons, so the next one is free to be taken.
    if (!controls.isDown(player, kButtonSelect)) {
        guiSelectTaken() = false;
        pressedHere = false;
    }
    alpha += fadeStep;
    if (alpha < 0.0f) alpha = 0.0f;
    const bool focusMode = guiFocusMode(-1) == kGuiFocusMode;
    // Unlike clicked, this is cleared on every update, even when there is no player, so a toggle
    // flips once per click.
    clickedNow_ = false;
    if (player != kGuiNobody) {
        if (focusMode) {
            clicked = false;
            if (focused) updateRepeat(player);
        } else {
            // A click starts the count and holding select keeps it going. The delay climbs from -1
            // by 10 and passes 300 on the 31st update; the count then needs 11 more to exceed 100.
            // The first repeat thus comes on the 42nd update after the click, and later ones every
            // 11.
            if (autoRepeat && (clicked || repeatDelay >= 0)) {
                if (controls.isDown(player, kButtonSelect)) {
                    if (repeatDelay < kRepeatDelayMs)
                        repeatDelay += kTickMs;
                    else
                        repeatCount += kTickMs;
                } else {
                    repeatDelay = -1;
                    repeatCount = 0;
                }
            }
            // A click lasts until the next update, which clears it here unless a repeat is due.
            clicked = clickedNow_ = repeatCount > kRepeatPeriodMs;
            if (repeatCount > kRepeatPeriodMs) repeatCount = 0;
        }
    }
    lastMove = -1;
    // A button still fading, or made invisible by its multiplier, takes no input; its player
    // states stay as they were.
    if (alpha >= 1.0f && alphaMultiplier > 0.0f) {
        alpha = 1.0f;
        if (focusMode)
            handleFocus(player);
        else
            handlePointer();
    }
    settleShownState();
    // The clicked state moves the cross-fade neither way, so it resumes from where it stood.
    if (state == kNormal) crossFade_ += kCrossFadeStep;
    if (state == kOver) crossFade_ -= kCrossFadeStep;
    crossFade_ = std::clamp(crossFade_, 0.0f, 1.0f);
}

// Times a held direction for the focused button. The record is shared, so the timing carries on as
// the focus passes from button to button; releasing every direction starts it afresh.
void guiButton::updateRepeat(int player) {
    GuiDirectionRepeat& repeat = guiDirectionRepeat();
    if (anyDirectionDown(*PlayerControls::instance(), player)) {
        if (repeat.delay < kRepeatDelayMs)
            repeat.delay += kTickMs;
        else
            repeat.count += kTickMs;
    } else {
        repeat.delay = -1;
        repeat.count = 0;
    }
    if (repeat.count > kRepeatPeriodMs) {
        canMove = true;
        repeat.count = 0;
    }
}

// The sound is left out when wasDown reports select as already held, as when a held press is
// dragged onto the button.
void guiButton::click(int player) {
    const PlayerControls& controls = *PlayerControls::instance();
    if (!controls.wasDown(player, kButtonSelect) && guiClickSound() != nullptr)
        SoundManager::instance()->play(guiClickSound(), kSoundGui, kClickVolume, false, 1.0f);
    // A language without the key has no achievements button: the "NULL" its missing texts all
    // read would make every such button one.
    const Tolm::WString* achievements = Tolm::localisation.find(u"PC_Achievements", Tolm::Probe::AchievementsCaption);
    if (achievements != nullptr && caption_ == *achievements) guiAchievementsClicked() = true;
    clicked = true;
    clickedNow_ = true;
}

// Only the main player's pointer counts; the other entries are set to normal. The hit area is the
// normal image's rectangle with the offset added, whichever image is showing.
void guiButton::handlePointer() {
    const PlayerControls& controls = *PlayerControls::instance();
    const int mainPlayer = mainPlayerNumber();
    const Tolm::Rect hit = moved(images_[kNormal].rect, dx_, dy_);
    for (int p = 0; p < 4; ++p) {
        if (p != mainPlayer || !isPointerInRect(p, images_[kNormal].image, hit, nullptr, 0.0f)) {
            playerStates[p] = kNormal;
            continue;
        }
        const bool takenElsewhere = guiSelectTaken() && !pressedHere;
        if (!controls.isDown(p, kButtonSelect) || takenElsewhere) {
            playerStates[p] = kOver;
            continue;
        }
        const int was = playerStates[p];
        playerStates[p] = kClick;
        // A held press clicks once. A disabled button records the press but neither clicks nor
        // takes it.
        if (disabled || was == kClick) continue;
        click(p);
        guiSelectTaken() = true;
        pressedHere = true;
    }
}

void guiButton::handleFocus(int player) {
    if (!focused) {
        std::fill(playerStates, playerStates + 4, kNormal);
        return;
    }
    const PlayerControls& controls = *PlayerControls::instance();
    // As in pointer mode, a press of select that something else took (another button, or the
    // screen before this one) clicks nothing here until it is let go.
    const bool takenElsewhere = guiSelectTaken() && !pressedHere;
    const bool select = controls.isDown(player, kButtonSelect) && !takenElsewhere;
    // One entry stands for all four, since focus mode fills them alike.
    const int was = playerStates[0];
    std::fill(playerStates, playerStates + 4, select ? kClick : kOver);
    if (select && !disabled && was != kClick) {
        click(player);
        guiSelectTaken() = true;
        pressedHere = true;
    }
    // The move is tried before canMove is armed again. A direction therefore moves the focus only
    // after an update with no direction held, or when updateRepeat allows it.
    if (canMove) moveFocus(player);
    if (!anyDirectionDown(controls, player)) canMove = true;
}

// Follows the first held direction in table order, so left wins over right when both are down.
// lastMove is set even when there is no neighbour to go to, so callers can still see the attempt.
void guiButton::moveFocus(int player) {
    const PlayerControls& controls = *PlayerControls::instance();
    for (const Direction& d : kDirections) {
        if (!controls.isDown(player, d.button)) continue;
        canMove = false;
        lastMove = d.move;
        // Neighbours that cannot take the focus are passed over in the same direction; a
        // ring of them ends where it began.
        std::vector<Focusable*> visited{this};
        Focusable* next = neighbourOf(this, d.move);
        while (next != nullptr && !next->canFocus()) {
            if (std::find(visited.begin(), visited.end(), next) != visited.end()) return;
            visited.push_back(next);
            next = neighbourOf(next, d.move);
        }
        // The focus stays here at the end of a chain, or when the search comes back round to this
        // button.
        if (next == nullptr || next == this) return;
        setFocused(false);
        next->setFocused(true);
        return;
    }
}

// Relies on the states rising from kNormal through kOver to kClick: the highest player state wins.
// For a toggle, kClick means on: a click switches between kClick and kOver, and hovering changes
// the look only while it is off. Disabling shows the normal state and so drops a toggle's on
// state.
void guiButton::settleShownState() {
    const int highest = *std::max_element(playerStates, playerStates + 4);
    if (disabled) {
        state = kNormal;
    } else if (!toggle) {
        state = highest;
    } else if (clickedNow_) {
        state = state == kClick ? kOver : kClick;
    } else if (state != kClick) {
        state = std::min(highest, static_cast<int>(kOver));
    }
}

void guiButton::draw() {
    if (alphaMultiplier < 0.001f) return;
    // Without an image for the current state no picture is drawn at all, though the caption still
    // is.
    if (images_[state].image != nullptr) {
        if (state == kClick) {
            drawImage(images_[kClick], dx_, dy_, alpha * alphaMultiplier);
        } else {
            // The two images share the alpha: at a cross-fade of 0.75 the normal one is drawn at
            // 75 percent and the over one at 25.
            drawImage(images_[kNormal], dx_, dy_, alpha * crossFade_ * alphaMultiplier);
            drawImage(images_[kOver], dx_, dy_, alpha * (1.0f - crossFade_) * alphaMultiplier);
        }
    }
    // An empty font name marks a button without a caption.
    if (captionFont_->empty()) return;
    Tolm::drawTextByFontName(caption_, *captionFont_, moved(captionRect_, dx_, dy_), captionHAlign_, captionVAlign_ != 0,
                             captionAlpha_ * alpha * alphaMultiplier, 0, captionR_, captionG_, captionB_);
}

void guiButton::setCaption(const Tolm::WString& text, int hAlign, int vAlign) {
    caption_ = text;
    captionHAlign_ = hAlign;
    captionVAlign_ = static_cast<uint8_t>(vAlign);
}

void guiButton::setAlphaAndOffset(float alphaMultiplierValue, float dx, float dy) {
    alphaMultiplier = alphaMultiplierValue;
    // kKeepOffset as dx leaves both offsets alone, whatever dy holds.
    if (dx != ElementGUI::kKeepOffset) setOffset(dx, dy);
}

void guiButton::setOffset(float dx, float dy) {
    dx_ = dx;
    dy_ = dy;
}

void guiButton::setCaptionColour(float r, float g, float b) {
    captionR_ = r;
    captionG_ = g;
    captionB_ = b;
}

guiButton::StateImage guiButton::originalStateImage(int which) const {
    return which >= 0 && which < kStates ? loadedImages_[which] : StateImage{};
}

// Replacing the normal state's image also moves the area the pointer hits, as handlePointer tests
// that rectangle.
void guiButton::setStateImage(int which, const StateImage& image) {
    if (which >= 0 && which < kStates) images_[which] = image;
}

// Sets a toggle without raising a click or playing the sound; on other buttons it does nothing.
void guiButton::setChecked(bool checked) {
    if (toggle) state = checked ? kClick : kNormal;
}
