/*
 * Draws one frame of the map and moves its clocks on by one fixed tick. The render pass sends the
 * scene effects, the model layers, the placed nodes and the sun's two lights to output_, in that
 * order. The tick advances the scene effects, the ambient layers and the ambient sound timers. The
 * two halves meet in ambientStates: the tick writes an ambient layer's animationTime and the
 * render pass reads it, while other layers follow the time passed in.
 */
#include <cmath>
#include <string>

#include "game/level/map/MapOutput.h"
#include "game/level/map/ZqMap.h"
#include "scene/object/Object.h"

namespace Level {

namespace {

constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kTick = 0.01f;

bool isHidden(const char* layer, const std::vector<std::string>& hiddenLayers) {
    for (const std::string& hidden : hiddenLayers)
        if (hidden == layer) return true;
    return false;
}

}  // namespace

void ZqMap::render(const Tolm::Matrix44& camera, float time, const std::vector<std::string>& hiddenLayers) {
    sceneEffects().addToFrame(*output_);
    const Tolm::Matrix34 identity;
    std::string mask;
    std::string single;
    for (Tolm::Object* model : models) {
        if (model == nullptr || !model->isReady()) continue;
        const float frameCount = model->frameCount();
        // A NaN product, such as 0 fps times an infinite time, fails every comparison, so it needs
        // its own test to end up on the last frame.
        float frame = model->fps() * time;
        // The animation holds its last frame; it does not loop.
        if (frame > frameCount || std::isnan(frame)) frame = frameCount;
        const int layers = model->getLayerCount();
        // One character per layer, '1' to draw and '0' to skip. Hidden layers keep their '0', and
        // so do ambient layers, which are drawn in a separate call at their own time.
        mask.assign(static_cast<std::size_t>(layers), '0');
        for (int layer = 0; layer < layers; ++layer) {
            const char* name = model->getLayerName(layer);
            if (isHidden(name, hiddenLayers)) continue;
            const AmbientLayer* ambient = nullptr;
            std::size_t index = 0;
            for (; index < ambientLayers.size(); ++index) {
                // The first entry with the name wins. Its index also picks the entry of
                // ambientStates, so the two vectors must run in step.
                if (ambientLayers[index].layerName == name) {
                    ambient = &ambientLayers[index];
                    break;
                }
            }
            if (ambient == nullptr) {
                mask[static_cast<std::size_t>(layer)] = '1';
                continue;
            }
            single.assign(static_cast<std::size_t>(layers), '0');
            single[static_cast<std::size_t>(layer)] = '1';
            output_->drawModel(*model, identity, ambientStates[index].animationTime * model->fps(), single.c_str(),
                               1.0f, kWhite);
        }
        output_->drawModel(*model, identity, frame, mask.c_str(), 1.0f, kWhite);
    }

    const Tolm::Matrix34 cameraWorld(camera.m[0][0], camera.m[0][1], camera.m[0][2], camera.m[0][3], camera.m[1][0],
                                     camera.m[1][1], camera.m[1][2], camera.m[1][3], camera.m[2][0], camera.m[2][1],
                                     camera.m[2][2], camera.m[2][3]);
    const NodeFrame nodeFrame{*output_, *distances_, settings, lodAssets};
    for (const std::unique_ptr<EditorNode>& node : nodes) node->render(cameraWorld, nodeFrame);

    if (!sun.on) return;
    const double pi = 3.141592653589793;
    const double e = sun.elevation * pi / 180.0;
    const double a = sun.azimuth * pi / 180.0;
    // Unit vector towards the sun; the main light gets it negated. Elevation 30 and azimuth 0 give
    // (0.866, 0, 0.5), so that light gets (-0.866, 0, -0.5).
    const auto x = static_cast<float>(std::cos(a) * std::cos(e));
    const auto y = static_cast<float>(std::sin(a) * std::cos(e));
    const auto z = static_cast<float>(std::sin(e));
    const float sunColour[4] = {sun.colour[0] * sun.intensity, sun.colour[1] * sun.intensity,
                                sun.colour[2] * sun.intensity, sun.colour[3]};
    output_->addDirectLight({-x, -y, -z}, sunColour, sun.distance, sun.splits, sun.value);
    // The fill light faces the main one horizontally but keeps its z: (0.866, 0, -0.5) in the same
    // example. The intensities scale only the three colour channels, not the fourth.
    const float fillColour[4] = {sun.fillColour[0] * sun.fillIntensity, sun.fillColour[1] * sun.fillIntensity,
                                 sun.fillColour[2] * sun.fillIntensity, sun.fillAlpha * sun.colour[3]};
    output_->addDirectLight({x, y, -z}, fillColour, sun.distance, 0, 1.0f);
}

void ZqMap::tick() {
    sceneEffects().tick();
    for (std::size_t i = 0; i < ambientLayers.size() && i < ambientStates.size(); ++i) {
        const AmbientLayer& layer = ambientLayers[i];
        AmbientLayerState& state = ambientStates[i];
        // The tick that completes the delay does not move the animation yet; the next one does.
        if (state.delayTime < layer.startDelay) {
            state.delayTime += kTick;
            continue;
        }
        state.animationTime += kTick;
        if (!(state.animationTime > layer.loopEnd)) continue;
        const float length = layer.loopEnd - layer.loopStart;
        // A loop ending at or before its start has nowhere to go back to: the layer holds at its
        // end instead of running on past it for ever.
        if (!(length > 0.0f)) {
            state.animationTime = layer.loopEnd;
            continue;
        }
        // Stepping back by the length keeps the overshoot: with a loop from 2 to 5, 5.004 becomes
        // 2.004. Time before loopStart therefore plays once, as a lead-in.
        state.animationTime -= length;
        // A loop shorter than a tick would otherwise drift a little further past its end each tick.
        if (state.animationTime > layer.loopEnd)
            state.animationTime = layer.loopStart + std::fmod(state.animationTime - layer.loopStart, length);
    }
    for (std::size_t i = 0; i < ambientSounds.size() && i < ambientTimers.size(); ++i) {
        ambientTimers[i] += kTick;
        // Subtracting the period instead of clearing the timer keeps the remainder, so the rhythm
        // does not drift: a period of 0.025 fires at 0.03 and carries 0.005 over. At most one play
        // per tick.
        if (ambientTimers[i] < ambientSounds[i].period) continue;
        ambientTimers[i] -= ambientSounds[i].period;
        if (ambientSounds[i].sound != nullptr) output_->playAmbientSound(*ambientSounds[i].sound);
    }
}

}  // namespace Level
