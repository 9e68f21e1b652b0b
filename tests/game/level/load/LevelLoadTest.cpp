// The level load over a small run folder the test writes: the level name's HUD folder and
// particle pace, the flares, the construct lists, the failures that must keep a level from
// running, the map's nodes and enemy types through a reload and the real combat manager, and
// the preloads (sound sets, particle durations).
#include <gtest/gtest.h>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "LevelFakes.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/TempFolder.h"
#include "engine/files/WorkingFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/level/LevelHudAssets.h"
#include "game/shell/StartupSettings.h"
#include "game/particles/ParticleFile.h"

namespace {

namespace fs = std::filesystem;

// Missing parent folders are made first, so a test may name any path below the run folder. An
// existing file is replaced, not appended to, and binary mode keeps each newline a single byte.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Takes the text's characters alone, with no terminating zero, so an archive entry holds exactly
// what the test spelled out.
std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A map file record with no parameters (a light) or, for the node kinds that name what they
// stand for, one choice parameter whose first option is that name.
std::string mapRecord(int type, const std::string& name, const std::string& standsFor = "") {
    // One record only, without the count that starts a map file: whoever joins several records
    // must give their number to writeLevelFiles. For example mapRecord(3, "crate", "grunt") gives
    // type 3, the name crate, the twelve fixed numbers and, last, grunt as the parameter's one
    // option.
    std::string text = std::to_string(type) + "\n" + name + "\n";
    for (const char* number : {"1", "0", "0", "5", "0", "1", "0", "0", "0", "0", "1", "0"}) text += std::string(number) + "\n";
    if (standsFor.empty()) return text + "0\n0\n0\n";
    return text + "0\n0\n1\nwhat\n0\n1\n0\n" + standsFor + "\n";
}

// Every helper of the load's table, less the ones named, over one picture of the folder.
std::string hudLayout(const std::set<std::string>& without, const std::string& picture) {
    // The names come from the level's own table, so a helper added there gets its line here too.
    // All of them share one rectangle and one picture; only the name tells the lines apart.
    std::string text = "1920, 1080, 0\n";
    for (const std::string& name : Level::hudHelperNames())
        if (without.count(name) == 0) text += "layer " + picture + " " + name + " 960 540 96 54\n";
    return text;
}

// Runs each test inside its own temporary folder, so the relative "data/..." paths of the tests
// and of the level both end there. SetUp writes the HUD layouts, while load() packs the archive
// and points the level at it. The script events, combat lists, particle definitions and startup
// settings are global and outlive a test, so a test that changes them must put them back or clear
// them.
class LevelLoad : public LevelTest::LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // All the writing that follows uses relative paths, so a folder that was not entered has
        // to stop the test here, before files land somewhere else.
        ASSERT_TRUE(inFolder_.entered());
        writeFile("data/menu/hud/layers_JX.txt", hudLayout({}, "first.png"));
        writeFile("data/menu/hud_2/layers_JX.txt", hudLayout({}, "second.png"));
        // b_pair stands before a_trio on purpose: the construct test expects them the other way
        // round, which shows that the order of adding does not decide. Tests may add entries up to
        // the next load(), which packs the list afresh.
        entries_ = {{"assets/enemies/b_pair.cpl", "grunt,runner\n"},
                    {"assets/enemies/a_trio.cpl", "grunt,grunt,runner\n"},
                    {"assets/enemies/grunt.enm", "HP: 10\n"}};
        // The lists are global, so constructs left by an earlier test would otherwise still be
        // here.
        combatLists().constructs.clear();
    }
    // Packs the archive with a script for the level and points the level at it; returns the
    // archive's digest.
    std::string packArchive(const std::string& level, bool withScript = true) {
        // Builds the archive in memory, writes it to data/ai.zip and takes the digest from the
        // same bytes, so that the file and the digest agree. Callers hand the digest to setArchive
        // themselves; without the script the archive still has a matching digest and only the
        // script entry is absent.
        BlobWriter writer;
        if (withScript) {
            // The script is one line, hence the single script event that a good load is expected
            // to give.
            EXPECT_TRUE(writer.add("levels/" + level + "/" + level + "_00.ls", bytes("00.35.00 END_LEVEL\n")));
        }
        for (const auto& [name, text] : entries_) EXPECT_TRUE(writer.add(name, bytes(text)));
        const std::vector<uint8_t> packed = writer.build();
        fs::create_directories("data");
        // The stream is a temporary that closes at the end of this statement, so the whole archive
        // is on disk before a load opens it.
        std::ofstream("data/ai.zip", std::ios::binary).write(reinterpret_cast<const char*>(packed.data()),
                                                             static_cast<std::streamsize>(packed.size()));
        return Blob("check", packed, nullptr).digest();
    }

    // The level's scene description, its three property files and its map of the first
    // quality, with the map's records after the count line.
    void writeLevelFiles(const std::string& level, const std::string& mapRecords = mapRecord(0, "lamp"),
                         int mapNodes = 1) {
        // Replaces whatever the level's folder held under these names, and leaves the property
        // files empty. A test that wants its own properties, map or description must write them
        // after this call.
        const std::string dir = "data/levels/" + level + "/";
        std::string description = "3DN:\n";
        // Each pair is a key ending and a file ending: for level23 the second pass writes "SCEN
        // PARAMS PATH MEDIUM: data/levels/level23/level23_medium.scnprop".
        for (const auto& [key, suffix] : {std::pair{"", "_high"}, {" MEDIUM", "_medium"}, {" LOW", "_low"}}) {
            const std::string props = dir + level + suffix + ".scnprop";
            description += std::string("SCEN PARAMS PATH") + key + ": " + props + "\n";
            writeFile(props, "");
        }
        writeFile(dir + level + "_config", description);
        // The count is taken from mapNodes and not from the records, so a test can make the two
        // disagree, such as 5 nodes announced over 1 record.
        writeFile(dir + level + "_map.zq3map", std::to_string(mapNodes) + "\n" + mapRecords);
    }

    void load(const std::string& level, bool withScript = true) {
        // Writes the default files only when the level has no folder yet, so files that a test
        // changed or removed stay that way through a reload. It also means that a test which puts
        // any file of its own into that folder first must call writeLevelFiles itself.
        if (!fs::exists("data/levels/" + level)) writeLevelFiles(level);
        const std::string digest = packArchive(level, withScript);
        // The archive is packed anew on each call, so its digest has to be set again, and both
        // archive and level must be set before loadMOD reads them.
        level_->setArchive("data/ai.zip", digest);
        level_->setLevel("data/levels/" + level + "/", 0);
        level_->loadMOD();
    }

    TempFolder folder_;
    // Must stay declared after folder_, whose path it takes: members are built in order of
    // declaration and destroyed in reverse. Both exist before SetUp runs.
    WorkingFolder inFolder_{folder_.path()};
    std::vector<std::pair<std::string, std::string>> entries_;
};

