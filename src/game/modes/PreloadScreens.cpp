/*
 * Requests the resources that levels share: fixed sets through the level and sound code, then
 * objects and images found through list files and folder scans. Both screens pass their list lines
 * through preloadListPaths(), so a blank or refused line requests nothing. loadingKeepAlive() runs
 * between the steps of the longer load.
 */
#include "game/modes/PreloadScreens.h"

#include <cctype>

#include "audio/manager/SoundManager.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "game/combat/QuickTimeEvent.h"
#include "game/level/Level.h"
#include "game/modes/GameLevel.h"

namespace {

// Blanks inside the line go too, not just those at its ends: "a b.3DN" becomes "ab.3DN".
std::string withoutBlanks(const std::string& line) {
    std::string out;
    for (char c : line)
        if (std::isspace(static_cast<unsigned char>(c)) == 0) out += c;
    return out;
}

}  // namespace

std::vector<std::string> preloadListPaths(const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    for (const std::string& line : lines) {
        const std::string path = withoutBlanks(line);
        if (!path.empty() && Tolm::acceptDataPath(path)) paths.push_back(path);
    }
    return paths;
}

void LevelPreload::loadResources() {
    loadingKeepAlive(0);
    Level::Level& level = gameLevel();
    QuickTimeEvent::loadAssets(*this);
    loadingKeepAlive(0);
    Level::Level::preloadParticles(this);
    loadingKeepAlive(0);
    level.loadFootsteps();
    loadingKeepAlive(0);
    level.loadHarmSounds();
    loadingKeepAlive(0);
    loadingKeepAlive(0);
    SoundManager::instance()->preloadSounds();
    loadingKeepAlive(0);
    loadingKeepAlive(0);

    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, "data/preLoadedObject.txt");
    // Filtered one line at a time, so that loadingKeepAlive() runs after each line, even one that
    // yields no path.
    for (const std::string& line : lines) {
        for (const std::string& path : preloadListPaths({line})) loadObject(path);
        loadingKeepAlive(0);
    }

    std::vector<std::string> decals;
    Tolm::listFiles("data/assets/decals/", &decals, "*png", true, false);
    for (const std::string& decal : decals) loadImage(decal, true);
    loadingKeepAlive(0);

    std::vector<std::string> flareFolders;
    Tolm::listFiles("data/assets/flare/", &flareFolders, "*", false, true);
    for (const std::string& folder : flareFolders) {
        std::vector<std::string> flares;
        Tolm::listFiles(folder + "/", &flares, "*dds", true, false);
        for (const std::string& flare : flares) loadImage(flare, false);
    }
}

void LevelExtraPreload::loadResources() {
    // A list that came out empty is read again at the next load; a filled one is reused.
    if (objects.empty()) Tolm::readNarrowLines(objects, "data/extraPreLoadedObject.txt");
    for (const std::string& path : preloadListPaths(objects)) loadObject(path);
}
