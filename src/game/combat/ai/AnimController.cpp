/*
 * Moves a controller's two animation sources through their clips and keeps sounds, independent
 * parts and emitters in step with them. Each update first runs the events that the previous
 * update's advance crossed, then clears that window, advances both sources to record the next one,
 * and shifts weight from the previous source to the current one. switchClip starts a clip by
 * turning the current source into the previous one. The window and ended_ are shared state: the
 * advance writes them, inWindow reads them, and a clip switch clears both.
 */
#include "game/combat/ai/AnimController.h"

#include <algorithm>
#include <utility>

#include "audio/manager/SoundManager.h"
#include "audio/mixer/SoundInstance.h"
#include "scene/object/Object.h"

namespace {

// Frames a source moves per 10 ms step; 0 while its model is not loaded.
float framesPerStep(Tolm::Object* object) { return object ? object->fps() / 100.0f : 0.0f; }

// Advances one source through its clip, recording the window; returns whether its time
// wrapped. A clip of no length leaves the time where it is.
bool advanceSource(AnimSource& source, const Clip& clip, AnimController::Advance mode, float amount, float& before,
                   float& after) {
    // A clip whose start lies after its end plays backwards, so the sign of the step comes from
    // the bounds.
    float direction = 1.0f;
    if (clip.start > clip.end) direction = -1.0f;
    if (clip.start == clip.end) direction = 0.0f;
    before = source.time;
    const float step = mode == AnimController::Advance::ByFrameRate ? framesPerStep(source.object) : amount;
    source.time += direction * step;
    bool wrapped = false;
    if ((direction > 0.0f && source.time > clip.end) || (direction < 0.0f && source.time < clip.end)) {
        // The length is signed, so one subtraction serves both directions and keeps the overshoot.
        // Forward from 10 to 20, a time of 20.5 becomes 10.5; backward from 20 to 10, a time of
        // 9.5 becomes 19.5. A time exactly on the end has not wrapped yet.
        source.time -= clip.end - clip.start;
        wrapped = true;
    }
    after = source.time;
    return wrapped;
}

}  // namespace

// Members are listed by hand here and in the assignment below, so a new member has to be added to
// both or copies silently lose it.
AnimController::AnimController(const AnimController& other)
    : indepParts_(other.indepParts_),
      emitters_(other.emitters_),
      layers_(other.layers_),
      model_(other.model_),
      current_(other.current_),
      previous_(other.previous_),
      currentClip_(other.currentClip_),
      previousClip_(other.previousClip_),
      window_(other.window_),
      ended_(other.ended_),
      blendSpeed_(other.blendSpeed_),
      clips_(other.clips_),
      causingPlayer_(other.causingPlayer_) {}

AnimController& AnimController::operator=(const AnimController& other) {
    indepParts_ = other.indepParts_;
    emitters_ = other.emitters_;
    layers_ = other.layers_;
    model_ = other.model_;
    current_ = other.current_;
    previous_ = other.previous_;
    currentClip_ = other.currentClip_;
    previousClip_ = other.previousClip_;
    window_ = other.window_;
    ended_ = other.ended_;
    blendSpeed_ = other.blendSpeed_;
    clips_ = other.clips_;
    causingPlayer_ = other.causingPlayer_;
    return *this;
}

Clip AnimController::clipBounds(int32_t clip) const {
    if (clip < 0 || static_cast<size_t>(clip) >= clips_.size()) return {};
    return clips_[static_cast<size_t>(clip)];
}

AnimSnapshot AnimController::snapshot() const {
    return {current_.time, previous_.time, current_.weight, previous_.weight};
}

void AnimController::switchClip(int32_t clip, int32_t blend) {
    ended_ = false;
    // Events crossed by the last advance but not yet run are dropped here, because the cleared
    // window matches no time.
    window_ = AnimWindow{};
    // The outgoing source keeps its time and weight, so it fades out from the pose it had reached.
    std::swap(current_, previous_);
    previousClip_ = currentClip_;
    currentClip_ = clip;
    const float start = clipBounds(clip).start;
    current_.object = model_;
    current_.time = start;
    current_.word5 = 0;
    if (blend != 0) {
        // One n-th of the weight per update, so the blend takes n updates.
        blendSpeed_ = 1.0f / static_cast<float>(blend);
        current_.weight = 0.0f;
    } else {
        // Both sources now stand on the same model and clip, which lets draw take its
        // single-source path. blendSpeed_ keeps its old value, but the weights already sit at
        // their limits of 1 and 0.
        previous_ = {model_, start, 0.0f, previous_.word4, 0};
        current_.weight = 1.0f;
        previousClip_ = clip;
    }
}