TEST_F(LevelLoad, TheLevelNameChoosesTheHudFolderAndTheParticlePace) {
    struct Case {
        const char* level;
        const char* hudFolder;
        int interval;
    };
    // level140 guards against matching by the start of the name: it begins with level14 but gets
    // neither that level's HUD folder nor its pace of 6. level09 shows that the two choices are
    // separate, with the second HUD but a pace of 3. One level object loads all five, so each load
    // must replace what the last one chose.
    for (const Case& c : {Case{"level09", "data/menu/hud_2/", 3}, Case{"level14", "data/menu/hud_2/", 6},
                          Case{"level04", "data/menu/hud_2/", 6}, Case{"level23", "data/menu/hud/", 3},
                          Case{"level140", "data/menu/hud/", 3}}) {
        load(c.level);
        EXPECT_FALSE(level_->loadError()) << c.level << ": " << level_->loadErrorMessage();
        // rfind with position 0 can match only at the start, so this asks whether the path begins
        // with the folder. The closing slash keeps data/menu/hud/ from matching data/menu/hud_2/.
        EXPECT_EQ(level_->hudLayout.layerImagePath(u"HELPER_marker").rfind(c.hudFolder, 0), 0u) << c.level;
        EXPECT_EQ(level_->particleInterval, c.interval) << c.level;
        EXPECT_NE(level_->hudAssets.marker.image, nullptr) << c.level;
        EXPECT_EQ(level_->markerImage, level_->hudAssets.marker.image) << c.level;
    }
}

