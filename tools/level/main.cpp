// tolm-level: checks level data files with the game's own readers and writes map files; the
// combat files (*.enm, *.ai, frames.txt, *.ss, *.cpl, CollisionParticles.dat, *.gun, any
// file in a "projectiles" folder, _usedavatars) and the level's enemy list (_usedEnemis, its
// types read from the level archive beside the levels folder) included.
//   tolm-level check FILE...   prints what the game reads of each file, then each problem as
//                              FILE:LINE: message; status 1 when the game would refuse one.
//                              Level scripts (*.ls) print the game's message of each problem
//                              after its FILE:LINE:, then one "event" line per event (see
//                              ScriptCheck.h)
//   tolm-level map SRC OUT     writes a map file from a node list (see NodeList.h); a
//                              missing or empty list, or an OUT that names SRC, is an error
// Files are told apart by name: *.zq3map, *_config, *.scnprop, *.lod, flare.dat, *.ls, bonus
// definitions (bonus_*.txt, or any file in a "bonuses" folder), the sound sets footsteps.cfg
// and harm.cfg, _usedEnemis, the combat files above, and any other *.dat is an on-camera asset
// description. The report, on standard output, holds the game's messages; the progress lines
// the game's readers print for its developers go to standard error.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "EnemyListCheck.h"
#include "NodeList.h"
#include "Report.h"
#include "ScriptCheck.h"
#include "StandardOutput.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatCheck.h"
#include "game/level/Bonus.h"
#include "game/level/OnCameraAsset.h"
#include "game/level/SoundSetFile.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/Flare.h"
#include "game/level/map/LodAsset.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/MapNames.h"
#include "game/level/map/SceneDescription.h"
#include "game/level/map/SceneProperties.h"

namespace {

using LevelTool::report;

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printProblems(const std::string& file, const std::vector<Level::FileProblem>& problems) {
    for (const Level::FileProblem& p : problems) report("%s:%d: %s\n", file.c_str(), p.line, p.message.c_str());
}

std::vector<std::string> narrowLines(const std::string& path) {
    std::vector<Tolm::WString> wide;
    Tolm::readLines(wide, path);
    std::vector<std::string> lines;
    for (const Tolm::WString& line : wide) lines.push_back(Tolm::narrow(line));
    return lines;
}

bool checkMap(const std::string& path) {
    const Level::MapFileContents map = Level::readMapFile(narrowLines(path));
    std::vector<Level::FileProblem> problems = map.problems;
    if (map.ok()) {
        report("nodes %zu\n", map.nodes.size());
        for (std::size_t i = 0; i < map.nodes.size(); ++i) {
            const Level::MapNodeRecord& n = map.nodes[i];
            report("node %zu type %d %s at %g %g %g\n", i, n.type, n.name.c_str(),
                   static_cast<double>(n.matrix.m[0][3]), static_cast<double>(n.matrix.m[1][3]),
                   static_cast<double>(n.matrix.m[2][3]));
            // The game reads such a light and then adds no light for it.
            const bool spot = n.type == Level::kSpotLightType;
            const char* fault = spot || n.type == Level::kOmniLightType
                                    ? Level::lightFault(spot, n.floats, n.ints, n.choices)
                                    : nullptr;
            if (fault != nullptr)
                problems.push_back({0, "light node " + std::to_string(i) + " " + n.name + " " + fault +
                                           "; it adds no light"});
        }
        const Level::MapNames names = Level::nameMapNodes(map.nodes);
        for (std::size_t i = 0; i < names.named.size(); ++i) report("named %zu %s\n", i, names.named[i].name.c_str());
        for (std::size_t k = 0; k < names.lods.size(); ++k)
            report("lod %zu %s %s\n", k, names.lods[k].name.c_str(), names.lods[k].asset.c_str());
        for (const std::string& enemy : names.enemyTypes) report("enemy %s\n", enemy.c_str());
        for (const std::string& construct : names.constructs) report("construct %s\n", construct.c_str());
        report("barrels %d\n", names.barrels);
    }
    printProblems(path, problems);
    return map.ok();
}

bool checkDescription(const std::string& path) {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, path);
    const Level::SceneDescription d = Level::readSceneDescription(lines, path);
    if (!d.ok()) {
        report("%s:0: %s\n", path.c_str(), d.error.c_str());
        return false;
    }
    for (const std::string& model : d.models) report("model %s\n", model.c_str());
    for (const Level::ScenePropertyLine& p : d.propertyLines) report("properties %d %s\n", p.quality, p.path.c_str());
    for (const Level::AmbientLayer& a : d.ambientLayers)
        report("ambient %s %g %g %g\n", a.layerName.c_str(), static_cast<double>(a.loopStart),
               static_cast<double>(a.loopEnd), static_cast<double>(a.startDelay));
    for (const Level::AmbientSoundLine& s : d.ambientSounds)
        report("sound %s %g\n", s.name.c_str(), static_cast<double>(s.period));
    for (const std::string& image : d.images) report("image %s\n", image.c_str());
    report("particle colour %g %g %g\n", static_cast<double>(d.particleColour[0]),
           static_cast<double>(d.particleColour[1]), static_cast<double>(d.particleColour[2]));
    if (d.sequenced) report("sequenced\n");
    printProblems(path, d.warnings);
    return true;
}

