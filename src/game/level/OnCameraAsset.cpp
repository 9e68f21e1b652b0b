#include "game/level/OnCameraAsset.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/math/PositiveFinite.h"
#include "engine/strings/TextTokens.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "game/particles/ParticleManager.h"
#include "game/shell/Modul.h"
#include "scene/object/Object.h"

namespace Level {

namespace {

constexpr const char* kAssetFolder = "data/assets/onCamera/";

enum class PairRead { Missing, NotFinite, Read };

// The rigid frame of a camera matrix (viewing direction in the first column, up in the third,
// the eye in the fourth; the second column is not read: a free camera leaves it empty): the
// direction, the side (direction x up, as the model cameras have it), up made square to the
// direction, and the eye.
Tolm::Matrix34 cameraFrame(const Tolm::Matrix44& camera) {
    Tolm::Vec3 forward{camera.m[0][0], camera.m[1][0], camera.m[2][0]};
    Tolm::Vec3 up{camera.m[0][2], camera.m[1][2], camera.m[2][2]};
    forward.normalize();
    Tolm::Vec3 side = Tolm::cross(forward, up);
    side.normalize();
    up = Tolm::cross(side, forward);
    Tolm::Matrix34 frame;
    const Tolm::Vec3 columns[3] = {forward, side, up};
    for (int c = 0; c < 3; ++c) {
        frame.m[0][c] = columns[c].x;
        frame.m[1][c] = columns[c].y;
        frame.m[2][c] = columns[c].z;
    }
    for (int r = 0; r < 3; ++r) frame.m[r][3] = camera.m[r][3];
    return frame;
}

// A phase's frames: a NaN end is never passed and an infinite one never reached, so an asset
// asked to stop would play on for ever; such a pair sets nothing.
PairRead readPair(const std::string& line, float out[2]) {
    const size_t colon = line.find(':');
    float a = 0.0f, b = 0.0f;
    if (std::sscanf(line.c_str() + colon + 1, "%f, %f", &a, &b) != 2) return PairRead::Missing;
    if (!std::isfinite(a) || !std::isfinite(b)) return PairRead::NotFinite;
    out[0] = a;
    out[1] = b;
    return PairRead::Read;
}

}  // namespace

OnCameraDescription readOnCameraDescription(const std::vector<std::string>& lines) {
    OnCameraDescription d;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const int lineNumber = static_cast<int>(i) + 1;
        bool phase = false;
        bool reported = false;
        // Every phase a line names reads the same pair; a bad one is reported once for the line.
        const auto readPhase = [&](const char* key, bool& has, float out[2]) {
            if (line.find(key) == std::string::npos) return;
            phase = true;
            const PairRead read = readPair(line, out);
            has |= read == PairRead::Read;
            if (read == PairRead::NotFinite && !reported) {
                d.problems.push_back({lineNumber, "a phase needs two finite frames"});
                reported = true;
            }
        };
        readPhase("Apear:", d.hasAppear, d.appear);
        readPhase("Loop:", d.hasLoop, d.loop);
        readPhase("Disapear:", d.hasDisappear, d.disappear);
        const size_t colon = line.find(':');
        if (phase || colon == std::string::npos) continue;
        std::vector<std::string> values;
        Tolm::splitNarrow(line.substr(colon + 1), values, ",", false);
        if (values.size() < 4) {
            d.problems.push_back({lineNumber, "a particle binding needs a particle name and three numbers"});
            continue;
        }
        OnCameraBinding b;
        b.node = line.substr(0, colon);
        b.particle = Tolm::removeSpacesNarrow(values[0]);
        b.a = static_cast<float>(std::atof(Tolm::removeSpacesNarrow(values[1]).c_str()));
        b.b = static_cast<float>(std::atof(Tolm::removeSpacesNarrow(values[2]).c_str()));
        b.c = static_cast<float>(std::atof(Tolm::removeSpacesNarrow(values[3]).c_str()));
        b.followNode = values.size() > 4;
        // atof takes "nan" and "inf"; the emitter's size, intensity and speed would carry them into
        // every particle it makes.
        if (!std::isfinite(b.a) || !std::isfinite(b.b) || !std::isfinite(b.c)) {
            d.problems.push_back({lineNumber, "a particle binding needs three finite numbers"});
            continue;
        }
        d.bindings.push_back(std::move(b));
    }
    return d;
}

void OnCameraAsset::apply(const OnCameraDescription& d) {
    if (d.hasAppear) appearStart = d.appear[0], appearEnd = d.appear[1];
    if (d.hasLoop) loopStart = d.loop[0], loopEnd = d.loop[1];
    if (d.hasDisappear) disappearStart = d.disappear[0], disappearEnd = d.disappear[1];
    bindings = d.bindings;
}

