// The flare.dat reader over arbitrary lines: each element comes from its own line and names
// an image in brackets. Then the lines are a level's flare, made as its load makes it (one
// element per element line, the images those the screen hands out before their loads end:
// empty ones), and drawn as the level draws its flares for 40 frames of level time: its point
// moves from in sight to behind the stand-in ground, behind the camera and back, seen through
// the level's ray test on the game's combat, whose collision world holds the ground.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "MapFrames.h"
#include "StandInModels.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/Mechanic.h"
#include "game/level/LevelRayTest.h"
#include "game/level/map/Flare.h"
#include "game/level/map/MapOutput.h"
#include "game/shell/Fonts.h"
#include "nullrender/NullRender.h"

namespace {

constexpr int kFrames = 40;
constexpr float kFrameSeconds = 0.02f;

// Where the flare's point is in each quarter of the run: ahead, below the ground, behind the
// camera, ahead again.
Tolm::Vec3 pointAt(int frame) {
    static const Tolm::Vec3 points[] = {{40, 5, 8}, {40, 0, -5}, {-40, 0, 5}, {60, -10, 3}};
    return points[frame * 4 / kFrames];
}

void drawFlare(const Level::FlareFileContents& file) {
    static Tolm::Image image;
    static Mechanic* combat = [] {
        auto* mechanic = new Mechanic();
        Tolm::Object& ground = FuzzModels::level();
        collisionWorld().addLevelGroup(&ground, ground.findNode("ground_Colid(concrete)"), 0, -1, false);
        return mechanic;
    }();
    Level::LevelRayTest rayTest;
    rayTest.combat = combat;

    Level::Flare flare;
    flare.visibility = &rayTest;
    for (const Level::FlareFileContents::Element& e : file.elements) {
        Level::FlareElement element;
        element.brightness = file.brightness;
        element.image = &image;
        element.width = element.height = e.size;
        element.factorX = element.factorY = e.position;
        flare.addElement(element);
    }

    const Tolm::Vec3 eye{0, 0, 2};
    FuzzFrame::setLevelCamera(FuzzFrame::cameraAt(eye, {1, 0, 0}), 1.0f, 10000.0f);
    const Level::FlareView view = Level::FlareView::fromEngine();
    for (int frame = 0; frame < kFrames; ++frame) {
        flare.update(eye, pointAt(frame), kFrameSeconds * static_cast<float>(frame),
                     Level::engineMapOutput(), view);
        if (!(flare.fade() >= 0.0f && flare.fade() <= 1.0f)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        for (bool& off : Tolm::engineLog->levelOff) off = true;
        return true;
    }();
    (void)quiet;
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    const Level::FlareFileContents f = Level::readFlareFile(lines);
    if (!lines.empty() && f.elements.size() >= lines.size()) __builtin_trap();
    for (const auto& element : f.elements)
        if (element.image.find(']') != std::string::npos) __builtin_trap();
    drawFlare(f);
    return 0;
}
