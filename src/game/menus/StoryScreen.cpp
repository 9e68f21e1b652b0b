/*
 * Shows one story page, with an optional voice-over and loud music turned down for as long as the
 * page is up. show sets the text, the wait mode and the sound before run, and puts the music
 * volume back after it. update has one way out for both kinds of page: waitMode at 0 starts the
 * fade-out, and the hidden text then finishes the screen.
 */
#include "game/menus/StoryScreen.h"

#include <string>
#include <vector>

#include "audio/manager/LanguageFlag.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "audio/mixer/SoundInstance.h"
#include "engine/files/FileSystem.h"
#include "game/gui/guiLabel.h"
#include "game/menus/LayoutElements.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"

namespace {

constexpr int kFadeMs = 350;
// Added to inputDelayMs on each update, so 50 updates make up the 500 ms during which select is
// ignored.
constexpr int kTickMs = 10;
constexpr int kMainPlayer = -2;
// Above this the music is turned down under the voice.
constexpr float kDuckAbove = 0.3f;

void setText(guiLabel* label, const Tolm::WString& text, int hAlign) {
    if (label != nullptr) label->setText(text, hAlign, 1, true);
}

}  // namespace

plotScreen::plotScreen() { name = "plotScreen"; }

std::string plotScreen::voicePath(const Tolm::WString& key, bool japanese) {
    std::string file;
    if (key == u"Game Start") file = "story_rm_intro.ogg";
    if (key == u"Veteran Start") file = "story_vm_intro.ogg";
    if (key == u"Epilogue") file = "epilogue.ogg";
    if (file.empty()) return {};
    std::string path = "plot/";
    if (japanese) {
        std::vector<Tolm::IFileSystem::DirEntry> listing;
        // The folder is listed first, so a Japanese voice-over that is absent falls back to the
        // one directly under plot/.
        Tolm::FileSystem::instance().listDirectory("data/sounds/plot/jp", listing);
        for (const auto& entry : listing)
            if (entry.name == file) {
                path += "jp/";
                break;
            }
    }
    return path + file;
}

Tolm::WString plotScreen::show(const Tolm::WString& key, int wait, Modul*, bool withParentDrawn,
                               bool withParentUpdated) {
    textKey = key;
    // text_ is still null before loadResources has run, and setText then skips it; start sets the
    // text again.
    setText(text_, Tolm::localisation.text(textKey), 0);
    waitMode = wait;
    inputDelayMs = 0;

    SoundManager& sounds = *SoundManager::instance();
    // Taken before the change so that it can be restored after run. With voice at 0.8, music at
    // 0.5 drops to 0.2; music at 0.3 or below stays as it is.
    const float musicVolume = sounds.categoryVolume(kSoundMusic);
    if (musicVolume > kDuckAbove) sounds.setCategoryVolume(sounds.categoryVolume(kSoundVoice) / 4.0f, kSoundMusic);
    if (voiceBuffer != nullptr) {
        sounds.releaseSound(voiceBuffer, kSoundVoice);
        voiceBuffer = nullptr;
    }
    // Zero marks a page without a voice, so the stop after run cannot act on an earlier page's
    // handle.
    voiceHandle = 0;
    // A key without a voice-over plays none (its path would name the folder itself).
    const std::string path = voicePath(textKey, isJapaneseLanguage());
    if (!path.empty()) {
        voiceBuffer = sounds.getSound({path, kSoundVoice, SoundRequest::kStreamed, false});
        voiceHandle = sounds.play(voiceBuffer, kSoundVoice, 1.0f, false, 1.0f);
    }

    const Tolm::WString answer = run(nullptr, withParentDrawn, withParentUpdated);

    sounds.setCategoryVolume(musicVolume, kSoundMusic);
    if (voiceHandle != 0)
        if (Tolm::SoundInstance* voice = sounds.instance(voiceHandle)) voice->stop();
    return answer;
}

void plotScreen::loadResources() {
    layout.load(kFolder);
    layout.loadAll(this);
    text_ = layoutElement<guiLabel>(layout, u"LABEL_plotText", "plotScreen");
    continueHint_ = layoutElement<guiLabel>(layout, u"LABEL_plotContinue", "plotScreen");
}

void plotScreen::start() {
    layout.resetAll();
    setText(continueHint_, Tolm::localisation.text(u"PC plotScreen Continue"), -1);
    setText(text_, Tolm::localisation.text(textKey), 0);
    layout.showAll(kFadeMs);
    closing = false;
}

void plotScreen::update() {
    // The sum stops at 500, which keeps it within an int16_t however long the page stays open.
    if (inputDelayMs < kInputDelayMs) inputDelayMs = static_cast<int16_t>(inputDelayMs + kTickMs);
    if (PlayerControls::instance()->isDown(kMainPlayer, kButtonSelect) && inputDelayMs >= kInputDelayMs) waitMode = 0;
    layout.updateAll();
    // Without the text label the page counts as shown and hidden alike.
    const bool textShown = text_ == nullptr || text_->isShown();
    const bool textHidden = text_ == nullptr || text_->isHidden();
    // closing keeps the fade from being started again on each update while the text still counts
    // as shown.
    if (textShown && waitMode == 0 && !closing) {
        layout.hideAll(kFadeMs);
        closing = true;
    }
    if (closing && textHidden) finish(kResultDone);
}

void plotScreen::render() { layout.drawAll(); }