bool checkProperties(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    const Level::ScenePropertiesFile f = Level::readSceneProperties(lines);
    if (f.hasSun) {
        const Level::SunSettings& s = f.sun;
        report("sun %s colour %g %g %g %g elevation %g azimuth %g distance %g splits %d intensity %g fill %g\n",
               s.on ? "on" : "off", static_cast<double>(s.colour[0]), static_cast<double>(s.colour[1]),
               static_cast<double>(s.colour[2]), static_cast<double>(s.colour[3]),
               static_cast<double>(s.elevation), static_cast<double>(s.azimuth), static_cast<double>(s.distance),
               s.splits, static_cast<double>(s.intensity), static_cast<double>(s.fillIntensity));
    }
    if (f.hasRange)
        report("range %g %g\n", static_cast<double>(f.nearClip), static_cast<double>(f.farClip));
    std::vector<Level::FileProblem> problems = f.warnings;
    for (const Level::EffectLine& e : f.effects) {
        report("effect %s\n", e.name.c_str());
        for (const Level::EffectParamLine& p : e.params) {
            if (p.texture)
                report("  %s texture %s\n", p.name.c_str(), p.path.c_str());
            else
                report("  %s %g %g %g %g\n", p.name.c_str(), static_cast<double>(p.values[0]),
                       static_cast<double>(p.values[1]), static_cast<double>(p.values[2]),
                       static_cast<double>(p.values[3]));
        }
        if (!Level::isKnownEffect(e.name)) problems.push_back({e.line, "no effect " + e.name + "; the line is skipped"});
    }
    printProblems(path, problems);
    return !lines.empty();
}

bool checkLod(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    const Level::LodFileContents f = Level::readLodFile(lines);
    if (f.ok) {
        report("model data/assets/%s\n", f.modelPath.c_str());
        for (const Level::LodFileContents::Line& line : f.levels) {
            report("level %g", static_cast<double>(line.distance));
            for (const std::string& name : line.layerNames) report(" %s", name.c_str());
            report("\n");
        }
    }
    printProblems(path, f.problems);
    return f.ok;
}

bool checkFlare(const std::string& path) {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, path);
    const Level::FlareFileContents f = Level::readFlareFile(lines);
    report("brightness %g\n", static_cast<double>(f.brightness));
    for (const auto& e : f.elements)
        report("element %s position %g size %g\n", e.image.c_str(), static_cast<double>(e.position),
               static_cast<double>(e.size));
    printProblems(path, f.warnings);
    return !lines.empty();
}

bool checkOnCamera(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    const Level::OnCameraDescription d = Level::readOnCameraDescription(lines);
    const auto phase = [](const char* name, bool set, const float pair[2]) {
        if (set) report("%s %g %g\n", name, static_cast<double>(pair[0]), static_cast<double>(pair[1]));
    };
    phase("appear", d.hasAppear, d.appear);
    phase("loop", d.hasLoop, d.loop);
    phase("disappear", d.hasDisappear, d.disappear);
    for (const Level::OnCameraBinding& b : d.bindings)
        report("bind %s %s %g %g %g%s\n", b.node.c_str(), b.particle.c_str(), static_cast<double>(b.a),
               static_cast<double>(b.b), static_cast<double>(b.c), b.followNode ? " follow" : "");
    std::vector<Level::FileProblem> problems;
    for (const Level::OnCameraProblem& p : d.problems) problems.push_back({p.line, p.message});
    printProblems(path, problems);
    return !lines.empty();
}

bool isBonusFile(const std::string& path, const std::string& name) {
    return name.rfind("bonus_", 0) == 0 || path.find("bonuses/") != std::string::npos;
}

// The archive entry the game would read the file as: "assets/bonuses/" and the path below its
// "bonuses/" folder, or the file's own name. The game names the bonus from that entry, so the
// folders above it (a "_" in one of them) play no part.
std::string bonusEntry(const std::string& path) {
    const std::size_t folder = path.rfind("bonuses/");
    return "assets/bonuses/" + (folder != std::string::npos ? path.substr(folder + 8) : baseName(path));
}

// A bonus definition: its name (from the file name), icon number, sound and points.
bool checkBonus(const std::string& path) {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, path);
    const std::string name = Level::bonusNameFromPath(bonusEntry(path));
    const Level::BonusFileContents b = Level::readBonusFile(lines);
    report("name %s\n", name.c_str());
    if (b.hasIcon) report("icon %d\n", b.iconId);
    if (b.hasSound) report("sound %s\n", b.sound.c_str());
    report("points %d\n", b.points);
    if (lines.empty()) report("%s:0: cannot be read or is empty\n", path.c_str());
    if (name.empty()) report("%s:0: the file name gives no bonus name\n", path.c_str());
    return !lines.empty() && !name.empty();
}