bool AnimController::hideLayer(const std::string& name) {
    for (size_t i = 0; i < layers_.size(); ++i) {
        if (layers_[i] != name) continue;
        // The order of layers_ has no meaning, since layerMask places each layer by its index, so
        // filling the gap from the back is enough.
        layers_[i] = std::move(layers_.back());
        layers_.pop_back();
        return true;
    }
    return false;
}

void AnimController::stopSounds() {
    if (!sounds_.empty()) {
        SoundManager* manager = SoundManager::instance();
        for (SoundHandle handle : sounds_)
            if (Tolm::SoundInstance* voice = manager->instance(handle)) voice->stop();
    }
    sounds_.clear();
}

void AnimController::stopLasting(AnimEventHost& host) {
    if (!sounds_.empty()) {
        SoundManager* manager = SoundManager::instance();
        for (SoundHandle handle : sounds_) {
            Tolm::SoundInstance* voice = manager->instance(handle);
            if (voice != nullptr && (voice->flags & Tolm::SoundInstance::kLooped) != 0) voice->stop();
        }
    }
    sounds_.clear();
    for (const AttachedEmitter& emitter : emitters_)
        if (emitter.untilStopped) host.stopEmitter(emitter.id);
    emitters_.clear();
}

bool AnimController::inWindow(float t, int32_t clip) const {
    if (clip != currentClip_) return false;
    const std::pair<float, float> spans[] = {{window_.currentBefore, window_.currentAfter},
                                             {window_.previousBefore, window_.previousAfter}};
    for (const auto& [b, a] : spans) {
        // A source not advanced since the last switch still holds -1, which must not be read as a
        // span.
        if (b < 0.0f || a < 0.0f) return false;
        if (ended_) {
            // The time wrapped: the window runs from b to the clip's end and on from its
            // start to a.
            if (b >= a && (t < a || t > b)) return true;
            if (b < a && (t < b || t > a)) return true;
        } else if (b < t && t <= a) {
            return true;
        }
    }
    return false;
}

void AnimController::update(Advance mode, float amount, const Tolm::Matrix34& world,
                            const std::vector<std::vector<EventFrame>>& clipEvents, AnimEventHost& host) {
    if (!sounds_.empty()) {
        SoundManager* manager = SoundManager::instance();
        std::erase_if(sounds_, [&](SoundHandle handle) {
            Tolm::SoundInstance* voice = manager->instance(handle);
            if (voice) voice->worldPosition = world.translation();
            return voice == nullptr;
        });
    }

    const float step = framesPerStep(model_);
    for (size_t i = 0; i < indepParts_.size();) {
        IndepPart& part = indepParts_[i];
        part.time += step;
        if (part.time > part.end) {
            part = std::move(indepParts_.back());
            indepParts_.pop_back();
        } else {
            ++i;
        }
    }

    // This has to come before the resets below, since inWindow needs both the window and ended_ of
    // the previous step.
    runEvents(world, clipEvents, host);

    ended_ = false;
    window_ = AnimWindow{};
    if (current_.object) {
        const Clip clip = clipBounds(currentClip_);
        const bool wrapped = advanceSource(current_, clip, mode, amount, window_.currentBefore, window_.currentAfter);
        // A clip of no length never wraps, so it counts as ended at each update; the same holds
        // for an index outside clips_.
        ended_ = wrapped || clip.start == clip.end;
    }
    if (previous_.object)
        advanceSource(previous_, clipBounds(previousClip_), mode, amount, window_.previousBefore,
                      window_.previousAfter);

    // A switch in the middle of a blend starts the outgoing source below 1. From 0.5 with a blend
    // of 4 it reaches 0 after two updates, while the new source needs four to reach 1.
    current_.weight = std::min(current_.weight + blendSpeed_, 1.0f);
    previous_.weight = std::max(previous_.weight - blendSpeed_, 0.0f);

    for (size_t i = 0; i < emitters_.size();) {
        const AttachedEmitter& emitter = emitters_[i];
        const Tolm::Matrix34 at = model_ ? world * model_->getNodeTransform(emitter.node, current_.time) : world;
        if (host.moveEmitter(emitter.id, at)) {
            ++i;
        } else {
            // The last emitter moves into this slot, so i stays put and that one is handled next.
            emitters_[i] = emitters_.back();
            emitters_.pop_back();
        }
    }
}