TEST_F(LevelLoad, HelpersKeepTheirRectanglesWhereTheHudPlacesByThem) {
    load("level23");
    const Tolm::Rect marker = level_->hudLayout.helperRect(u"HELPER_marker");
    // The layout gives all helpers the same rectangle, so a positive width here shows that the
    // values compared below are not just empty rectangles.
    EXPECT_GT(marker.width, 0.0f);
    // Array places count from 0 while these helper names count from 1, so place 7 belongs to
    // HELPER_Muzzl8. The hit helpers count from 0 in both.
    EXPECT_EQ(level_->hudAssets.muzzle[7].rect, level_->hudLayout.helperRect(u"HELPER_Muzzl8"));
    EXPECT_EQ(level_->hudAssets.warning[5].rect, level_->hudLayout.helperRect(u"HELPER_warning101"));
    EXPECT_EQ(level_->hudAssets.hit[0].rect, level_->hudLayout.helperRect(u"HELPER_hit0"));
    EXPECT_EQ(level_->hudAssets.marker.rect, Tolm::Rect{}) << "the marker keeps its image only";
    EXPECT_EQ(level_->hudAssets.lifeCross[6].image, level_->hudAssets.lifeCross[0].image) << "one shared cross";
    EXPECT_NE(level_->hudAssets.gun[13].image, nullptr);
}

TEST_F(LevelLoad, FlaresSkipTheDefaultFolderAndGiveSunlightTheSunTest) {
    for (const char* folder : {"default", "sunlight", "embers"}) fs::create_directories(fs::path("data/assets/flare") / folder);
    writeFile("data/assets/flare/readme.txt", "not a flare");
    load("level23");
    // The default name appears once, at the front, although a folder of that name exists as well,
    // and the plain file readme.txt adds no flare.
    ASSERT_EQ(level_->flareNames.size(), 3u);
    ASSERT_EQ(level_->flares.size(), 3u);
    EXPECT_EQ(level_->flareNames[0], "default");
    for (size_t i = 0; i < level_->flares.size(); ++i) {
        const bool sun = level_->flareNames[i] == "sunlight";
        // Compares addresses, since each flare must point at the level's own test object. The
        // casts to the common base give both branches of the conditional one type.
        EXPECT_EQ(level_->flares[i].visibility,
                  sun ? static_cast<Level::VisibilityTest*>(&level_->sunlightRayTest)
                      : static_cast<Level::VisibilityTest*>(&level_->rayTest))
            << level_->flareNames[i];
    }
    // The order in which a directory lists its folders is not fixed, so the names after the
    // default are compared as a set.
    EXPECT_EQ(std::set<std::string>(level_->flareNames.begin() + 1, level_->flareNames.end()),
              (std::set<std::string>{"sunlight", "embers"}));
}

TEST_F(LevelLoad, ConstructListsComeInArchiveListingOrder) {
    combatLists().constructs.resize(5);  // a previous level's, replaced
    load("level23");
    // Two, although five were there before: the load replaces the list and does not add to it. The
    // grunt.enm entry in the same archive folder makes no construct.
    ASSERT_EQ(combatLists().constructs.size(), 2u);
    EXPECT_EQ(combatLists().constructs[0].name, "a_trio");
    // A type named twice counts twice: "grunt,grunt,runner" gives three parts.
    EXPECT_EQ(combatLists().constructs[0].parts.size(), 3u);
    EXPECT_EQ(combatLists().constructs[1].name, "b_pair");
}

TEST_F(LevelLoad, ProgressLinesCountEveryStepThenStop) {
    testing::internal::CaptureStdout();
    load("level23");
    const std::string out = testing::internal::GetCapturedStdout();
    size_t at = 0;
    for (int step = 1; step <= 19; ++step) {
        // The space and newline after the number make the match exact, so step 1 cannot be found
        // in the line of step 10.
        const std::string line = "Level::loadMOD - " + std::to_string(step) + " \n";
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "step " << step;
        // Each search starts behind the line found before, so the steps must come in rising order
        // and not merely be present.
        at = found + line.size();
    }
    EXPECT_NE(out.find("###   Level::loadMOD: STOP", at), std::string::npos);
    // The voices come in their categories, the warnings after the last step.
    ASSERT_GE(audio.loads.size(), 8u);
    EXPECT_EQ(audio.loads.front().name, "_get_down.wav");
    EXPECT_EQ(audio.loads.back().name, "_hiddenobjfound.wav");
    EXPECT_EQ(audio.trackClears, 1);
}

