// The model events a controller runs as its clip's time crosses them.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/SoundInstance.h"
#include "engine/math/Random.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/ai/AnimController.h"
#include "game/state/GameState.h"
#include "scene/object/Object.h"

namespace {

// This is not cleared when the voice finishes, so a value other than 0 does not prove that one is
// playing; playSound asks liveSound for that.
SoundHandle g_enemyVoice = 0;

Tolm::SoundInstance* liveSound(SoundHandle handle) {
    return handle != 0 ? SoundManager::instance()->instance(handle) : nullptr;
}

// One variant by weight: r from 0 to the sum, less each weight in turn until it is used up;
// rounding that leaves some over takes the last.
const EventVariant* drawVariant(const std::vector<EventVariant>& variants) {
    if (variants.empty()) return nullptr;
    float sum = 0.0f;
    for (const EventVariant& v : variants) sum += v.weight;
    // With weights 1 and 3 the sum is 4: a draw of 2.5 leaves 1.5 after the first and -1.5 after
    // the second, so the second is taken. If the weights are all 0, the first is taken.
    float r = Tolm::randomRange(0.0f, sum);
    for (const EventVariant& v : variants) {
        r -= v.weight;
        if (r <= 0.0f) return &v;
    }
    return &variants.back();
}

}  // namespace

SoundHandle AnimController::enemyVoice() { return g_enemyVoice; }

void AnimController::resetEnemyVoice() { g_enemyVoice = 0; }

void AnimController::runEvents(const Tolm::Matrix34& world, const std::vector<std::vector<EventFrame>>& clipEvents,
                               AnimEventHost& host) {
    const int32_t clip = currentClip_;
    // nodeTransform and startParticles use model_ without a check of their own and rely on this
    // one.
    if (clip < 0 || static_cast<size_t>(clip) >= clipEvents.size() || !model_) return;
    const float fps = model_->fps();
    for (const EventFrame& frame : clipEvents[static_cast<size_t>(clip)]) {
        // Event times are in seconds and clip bounds in frames: 0.5 at 30 frames per second is
        // frame 15.
        const float t = frame.time * fps;
        // The test is made afresh for each event, so if a host call switches the clip, the cleared
        // window keeps the remaining events of the old clip from running.
        if (!inWindow(t, clip)) continue;
        if (const EventVariant* variant = drawVariant(frame.variants)) apply(*variant, t, world, host);
    }
}

Tolm::Matrix34 AnimController::nodeTransform(const std::string& node, float t) const {
    // A name the model lacks gives the zero matrix, so the event happens at the world origin
    // of the enemy.
    return model_->getNodeTransform(model_->findNode(node.c_str()), t);
}

void AnimController::apply(const EventVariant& variant, float t, const Tolm::Matrix34& world, AnimEventHost& host) {
    if (variant.sound) playSound(variant, world);
    for (const Tolm::WString& layer : variant.layersOn) {
        std::string name = Tolm::narrow(layer);
        // A layer is added only if it is not there yet, because hideLayer removes a single entry
        // and a duplicate would stay visible.
        if (std::find(layers_.begin(), layers_.end(), name) == layers_.end()) layers_.push_back(std::move(name));
    }
    // Hiding comes after showing, so a layer named in both lists ends up hidden.
    for (const Tolm::WString& layer : variant.layersOff) hideLayer(Tolm::narrow(layer));
    if (variant.splashRadius > 0.0f)
        host.splashDamage((world * nodeTransform(variant.splashNode, t)).translation(), variant.splashRadius,
                          causingPlayer_, 10.0f, false);
    // Only the low 16 bits are kept and read as signed: 65535 arrives as -1 and 40000 as -25536.
    if (variant.forceHit) host.forceHit(static_cast<int16_t>(variant.forceHitValue & 0xFFFF));
    if (variant.countDestroyed && causingPlayer_ != -1) countDestroyed(variant.redBarrel, host);
    if (variant.alertRadius > 0.0f)
        host.alert((world * nodeTransform(variant.alertNode, t)).translation(), variant.alertRadius, variant.alertName,
                   -1.0f);
    if (variant.burstNodeIndex != -1) startParticles(variant, t, world, host);
    if (!variant.bonus.empty()) {
        // A total bonus goes to each active player whoever caused the event; a plain one needs a
        // causing player and is dropped without one.
        if (variant.bonusTotal) {
            const GameState& state = *GameState::instance();
            for (int p = 0; p < GameState::kPlayers; ++p)
                if (state.players[p].active) host.awardBonus(variant.bonus, p);
        } else if (causingPlayer_ != -1) {
            host.awardBonus(variant.bonus, causingPlayer_);
        }
    }
    // update moves the independent parts before it runs events, so a new part keeps its start time
    // until the next update.
    if (!variant.indepLayer.empty()) indepParts_.push_back({variant.indepLayer, variant.indepStart, variant.indepEnd});
}