// A sound set file: one "set NAME SOUND" line per sound; a sound missing beside the file, or
// one whose name leaves its folder, is a problem (the game plays nothing for it), a file
// without sounds is refused.
bool checkSoundSets(const std::string& path) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    const std::vector<Level::SoundSetEntry> entries = Level::parseSoundSetLines(lines);
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::vector<Level::FileProblem> problems;
    for (const Level::SoundSetEntry& e : entries) {
        report("set %s %s\n", e.set.empty() ? "(none)" : e.set.c_str(), e.sound.c_str());
        // The game refuses such a name, so what lies where it leads is not looked at.
        if (!Tolm::acceptDataPath(e.sound))
            problems.push_back({e.line, "sound " + e.sound + " leaves the sounds folder"});
        else if (FILE* sound = std::fopen((folder + e.sound).c_str(), "rb"))
            std::fclose(sound);
        else
            problems.push_back({e.line, "no sound " + e.sound + " beside the file"});
    }
    if (entries.empty()) problems.push_back({0, "no sounds"});
    printProblems(path, problems);
    return !entries.empty();
}

// Enemy types, AI scripts, frame files, model event scripts, construct lists, collision
// materials, weapons, projectiles and the level's weapon list; their readers print their own problems as FILE:LINE: message.
bool checkCombat(const std::string& path, CombatFileKind kind) {
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + got);
        std::fclose(file);
    } else {
        report("%s:0: cannot be read\n", path.c_str());
        return false;
    }
    const CombatCheck result = checkCombatFile(kind, path, bytes);
    for (const std::string& line : result.summary) report("%s\n", line.c_str());
    if (result.error) report("%s: %s\n", result.error->where.c_str(), result.error->message.c_str());
    return !result.error;
}

// A folder opens as well, but has no bytes for any reader.
bool readable(const std::string& path) {
    std::error_code notFound;
    if (std::filesystem::is_directory(path, notFound)) return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) std::fclose(file);
    return file != nullptr;
}

int check(const std::vector<std::string>& files) {
    int status = 0;
    for (const std::string& file : files) {
        const std::string name = baseName(file);
        bool good = false;
        report("== %s\n", file.c_str());
        // Several readers take a missing file as an empty one, which the game may accept (a
        // level script without lines); a misspelt path must not pass as a good file.
        if (!readable(file))
            report("%s:0: cannot be read\n", file.c_str());
        else if (endsWith(name, ".zq3map"))
            good = checkMap(file);
        else if (endsWith(name, "_config"))
            good = checkDescription(file);
        else if (endsWith(name, ".scnprop"))
            good = checkProperties(file);
        else if (endsWith(name, ".lod"))
            good = checkLod(file);
        else if (name == "footsteps.cfg" || name == "harm.cfg")
            good = checkSoundSets(file);
        else if (name == "flare.dat")
            good = checkFlare(file);
        else if (isBonusFile(file, name))
            good = checkBonus(file);
        else if (name == "_usedEnemis")
            good = LevelTool::checkEnemyList(file);
        else if (const CombatFileKind kind = combatFileKind(file); kind != CombatFileKind::None)
            good = checkCombat(file, kind);
        else if (endsWith(name, ".dat"))
            good = checkOnCamera(file);
        else if (endsWith(name, ".ls"))
            good = LevelTool::checkScript(file);
        else
            report("%s:0: no reader for this file name\n", file.c_str());
        if (!good) status = 1;
    }
    return status;
}

int writeMap(const std::string& source, const std::string& out) {
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, source);
    // A misspelt source would otherwise give an empty map that passes for a good one.
    if (lines.empty()) {
        std::fprintf(stderr, "tolm-level: %s: empty or missing\n", source.c_str());
        return 1;
    }
    // A slip that names the list as the map would replace it by the map made from it.
    std::error_code notSame;
    if (std::filesystem::equivalent(source, out, notSame)) {
        std::fprintf(stderr, "tolm-level: %s: would overwrite the node list\n", out.c_str());
        return 1;
    }
    const LevelTool::NodeList list = LevelTool::readNodeList(lines);
    printProblems(source, list.problems);
    if (!list.problems.empty()) return 1;
    Level::MapFileWriter writer;
    for (const Level::MapNodeRecord& node : list.nodes) writer.add(node);
    // What a killed run left beside the map goes, so it neither piles up nor gets packed.
    Tolm::removeLeftoverTemporaries(out);
    if (!writer.write(out)) {
        std::fprintf(stderr, "tolm-level: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "check")
        return finishStandardOutput("tolm-level", check({args.begin() + 1, args.end()}), LevelTool::reportFile());
    if (args.size() == 3 && args[0] == "map") return writeMap(args[1], args[2]);
    std::fprintf(stderr, "usage: tolm-level check FILE...\n       tolm-level map SOURCE OUT.zq3map\n");
    return 2;
}