// What must keep the level from running fails the load with a message that says why; the
// load itself never stops the program.
TEST_F(LevelLoad, FailuresThatWouldLeaveAnEndlessRailFailTheLoad) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        // Every part must be in the message: for the archive its path and its load status, and for
        // the missing script also "Loaded", which shows that the archive itself was read well.
        std::vector<std::string> messageHas;
    };
    const std::vector<Case> cases = {
        {"wrong digest",
         [this] {
             packArchive("level23");
             level_->setArchive("data/ai.zip", "00000000000000000000000000000000");
         },
         {"data/ai.zip", "DigestMismatch"}},
        {"missing archive", [this] { level_->setArchive("data/none.zip", "00000000000000000000000000000000"); },
         {"data/none.zip", "Missing"}},
        {"missing script",
         [this] { level_->setArchive("data/ai.zip", packArchive("level23", false)); },
         {"data/ai.zip", "Loaded", "data/levels/level23/level23_00.ls"}},
    };
    for (const Case& c : cases) {
        load("level23");  // a level loaded before: its events must not survive the failure
        ASSERT_FALSE(Level::scriptEvents().empty());
        c.arrange();
        level_->setLevel("data/levels/level23/", 0);
        // Calls loadMOD directly, because load() would pack a good archive and set its digest
        // again, undoing what arrange() has just broken.
        level_->loadMOD();
        EXPECT_TRUE(level_->loadError()) << c.what;
        for (const std::string& part : c.messageHas)
            EXPECT_NE(level_->loadErrorMessage().find(part), std::string::npos)
                << c.what << ": " << level_->loadErrorMessage();
        // Events of the earlier good load must be gone, or the failed level could run on the
        // script of the one before.
        EXPECT_TRUE(Level::scriptEvents().empty()) << c.what;
    }
    load("level23");
    EXPECT_FALSE(level_->loadError()) << "a good load clears the last failure";
    EXPECT_EQ(Level::scriptEvents().size(), 1u);
}

// A description or map file that the level's readers refuse leaves nothing to play: the load
// fails and the level's script events are gone, as for a failed archive. A map quality
// outside 0 to 2 and a missing enemy list are no failure.
TEST_F(LevelLoad, ARefusedDescriptionOrMapFailsTheLoad) {
    const std::string dir = "data/levels/level23/";
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* messageHas;  // null: the load succeeds
    };
    const std::vector<Case> cases = {
        {"description without its property paths", [&] { writeFile(dir + "level23_config", "3DN:\n"); },
         "level23_config"},
        {"missing description", [&] { fs::remove(dir + "level23_config"); }, "level23_config"},
        {"map of 5 nodes with 1 record", [&] { writeLevelFiles("level23", mapRecord(0, "lamp"), 5); },
         "level23_map.zq3map"},
        {"missing map", [&] { fs::remove(dir + "level23_map.zq3map"); }, "level23_map.zq3map"},
        {"map quality 3", [&] { Tolm::startupSettings.levelOfDetail = 3; fs::remove(dir + "level23_map.zq3map"); },
         nullptr},
        {"no enemy list", [&] { fs::remove(dir + "_usedEnemis"); }, nullptr},
    };
    // The quality is a global setting that one case raises to 3, so it is kept here and put back
    // after each load.
    const int quality = Tolm::startupSettings.levelOfDetail;
    for (const Case& c : cases) {
        // Restores the files that the last case removed or spoiled; load() would not, since the
        // level's folder already exists.
        writeLevelFiles("level23");
        writeFile(dir + "_usedEnemis", "grunt\n");
        load("level23");
        ASSERT_FALSE(level_->loadError()) << c.what << ": " << level_->loadErrorMessage();
        c.arrange();
        // Here load() can be used after arrange(): it renews only the archive and leaves the
        // broken level files as they are.
        load("level23");
        // Put back before any check, so that neither a failed check nor the early continue can
        // carry quality 3 into the next case.
        Tolm::startupSettings.levelOfDetail = quality;
        if (c.messageHas == nullptr) {
            EXPECT_FALSE(level_->loadError()) << c.what << ": " << level_->loadErrorMessage();
            // A load without its map or enemy list still has to leave the script in place, since
            // that is what ends the level.
            EXPECT_FALSE(Level::scriptEvents().empty()) << c.what;
            continue;
        }
        EXPECT_TRUE(level_->loadError()) << c.what;
        EXPECT_NE(level_->loadErrorMessage().find(c.messageHas), std::string::npos)
            << c.what << ": " << level_->loadErrorMessage();
        EXPECT_TRUE(Level::scriptEvents().empty()) << c.what;
    }
}

