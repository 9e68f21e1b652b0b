#include "game/level/LevelServices.h"

#include "audio/manager/SoundManager.h"
#include "audio/mixer/SoundInstance.h"
#include "draw2d/Image.h"
#include "game/gui/TypewriterText.h"
#include "game/level/LevelCombat.h"
#include "game/shell/Fonts.h"
#include "game/state/GameState.h"

namespace Level {

namespace {
Tolm::SoundInstance* slot(SoundHandle handle) {
    return startedSound(handle) ? SoundManager::instance()->instance(handle) : nullptr;
}
}  // namespace

void LevelAudio::clearTracks() { SoundManager::instance()->clearTracks(); }

SoundHandle LevelAudio::play(Tolm::Sound_Buffer* sound, int category, float volume, bool loop, float weight) {
    return SoundManager::instance()->play(sound, category, volume, loop, weight);
}

SoundHandle LevelAudio::play3D(Tolm::Sound_Buffer* sound, int category, float volume, bool loop, float weight,
                               float minimumDistance) {
    return SoundManager::instance()->play3D(sound, category, volume, loop, weight, minimumDistance, 0.0f);
}

void LevelAudio::place(SoundHandle handle, const Tolm::Vec3& position, const Tolm::Vec3& velocity) {
    if (Tolm::SoundInstance* s = slot(handle)) {
        s->worldPosition = position;
        s->worldVelocity = velocity;
    }
}

void LevelAudio::seek(SoundHandle handle, float seconds) {
    if (Tolm::SoundInstance* s = slot(handle)) {
        s->startPosition = seconds;
        s->flags |= Tolm::SoundInstance::kSeekPending;
    }
}

bool LevelAudio::isPlaying(SoundHandle handle) { return slot(handle) != nullptr; }

float LevelAudio::playPosition(SoundHandle handle) {
    Tolm::SoundInstance* s = slot(handle);
    return s != nullptr ? s->position() : 0.0f;
}

void LevelAudio::stopCategories(int mask) { SoundManager::instance()->stopCategories(mask); }
void LevelAudio::releaseCategories(int mask) { SoundManager::instance()->releaseCategories(mask); }
void LevelAudio::releaseSound(Tolm::Sound_Buffer* sound, int category) {
    SoundManager::instance()->releaseSound(sound, category);
}
void LevelAudio::saveTrackState(int record) { SoundManager::instance()->saveTrackState(record); }
void LevelAudio::restoreTrackState(int record) { SoundManager::instance()->restoreTrackState(record); }
void LevelAudio::forgetTrackStates() { SoundManager::instance()->forgetTrackStates(); }
void LevelAudio::resetInstanceLimits() { SoundManager::instance()->resetInstanceLimits(); }
Tolm::Sound_Buffer* LevelAudio::loadTrack(const std::string& name, int category) {
    return SoundManager::instance()->getSound({name, category, SoundRequest::kStreamed, false});
}
void LevelAudio::fadeToTrack(Tolm::Sound_Buffer* track, int fadeMs, float volume, bool loop, int channel) {
    SoundManager::instance()->fadeToTrack(track, fadeMs, volume, loop, channel);
}

void LevelAudio::pauseCategories(int mask, bool pause) { SoundManager::instance()->pauseCategories(mask, pause); }
Tolm::Sound_Buffer* LevelAudio::getSound(const std::string& name, int category, int loadFlags, bool preloaded) {
    return SoundManager::instance()->getSound({name, category, loadFlags, preloaded});
}

bool LevelAudio::voiceLevels(SoundHandle handle, float& gain, float& priority) {
    Tolm::SoundInstance* s = slot(handle);
    if (s == nullptr) return false;
    gain = s->gain;
    priority = s->priority;
    return true;
}

void LevelPainter::image(Tolm::Image* image, const Tolm::Rect& rect, const Tolm::Rect& part, const Tolm::Vec4& colour,
                         int flags) {
    if (image == nullptr) return;
    image->drawInRect(Tolm::ImageColourRect{{rect.x, rect.y, rect.width, rect.height}, colour.x, colour.y, colour.z},
                      {part.x, part.y, part.width, part.height}, colour.w, flags);
}

void LevelPainter::text(const Tolm::WString& text, const Tolm::WString& font, const Tolm::Rect& rect, int hAlign,
                        bool vCentre, const Tolm::Vec4& colour) {
    Tolm::drawTextByFontName(text, font, rect, hAlign, vCentre, colour.w, 0, colour.x, colour.y, colour.z);
}

void LevelPainter::typewriter(TypewriterText& text, const Tolm::WString& font) {
    text.draw(Tolm::fontByName(font));
}

void LevelHud::awardAchievement(const Tolm::WString& name, int player) {
    GameState::instance()->awardAchievement(name, player);
}

bool LevelCombat::showsAvatar(int player) const {
    if (player < 0 || player >= GameState::kPlayers) return false;
    return GameState::instance()->players[player].profile.options.showAvatar != 0;
}

}  // namespace Level
