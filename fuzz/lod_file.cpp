// The ".lod" reader over arbitrary lines: a file is taken exactly when its first line names a
// model, and the model path keeps no white space. Then the lines are the LOD file of a map's
// LOD asset "fuzz", whose model (the stand-in enemy, layers "DIST(0)_NAME(body)" ... "near",
// "far") the screen hands out: the level start builds its levels and masks, and the map, whose
// LOD objects stand from 1 to 10000 units ahead of the camera, is drawn into frames from three
// points, each object choosing its level by its distance.
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "MapFrames.h"
#include "StandInModels.h"
#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/strings/TextTokens.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/LodAsset.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/ZqMap.h"
#include "nullrender/NullRender.h"
#include "scene/SimpleScene.h"

namespace {

constexpr float kObjectDistances[] = {1.0f, 10.0f, 100.0f, 1000.0f, 10000.0f};
constexpr float kEyeDistances[] = {0.0f, 50.0f, 5000.0f};

// A map file of LOD objects of the asset "fuzz" along +y.
std::vector<std::string> lodObjectMap() {
    Level::MapFileWriter writer;
    for (float distance : kObjectDistances) {
        Level::MapNodeRecord record;
        record.type = Level::kLodObjectType;
        record.name = "lod" + std::to_string(static_cast<int>(distance));
        record.matrix.setTranslation({0.0f, distance, 0.0f});
        Level::EditorChoiceParam asset;
        asset.id = 1;
        asset.selected = 0;
        asset.options = {"fuzz"};
        record.choices.push_back(asset);
        writer.add(record);
    }
    return writer.lines();
}

void checkLevels(const Level::LodAsset& asset) {
    const int layerCount = asset.model->getLayerCount();
    if (asset.masks.size() != asset.levels.size()) __builtin_trap();
    for (size_t i = 0; i < asset.levels.size(); ++i) {
        if (asset.masks[i].size() != static_cast<size_t>(layerCount)) __builtin_trap();
        for (int layer : asset.levels[i].layers)
            if (layer < 0 || layer >= layerCount || asset.masks[i][static_cast<size_t>(layer)] != '1') __builtin_trap();
    }
    for (float d : {0.0f, 1.0f, 99.0f, 1e4f, 1e8f, 1e30f, INFINITY, NAN}) {
        const int level = asset.chooseLevel(d, 1.5f);
        if (level < -1 || level >= static_cast<int>(asset.levels.size())) __builtin_trap();
    }
}

void buildAndDraw(const std::vector<std::string>& lines, const Level::LodFileContents& file) {
    static const auto* nodeTypes = new std::vector<std::unique_ptr<Level::EditorNodeType>>(Level::makeEditorNodeTypes());
    static const Blob* archive = new Blob("fuzz.zip", {}, nullptr);
    static const std::vector<std::string> mapLines = lodObjectMap();
    FuzzFrame::StandInLevel level;
    Level::ZqMap map;
    std::vector<Tolm::WString> enemyTypes;
    if (!map.loadMapLines(*archive, level, mapLines, "fuzz.map", {}, *nodeTypes, enemyTypes) ||
        map.lodAssets.size() != 1)
        __builtin_trap();
    // What the asset's load keeps of a file with a model line: the lines, and the model the
    // screen hands out for it.
    Level::LodAsset& asset = map.lodAssets[0];
    if (file.ok) {
        asset.lines = lines;
        asset.model = &FuzzModels::enemy();
    }
    map.assignLodAssets();
    if (asset.model != nullptr) checkLevels(asset);

    for (float eye : kEyeDistances) {
        const Tolm::Matrix44 camera = FuzzFrame::cameraAt({0.0f, -eye, 1.0f}, {0.0f, 1.0f, 0.0f});
        const FuzzFrame::FrameCounts counts = FuzzFrame::drawMapFrame(map, camera, 0.0f);
        // At most one draw per part of each object's model.
        int parts = 0;
        for (int node = 0; asset.model != nullptr && node < static_cast<int>(asset.model->scene()->nodes.size()); ++node)
            parts += asset.model->getNodePartCount(node);
        if (counts.draws > parts * static_cast<int>(std::size(kObjectDistances))) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        for (bool& off : Tolm::engineLog->levelOff) off = true;
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Level::LodFileContents f = Level::readLodFile(lines);
    const bool named = !lines.empty() && !Tolm::removeSpacesNarrow(lines[0]).empty();
    if (f.ok != named) __builtin_trap();
    if (f.ok && Tolm::removeSpacesNarrow(f.modelPath) != f.modelPath) __builtin_trap();
    if (f.levels.size() + 1 > lines.size() + (lines.empty() ? 1 : 0)) __builtin_trap();
    buildAndDraw(lines, f);
    return 0;
}