// The unload deletes the level's editor node types; loading the level again must make them
// anew, so that the map finds the types of its nodes.
TEST_F(LevelLoad, ALevelLoadedAgainKeepsItsFiveNodeTypesAndItsNodes) {
    writeLevelFiles("level23", mapRecord(0, "lamp") + mapRecord(1, "spot") + mapRecord(3, "crate", "grunt"), 3);
    // The first pass loads a fresh level; the second and third load after an unload, which is
    // where node types deleted and not made again would show.
    for (int pass = 0; pass < 3; ++pass) {
        load("level23");
        EXPECT_FALSE(level_->loadError()) << "pass " << pass << ": " << level_->loadErrorMessage();
        ASSERT_EQ(level_->editorNodeTypes.size(), 5u) << "pass " << pass;
        // The place in the list must equal the type's id, from 0 to 4.
        for (int t = 0; t < 5; ++t) EXPECT_EQ(level_->editorNodeTypes[static_cast<size_t>(t)]->typeId, t) << pass;
        ASSERT_EQ(level_->map.nodes.size(), 3u) << "pass " << pass;
        EXPECT_EQ(level_->map.nodes[2]->name, "crate") << "pass " << pass;
        // The name looked up carries grunt, the value of the record's choice parameter, and not
        // crate, the node's own name.
        EXPECT_EQ(level_->map.findNode("ENEMY(grunt)_AI(std)_NAME_Fake3dnNode__2").node, 0) << "pass " << pass;
        level_->unload();
    }
}

// An enemy type that only the map names (a destructible object) joins the level's list, is
// loaded by the real combat manager and brings its spawn point to life.
TEST_F(LevelLoad, EnemyTypesNamedOnlyByTheMapAreLoadedAndSpawn) {
    // Has to come before load(), which packs the entries as they are at that moment.
    entries_.push_back({"assets/enemies/barrel_exp.enm", "HP: 5\n"});
    writeLevelFiles("level23", mapRecord(3, "barrel", "barrel_exp"));
    writeFile("data/levels/level23/_usedEnemis", "grunt\n");
    auto owned = std::make_unique<Mechanic>();
    // A reference taken before the ownership passes to the level; it is good only while the level
    // keeps this manager.
    Mechanic& mechanic = *owned;
    level_->setCombat(std::move(owned));
    combat = nullptr;
    combatLists().clear();
    testing::internal::CaptureStdout();
    load("level23");
    (void)testing::internal::GetCapturedStdout();
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    ASSERT_EQ(level_->usedEnemies.size(), 2u);
    // The list file names only grunt, so the second name can come only from the map's record.
    EXPECT_EQ(level_->usedEnemies[1], u"barrel_exp");
    std::vector<std::string> loaded;
    for (const EnemyType& type : combatLists().enemyTypes) loaded.push_back(type.name);
    EXPECT_EQ(loaded, (std::vector<std::string>{"grunt", "barrel_exp"}));

    activatePlayers({0});
    level_->start();
    int barrel = -1;
    // Finds the spawn point by its type, so the test does not depend on where the level puts it;
    // -1 stands for not found and is refused before it is used as an index.
    for (size_t i = 0; i < mechanic.spawnPoints.size(); ++i)
        if (mechanic.spawnPoints[i].typeNames == std::vector<std::string>{"barrel_exp"}) barrel = static_cast<int>(i);
    ASSERT_GE(barrel, 0) << "the map's node makes a spawn point";
    mechanic.activate(barrel, *level_, -1, -1, 1.0f);
    const SpawnPoint& spawn = mechanic.spawnPoints[static_cast<size_t>(barrel)];
    // Must hold before the next line, which uses typeIndex to index the list of enemy types.
    ASSERT_TRUE(spawn.live()) << "activation found no type of the name";
    EXPECT_EQ(combatLists().enemyTypes[static_cast<size_t>(spawn.typeIndex)].name, "barrel_exp");
    // The 5 comes from the "HP: 5" of the packed barrel_exp.enm, so the type's file was really
    // read.
    EXPECT_FLOAT_EQ(spawn.hitPoints, 5.0f);
    level_->unload();
    combatLists().clear();
}

