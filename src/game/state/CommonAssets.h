#pragma once
// The overlay assets menus and levels share, held by a screen that is loaded but never run:
// the common layout of "data/menu/new/common/", the images of the save, move-out, new-rank,
// control-schema and disconnected notices, the info popups' background, and one marker image
// and rectangle per player. Every image is null until loaded.
//
// Main thread only.
#include "engine/math/Screen.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/EndTest.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class CommonAssets : public Modul, public Singleton<CommonAssets> {
public:
    static constexpr const char* kFolder = "data/menu/new/common/";

    struct PlayerMarker {
        Tolm::Image* image = nullptr;
        Tolm::Rect rect;
    };

    CommonAssets();
    using Singleton<CommonAssets>::instance;

    void update() override {}
    void render() override {}
    void refreshHints() override {}
    // Resets the layout, shows the players' background at once and requests the info
    // background.
    void start() override;
    // Reads the layout, requests its images, the notice images and the player markers, then
    // enters the screen once.
    void loadResources() override;

    LayoutGUI layout;
    Tolm::Image* infoBackground = nullptr;
    Tolm::Image* saveIcon = nullptr;
    Tolm::Image* moveOutIcon = nullptr;
    Tolm::Image* newRankImage = nullptr;
    Tolm::Image* controlSchemaBackground = nullptr;
    Tolm::Image* disconnectedBackground = nullptr;
    PlayerMarker players[4];
    MoveoutIconTest moveOutTest;
};