bool OnCameraAsset::load(const std::string& assetName, Modul& owner) {
    name = assetName;
    const std::string base = kAssetFolder + assetName;
    if (!Tolm::acceptDataPath(base)) {
        Tolm::logWarning(Tolm::engineLog, "on-camera asset \"%s\" is not a data path; not loaded\n", assetName.c_str());
        return false;
    }
    model = owner.loadObject(base + ".3DN");
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, base + ".dat");
    const OnCameraDescription d = readOnCameraDescription(lines);
    for (const OnCameraProblem& p : d.problems)
        Tolm::logWarning(Tolm::engineLog, "%s.dat:%d: %s\n", base.c_str(), p.line, p.message.c_str());
    apply(d);

    int width = 0, height = 0;
    Tolm::engine.viewportSize(width, height);
    image = new Tolm::Image;
    image->create(width, height, Tolm::mainWindowFormat(), 12);
    return true;
}

void OnCameraAsset::bindParticles(const ParticleManager& particles) {
    if (model != nullptr) model->isReady();
    nodes.clear();
    const std::vector<ParticleSystemDef>& systems = particles.systems();
    for (size_t k = 0; k < bindings.size(); ++k) {
        const OnCameraBinding& b = bindings[k];
        int found = -1;
        for (size_t d = 0; d < systems.size(); ++d)
            if (systems[d].name == b.particle) found = static_cast<int>(d);
        if (found < 0) continue;
        ParticleEmitterInstance instance;
        instance.systemIndex = found;
        instance.id = static_cast<int32_t>(k);
        instance.sizeScale = b.a;
        instance.intensity = b.b;
        instance.speedScale = b.c;
        if (b.followNode && model != nullptr) {
            const Tolm::Vec3 extent = Tolm::nodeExtent(*model, model->findNode(b.node.c_str()));
            instance.boxSize[0] = extent.x;
            instance.boxSize[1] = extent.y;
            instance.boxSize[2] = extent.z;
        }
        nodes.emplace_back(b.node, std::move(instance));
    }
    state = kInactive;
    frame = appearStart;
}

float OnCameraAsset::frameRate() const {
    // The frames wait for a model still loading.
    if (model == nullptr || !model->isReady()) return 0.0f;
    // A rate of 0, below 0 or NaN from the model's file never passes a phase's end, and the
    // asset, once asked to stop, would play on for ever: such a model passes each phase at once.
    return Tolm::positiveFiniteOr(model->fps(), std::numeric_limits<float>::infinity());
}

void OnCameraAsset::placeNodes(float atFrame) {
    if (model == nullptr || !model->isReady()) return;
    for (auto& [node, instance] : nodes) {
        const int index = model->findNode(node.c_str());
        if (index >= 0) instance.transform = model->getNodeTransform(index, atFrame);
    }
}

void OnCameraAsset::reset() {
    frame = appearStart;
    state = kInactive;
    placeNodes(0.0f);
}

void OnCameraAsset::start() {
    reset();
    state = kAppearing;
}

void OnCameraAsset::update() {
    const float step = frameRate() / 100.0f;
    switch (state) {
        case kLooping:
        case kLoopingToEnd:
            frame += step;
            if (frame > loopEnd) {
                if (state == kLooping) {
                    frame = loopStart;
                } else {
                    state = kDisappearing;
                    frame = disappearStart;
                }
            }
            break;
        case kDisappearing:
            frame += step;
            if (frame > disappearEnd) state = kInactive;
            break;
        case kAppearing:
        case kAppearingOnce:
            frame += step;
            if (frame > appearEnd) {
                frame = loopStart;
                state = state == kAppearing ? kLooping : kLoopingToEnd;
            }
            break;
        default:
            break;
    }
    placeNodes(frame);
}

bool OnCameraAsset::draw(const Tolm::Matrix44& view) {
    if (state == kInactive || model == nullptr || !model->isReady()) return false;
    // The frame's objects are all seen through the one camera the frame ends with, so the
    // engine camera cannot be the model's own for the model alone: the model is carried
    // instead to where its camera's view of it lies in front of the frame's camera.
    Tolm::Matrix34 placement;
    if (model->findNode("Camera001") >= 0) {
        Tolm::Matrix44 c;
        float fov = 60.0f;
        model->getCameraFromNode(frame, "Camera001", &c, &fov, 0.0f);
        placement = cameraFrame(view) * Tolm::inverse(cameraFrame(c));
    }
    model->draw(&placement, frame, nullptr, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
    return true;
}

}  // namespace Level
