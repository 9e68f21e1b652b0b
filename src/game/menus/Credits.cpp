/*
 * Plays the rolling credits as a chain of small steps that share one running line index.
 * loadResources parses the list and gives each display line a slot in linePositions; update lowers
 * scrollPosition and lets layOutLines refill the slots; render walks the same entries and reads
 * the slots back. Both walks must count lines alike, one per title or header and one per text
 * line, or text is drawn at another line's height. run wraps the loop with the change of music.
 */
#include "game/menus/Credits.h"

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/LayoutElements.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"

namespace {

constexpr int kFadeMs = 350;
constexpr int kMainPlayer = -2;
// The screen's top and bottom edges; a line this many font sizes beyond them cannot reach the
// screen even wrapped over a few lines.
constexpr float kTop = -1.0f;
constexpr float kBottom = 1.0f;
constexpr float kCullSizes = 4.0f;

Tolm::Sound_Buffer* music(const char* name) {
    return SoundManager::instance()->getSound({name, kSoundMusic, SoundRequest::kStreamed, false});
}

}  // namespace

newCreditsModul::newCreditsModul() { name = "newCreditsModul"; }

void newCreditsModul::loadCredits() {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, kFile);
    parseCredits(lines, entries, creditsSettings());
}

void newCreditsModul::loadResources() {
    layout.load(kFolder);
    layout.loadAll(this);
    if (auto* canvas = layoutElement<guiCanvas>(layout, u"CANVAS_Background", "credits")) background = canvas->rect();
    loadCredits();
    // Must follow loadCredits, which fills the entries counted here. The slots are not resized
    // when loadCredits is called again by itself, so layOutLines and render check the index before
    // they touch a slot.
    linePositions.assign(creditsLineCount(entries), 1.0f);
    textFont = Tolm::fontByName(u"CreditsTextFont");
    headerFont = Tolm::fontByName(u"CreditsHeaderFont");
    titleFont = Tolm::fontByName(u"CreditsTitleFont");
    creditsMusic = music("ost/credits.ogg");
    menuMusic = music("ost/menu.ogg");
}

void newCreditsModul::start() {
    layout.resetAll();
    layout.showAll(kFadeMs);
    // 1.0 is the bottom edge, so the first line enters from below.
    scrollPosition = 1.0f;
    ending = false;
}

Tolm::WString newCreditsModul::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    SoundManager& sounds = *SoundManager::instance();
    sounds.play(creditsMusic, kSoundMusic, 1.0f, true, 1.0f);
    const Tolm::WString answer = Modul::run(nullptr, withParentDrawn, withParentUpdated);
    // Has to wait until the loop has returned: update stops the whole music category just before
    // it finishes, which would silence a track started earlier.
    sounds.play(menuMusic, kSoundMusic, 1.0f, true, 1.0f);
    return answer;
}

// Each line takes its font size plus the spacing for its kind. With the default spacings and a
// text font of size 0.04, a block of two lines takes 2 * (0.04 + 0.01) = 0.10, and the next entry
// begins 0.13 below the block's start because of the extra header space.
void newCreditsModul::layOutLines() {
    const CreditsSettings& settings = creditsSettings();
    float y = scrollPosition;
    size_t line = 0;
    const auto place = [&](float advance) {
        if (line < linePositions.size()) linePositions[line] = y;
        ++line;
        y += advance;
    };
    for (const CreditsEntry& entry : entries) {
        if (entry.kind == CreditsEntry::kTitle) {
            place(titleFont.size + settings.spaceAfterTitle);
        } else if (entry.kind == CreditsEntry::kHeader) {
            place(headerFont.size + settings.spaceAfterHeader);
        } else {
            for (size_t i = 0; i < entry.lines.size(); ++i) place(textFont.size + settings.spaceAfterText);
            // The gap closes the block once and takes no slot of its own.
            y += settings.spaceAfterHeader;
        }
    }
}

void newCreditsModul::update() {
    layout.updateAll();
    // The list stands still until the layout has faded in. At the default speed a line needs 2.1 /
    // 0.00075 = 2800 ticks, about 28 seconds, from the bottom edge to kTopEdge.
    if (layout.allShown()) scrollPosition -= creditsSettings().scrollSpeed;
    if (!ending) {
        // Placed before the test below, because the slots still hold the last run's positions,
        // which may already lie above the top. Once ending is set the lines stay where they are.
        layOutLines();
        // Without a line the list has passed the top as soon as it is shown.
        const bool passed = linePositions.empty() ? layout.allShown() : linePositions.back() < kTopEdge;
        if (passed || PlayerControls::instance()->isDown(kMainPlayer, kButtonSelect)) {
            ending = true;
            layout.hideAll(kFadeMs);
        }
    }
    if (ending && layout.allHidden()) {
        SoundManager& sounds = *SoundManager::instance();
        sounds.stopCategories(kSoundMusic);
        music("ost/menu.ogg");
        finish(kResultDone);
    }
}

void newCreditsModul::render() {
    layout.drawAll();
    size_t line = 0;
    // The rectangle of the next display line, or null when the line cannot reach the screen.
    Tolm::Rect rect;
    const auto placed = [&](const Tolm::FontRecord& font) -> const Tolm::Rect* {
        const float y = line < linePositions.size() ? linePositions[line] : 1.0f;
        // Counted before the culling test, so a line that is not drawn still uses up its slot and
        // the ones after it keep theirs.
        ++line;
        const float margin = kCullSizes * font.size;
        // With a font of size 0.05 the margin is 0.2, so a line is drawn while its y lies between
        // -1.25 and 1.2.
        if (y + font.size + margin < kTop || y - margin > kBottom) return nullptr;
        rect = {background.x, y, background.width, font.size};
        return &rect;
    };
    const auto draw = [](const Tolm::WString& text, const Tolm::FontRecord& font, const Tolm::Rect& at) {
        Tolm::drawText(text, font, at, 0, true, 1.0f, 0, 1.0f, 1.0f, 1.0f);
    };
    for (const CreditsEntry& entry : entries) {
        if (entry.kind == CreditsEntry::kText) {
            for (const Tolm::WString& text : entry.lines)
                if (const Tolm::Rect* at = placed(textFont)) draw(text, textFont, *at);
            continue;
        }
        const Tolm::FontRecord& font = entry.kind == CreditsEntry::kTitle ? titleFont : headerFont;
        // Titles and headers hold one localisation key, hence front(); text lines above are drawn
        // as written.
        if (const Tolm::Rect* at = placed(font)) draw(Tolm::localisation.text(entry.lines.front()), font, *at);
    }
}
