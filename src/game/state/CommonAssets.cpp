/*
 * Loads the shared overlay layout and the images that go with it. loadResources reads the layout
 * first, because the image paths and the marker rectangles come from it, and finishes by entering
 * the screen. The info background is requested separately in start, after the layout is reset.
 */
#include "game/state/CommonAssets.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/ElementGUI.h"

CommonAssets::CommonAssets() { name = "CommonAssets"; }

void CommonAssets::loadResources() {
    loadingKeepAlive(0);
    layout.load(kFolder);
    layout.loadAll(this);
    loadingKeepAlive(0);
    // The two arrays run in parallel: entry i of keys names the image stored through entry i of
    // notices, and the loop's count must match both.
    Tolm::Image** notices[] = {&saveIcon, &moveOutIcon, &newRankImage, &controlSchemaBackground,
                               &disconnectedBackground};
    const char16_t* keys[] = {u"HELPER_SaveIcon", u"HELPER_MoveOutIcon", u"HELPER_NewRank", u"HELPER_ControlSchemaBkg",
                              u"HELPER_DisconnectedBkg"};
    for (int i = 0; i < 5; ++i) *notices[i] = loadImage(layout.layerImagePath(keys[i]), false);
    loadingKeepAlive(0);
    for (int n = 1; n <= 4; ++n) {
        const Tolm::WString key = u"HELPER_P" + Tolm::widen(std::to_string(n));
        players[n - 1].image = loadImage(layout.layerImagePath(key), false);
        players[n - 1].rect = layout.helperRect(key);
        loadingKeepAlive(0);
    }
    enter();
}

void CommonAssets::start() {
    layout.resetAll();
    if (ElementGUI* background = layout.element(u"CANVAS_PlayersBackground"))
        background->show(0);
    else
        Tolm::logWarning(Tolm::engineLog, "The common layout has no CANVAS_PlayersBackground\n");
    infoBackground = loadImage(layout.layerImagePath(u"HELPER_GameAditionalInfo"), false);
}
