// The spawn point's walk along its map node's animated path: the path is measured once at
// set-up, and a walking enemy moves the node's animation frame on by the map's frame rate or
// by its own walking rate.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "game/combat/EnemyType.h"
#include "game/combat/SpawnPoint.h"
#include "game/level/map/ZqMap.h"
#include "scene/object/Object.h"

namespace {

Tolm::Vec3 positionAt(Level::ZqMap& map, Level::ZqMapNodeRef node, float frame) {
    Tolm::Matrix34 m;
    return map.nodeMatrix(m, node, frame).translation();
}

float distance(const Tolm::Vec3& a, const Tolm::Vec3& b) { return (b - a).length(); }

// The whole frame after a whole frame f. Past 2^24 adding one rounds back to f: the next frame
// is then the next float, so a walk there goes on instead of standing for ever. Infinity has
// no next frame and stays.
float nextFrame(float f) {
    const float next = f + 1.0f;
    return next > f || !std::isfinite(f) ? next : std::nextafter(f, std::numeric_limits<float>::infinity());
}

}  // namespace

void SpawnPoint::measurePath(Level::ZqMap& map, float frameCount) {
    // One step of the walk, from frame i - 1 to frame i.
    struct Step {
        bool moved = false;
        float distance = 0.0f;
    };
    // Past 2^24 a float no longer names every whole frame: frame 2^24 + 1 reads frame 2^24
    // again, where a motion that got so far ends. The walk stops there.
    constexpr int kLastWholeFrame = 1 << 24;
    // The node's transform at whole frames repeats after its period, and so do the steps: once
    // a period is walked, the rest of the walk reads the steps kept, however many frames the
    // map claims. Longer periods are not kept (and are walked frame by frame).
    constexpr std::uint32_t kLongestKeptPeriod = 1u << 20;
    const std::uint32_t period = map.nodeFramePeriod(node, kLongestKeptPeriod);
    std::vector<Step> steps;
    const float lastFrame = frameCount - 1.0f;
    const int lastWalked = !(lastFrame >= 1.0f)                              ? 0
                           : lastFrame >= static_cast<float>(kLastWholeFrame) ? kLastWholeFrame
                                                                               : static_cast<int>(lastFrame);

    float start = -1.0f, end = -1.0f;
    Tolm::Matrix34 previous;
    map.nodeMatrix(previous, node, 0.0f);
    pathLength = 0.0f;
    int last = 0;
    for (int i = 1; i <= lastWalked; ++i) {
        Step step;
        if (period != 0 && static_cast<std::uint32_t>(i) > period) {
            step = steps[static_cast<std::size_t>(i - 1) % period];
        } else {
            Tolm::Matrix34 m;
            map.nodeMatrix(m, node, static_cast<float>(i));
            step.moved = !Tolm::nearlyEqual(m, previous);
            if (step.moved) step.distance = Tolm::fastSqrt((m.translation() - previous.translation()).lengthSquared());
            if (period != 0) steps.push_back(step);
            previous = m;
        }
        last = i;
        if (!step.moved && start >= 0.0f) {
            end = static_cast<float>(i - 1);
            break;
        }
        if (step.moved) {
            if (start < 0.0f) start = static_cast<float>(i - 1);
            pathLength += step.distance;
        } else if (start < 0.0f && static_cast<std::uint32_t>(i) == period) {
            break;  // a whole period without a move: the node never moves
        }
    }
    // A motion that lasts to the map's last frame ends there; a node that never moves keeps
    // both ends at -1 and does not walk.
    if (start >= 0.0f && end < 0.0f) end = static_cast<float>(last);
    pathStart = start;
    pathEnd = end;
}

void SpawnPoint::advanceByMapFrames(Level::ZqMap& map) {
    const float frames = -moveFpm * map.modelFrameRate(node.model) / 100.0f;
    const float target = pathPos + frames;
    // A step past the path's end (or not a number) ends the walk at once, as the caller's clamp
    // would after summing every frame: the cost does not grow with the rate.
    if (!(target <= pathEnd)) {
        pathPos = pathEnd;
        walked = pathLength;
        return;
    }
    Tolm::Vec3 at = positionAt(map, node, pathPos);
    float sum = 0.0f;
    // The node stands still up to the motion's start: whole frames before it add nothing.
    for (float f = std::floor(std::max(pathPos, pathStart)) + 1.0f; f < target; f = nextFrame(f)) {
        const Tolm::Vec3 next = positionAt(map, node, f);
        sum += distance(at, next);
        at = next;
    }
    sum += distance(at, positionAt(map, node, target));
    walked += sum;
    pathPos = target;
}

void SpawnPoint::advanceByDistance(Level::ZqMap& map) {
    EnemyType* t = type();
    const float fps = t != nullptr && t->model != nullptr ? t->model->fps() : 0.0f;
    const float step = fps / moveFpm * 0.01f;
    // A rate that is not a number gives no step; compared with NaN, no segment would end the
    // walk, and the whole path would be measured on every tick.
    if (std::isnan(step)) return;
    Tolm::Vec3 at = positionAt(map, node, pathPos);
    // Before the motion's start the segments are empty: the walk begins there at the earliest,
    // so a position set far before it (SET_PROGRESS) costs no more than the path.
    float from = std::max(pathPos, pathStart);
    float sum = 0.0f;
    const float base = std::floor(from);
    const float lastK = pathEnd - from + 2.0f;
    for (float k = 1.0f; k <= lastK && std::isfinite(k); k = nextFrame(k)) {
        const float frame = base + k;
        const Tolm::Vec3 next = positionAt(map, node, frame);
        const float segment = distance(at, next);
        if (sum + segment > step) {
            pathPos = from + (frame - from) * ((step - sum) / segment);
            walked += step;
            return;
        }
        sum += segment;
        at = next;
        from = frame;
    }
}