void AnimController::playSound(const EventVariant& variant, const Tolm::Matrix34& world) {
    SoundManager& manager = *SoundManager::instance();
    if (variant.sound2D) {
        const SoundHandle handle =
            manager.play(variant.sound, kSoundEffect, variant.volume, variant.loop, variant.priority);
        // A 2D sound is recorded as well, so that stopSounds and stopLasting can reach it.
        if (handle != 0) sounds_.push_back(handle);
        return;
    }
    SoundHandle handle = 0;
    if (variant.enemyVoice) {
        // While an enemy voice from whichever controller is still live, this one is dropped, not
        // queued.
        if (liveSound(g_enemyVoice)) return;
        handle = manager.play3D(variant.sound, kSoundEffect, variant.volume, variant.loop, variant.priority,
                                variant.sourceSize, 0.0f);
        g_enemyVoice = handle;
    } else {
        handle = manager.play3D(variant.sound, kSoundEffect, variant.volume, variant.loop, variant.priority,
                                variant.sourceSize, 0.0f);
    }
    if (Tolm::SoundInstance* voice = liveSound(handle)) {
        // The position is set at once, since update has already placed the attached sounds for
        // this step and would reach the new one only in the next.
        voice->worldPosition = world.translation();
        sounds_.push_back(handle);
    }
}

void AnimController::startParticles(const EventVariant& variant, float t, const Tolm::Matrix34& world,
                                    AnimEventHost& host) {
    const int32_t node = variant.burstNodeIndex;
    // Mode 2 stops the emitters this controller holds at the node, timed ones included, and starts
    // nothing. Emitters at other nodes go on.
    if (variant.burstMode == 2) {
        for (size_t i = 0; i < emitters_.size();) {
            if (emitters_[i].node != node) {
                ++i;
                continue;
            }
            host.stopEmitter(emitters_[i].id);
            // The last emitter fills the gap, so i does not move on and that entry is tested too.
            emitters_[i] = emitters_.back();
            emitters_.pop_back();
        }
        return;
    }
    if (variant.burstMode != 0 && variant.burstMode != 1) return;
    const Tolm::Matrix34 at = world * model_->getNodeTransform(node, t);
    const float power[2] = {variant.burstScale1, variant.burstScale1};
    const float intensity[2] = {variant.burstScale2, variant.burstScale2};
    const float size[2] = {variant.burstScale3, variant.burstScale3};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    const float zone[3] = {0.0f, 0.0f, 0.0f};
    // Mode 0 lets the effect run for its own time. Mode 1 passes a duration of -1 and is marked
    // untilStopped below, which makes stopLasting end it.
    const int id = variant.burstMode == 0
                       ? host.spawnParticleEffect(variant.burstEffect, at, power, intensity, size, colour, "", zone)
                       : host.spawnParticleEffectEx(variant.burstEffect, at, -1, zone, power, intensity, size, colour, "");
    // Effects that did not start are not kept, so there is no id for update to move.
    if (id != -1) emitters_.push_back({id, node, variant.burstMode == 1});
}

void AnimController::countDestroyed(bool redBarrel, AnimEventHost& host) {
    // The caller rules out only -1, while the player is used as an index below, so the full range
    // is checked. This comes before the red barrel count, which therefore also needs a valid
    // player.
    if (causingPlayer_ < 0 || causingPlayer_ >= GameState::kPlayers) return;
    if (redBarrel) host.countRedBarrel();
    GameState& state = *GameState::instance();
    PlayerInfo& player = state.players[causingPlayer_];
    player.mission.objectsDestroyed += 1;
    const int total = player.totalObjectsDestroyed();
    // The saved total may stand at the int's top (a number of the profile file): summed wide.
    const int64_t destroyed = static_cast<int64_t>(total) + player.mission.objectsDestroyed;
    std::printf("Destroyed objects: %d + %d = %lld", player.mission.objectsDestroyed, total,
                static_cast<long long>(destroyed));
    // Both tests use the sum of saved and mission counts: 195 saved and 5 in the mission reach
    // 200. They stay true past the limit, so the award is called again for each further object,
    // and from 500 on both are called.
    if (destroyed >= 200) state.awardAchievement(u"Achievement objects destroyed 1", causingPlayer_);
    if (destroyed >= 500) state.awardAchievement(u"Achievement objects destroyed 2", causingPlayer_);
}
