/*
 * Passes the combat readers' requests on to the screen, the sound manager and the loading
 * keep-alive; the screen is held by bare pointer and must outlive this object.
 */
#include "game/combat/CombatAssets.h"

#include "audio/manager/SoundManager.h"
#include "game/shell/Modul.h"

Tolm::Object* ScreenAssets::loadObject(const std::string& path) { return screen_->loadObject(path); }

Tolm::Image* ScreenAssets::loadImage(const std::string& path) { return screen_->loadImage(path, true); }

Tolm::Sound_Buffer* ScreenAssets::getSound(const std::string& name) {
    return SoundManager::instance()->getSound({name, 1, SoundRequest::kBackground, false});
}

void ScreenAssets::keepAlive() { loadingKeepAlive(2); }