TEST_F(LevelLoad, MissingHudHelpersAreListedInOneMessage) {
    writeFile("data/menu/hud/layers_JX.txt",
              hudLayout({"HELPER_CountWarning3", "HELPER_c1P1", "HELPER_Muzzl8"}, "first.png"));
    load("level23");
    ASSERT_TRUE(level_->loadError());
    const std::string& message = level_->loadErrorMessage();
    EXPECT_NE(message.find("data/menu/hud/"), std::string::npos) << message;
    // The names are expected in a fixed order that is not the sorted one, where the capital M of
    // HELPER_Muzzl8 would come before the small c of HELPER_c1P1.
    EXPECT_NE(message.find("HELPER_CountWarning3, HELPER_c1P1, HELPER_Muzzl8"), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "one message";
    // Place 2 belongs to HELPER_CountWarning3. The next place still has its image: a missing
    // helper fails the load but does not stop the others from being filled.
    EXPECT_EQ(level_->hudAssets.countWarning[2].image, nullptr);
    EXPECT_NE(level_->hudAssets.countWarning[3].image, nullptr);
}

TEST_F(LevelLoad, SoundSetsGatherTheirSoundsAndTheDefaultGroundIsTheFirstName) {
    // Covers the odd forms in one file: a sound before any header goes to the set with the empty
    // name, the blank line adds nothing, and a header with spaces around it still opens its set.
    writeFile("data/sounds/footsteps.cfg", "early.wav\n\n [mud] \nsquelch 1.wav\n[gravel]\ncrunch.wav\n[mud]\nsplash.wav\n");
    writeFile("data/sounds/harm.cfg", "[std]\nhurt1.wav\n[]\n");
    level_->loadFootsteps();
    level_->loadHarmSounds();
    const Level::SoundSets& steps = Level::footstepSets();
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps.at("").size(), 1u) << "sounds before any set";
    EXPECT_EQ(steps.at("mud").size(), 2u) << "a set opened twice gathers both";
    EXPECT_EQ(steps.at("gravel").size(), 1u);
    ASSERT_EQ(Level::harmSets().size(), 1u);
    EXPECT_EQ(Level::harmSets().at("std").size(), 2u) << "\"[]\" is too short to open a set";
    ASSERT_GE(audio.loads.size(), 2u);
    // The sounds are requested in file order: early.wav is 0 and the first sound of mud is 1.
    EXPECT_EQ(audio.loads[1].name, "squelch1.wav") << "spaces removed";
    // Checked before the level load below, which adds its own sounds to the same record.
    for (const auto& l : audio.loads) EXPECT_TRUE(l.preloaded) << l.name;

    load("level23");
    EXPECT_EQ(level_->defaultGround, "") << "the empty name sorts first";
    writeFile("data/sounds/footsteps.cfg", "[mud]\na.wav\n[gravel]\nb.wav\n");
    // Reading the file again replaces the sets, so the empty name is gone. gravel is then first by
    // sorting, although mud stands first in the file.
    level_->loadFootsteps();
    load("level23");
    EXPECT_EQ(level_->defaultGround, "gravel");
}

TEST_F(LevelLoad, ParticleDurationsAreTheLongestEmitterLessThirtyFiveMs) {
    ParticleSystemDef system;
    system.emitters.resize(2);
    // The longest life is 0.5 s, so the expected duration is 500 - 35 = 465 ms. A system without
    // emitters has a longest life of 0 and gives -35; the result is not held at zero.
    system.emitters[0].lifetime = {0.2f, 0.5f};
    system.emitters[1].lifetime = {0.3f, 0.1f};
    fs::create_directories("data/assets/particle/sparks");
    fs::create_directories("data/assets/particle/empty");
    ASSERT_TRUE(writeCompiledParticleSystem(system, {"a.png", "b.png"}, "data/assets/particle/sparks/_particle"));
    ASSERT_TRUE(writeCompiledParticleSystem(ParticleSystemDef{}, {}, "data/assets/particle/empty/_particle"));
    Level::particleDefinitions().clear();
    Level::Level::preloadParticles(level_.get());
    const std::vector<Level::ParticleDuration>& durations = Level::particleDurations();
    ASSERT_EQ(durations.size(), 2u);
    // Ordered by name and not by creation, as the sparks folder was made first.
    EXPECT_EQ(durations[0].name, "empty");
    EXPECT_EQ(durations[0].durationMs, -35);
    EXPECT_EQ(durations[1].name, "sparks");
    EXPECT_EQ(durations[1].durationMs, 465);
    ASSERT_EQ(Level::particleDefinitions().size(), 2u);
    EXPECT_NE(Level::particleDefinitions()[1].emitters[0].image, nullptr) << "textures requested";

    load("level23");
    EXPECT_EQ(level_->particles.systems().size(), 2u) << "every preloaded system joins the level";
    // The definitions are global, and a later test's level would take these systems in as well.
    Level::particleDefinitions().clear();
}

// The level viewer republishes the particle sources and loads the preload screen again before
// every run of its level: each preload gives the systems as they are now, once each.
TEST_F(LevelLoad, APreloadMadeAgainReplacesTheParticleSystemsWithTheRepublishedOnes) {
    // Writes over the same compiled file each time. A failed ASSERT in here leaves only the
    // lambda, not the test.
    const auto publish = [](float longestLife) {
        ParticleSystemDef system;
        system.emitters.resize(1);
        system.emitters[0].lifetime = {0.1f, longestLife};
        ASSERT_TRUE(writeCompiledParticleSystem(system, {"a.png"}, "data/assets/particle/sparks/_particle"));
    };
    fs::create_directories("data/assets/particle/sparks");
    Level::particleDefinitions().clear();
    publish(0.5f);
    Level::Level::preloadParticles(level_.get());
    publish(1.0f);
    Level::Level::preloadParticles(level_.get());

    const std::vector<Level::ParticleDuration>& durations = Level::particleDurations();
    ASSERT_EQ(durations.size(), 1u);
    // From the second publishing: 1000 - 35 = 965 ms. The first would have given 465, and a
    // preload that added to the list would have left two entries.
    EXPECT_EQ(durations[0].durationMs, 965);
    ASSERT_EQ(Level::particleDefinitions().size(), 1u);
    ASSERT_EQ(Level::particleDefinitions()[0].emitters.size(), 1u);
    EXPECT_EQ(Level::particleDefinitions()[0].emitters[0].lifetime.second, 1.0f);

    load("level23");
    ASSERT_EQ(level_->particles.systems().size(), 1u);
    EXPECT_EQ(level_->particles.systems()[0].emitters[0].lifetime.second, 1.0f) << "the level plays the new system";
    Level::particleDefinitions().clear();
}

// The script moves the scene to other properties; a restart from the beginning takes the
// scene's own again, as a retry takes those of its checkpoint.
TEST_F(LevelLoad, ARestartTakesTheSceneItsLevelBeginsWith) {
    writeLevelFiles("level23");
    const std::string dir = "data/levels/level23/";
    const std::string sun = "sun 1 0.95 0.9 1 1 50 30 100 2 0 1.2 0.3 0.6 0.7 0.9 1\n";
    // Must follow writeLevelFiles, which leaves these files empty. All three qualities get the
    // same text, so the far clip is 1000 whichever is in force.
    for (const char* quality : {"_high", "_medium", "_low"})
        writeFile(dir + "level23" + quality + ".scnprop", sun + "range 0.5 1000\n");
    writeFile(dir + "night.scnprop", sun + "range 0.5 300\n");
    load("level23");
    ASSERT_FALSE(level_->loadError()) << level_->loadErrorMessage();
    level_->realScript = true;
    level_->start();
    ASSERT_EQ(level_->map.farClip, 1000.0f);
    Level::LevelScriptEvent night(8.0f, Level::kEventSceneParams, 0);
    // All three names are set to the same file for the same reason. The name has no folder,
    // although the file lies in the level's own. snprintf cuts a name to the buffer and always
    // ends it with a zero.
    for (char* name : {night.sceneParams.quality0, night.sceneParams.quality1, night.sceneParams.quality2})
        std::snprintf(name, sizeof night.sceneParams.quality0, "%s", "night.scnprop");
    // Run by hand, so the event's time of 8 seconds need not be reached.
    level_->runScriptEvent(night);
    ASSERT_EQ(level_->map.farClip, 300.0f);

    // Started again without a load, so the scene's first properties must come from what start()
    // itself does.
    level_->start();
    EXPECT_EQ(level_->map.farClip, 1000.0f);
    // The scene in force is the level's again: a checkpoint now keeps it, and a later change
    // is undone by the next restart as well.
    EXPECT_EQ(level_->scenePropsPath, dir + "level23_high.scnprop");
}

}  // namespace
