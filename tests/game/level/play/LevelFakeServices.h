/*
 * Stands in for the services the level talks to: combat, sound, HUD and 2D painting. Calls coming
 * from the level are counted or stored in public members, and questions are answered from members
 * that a test fills in beforehand. No graphics, mixer or enemies are involved, so results depend
 * on the test's own values. Sounds and tracks are represented by invented pointers, good for
 * comparing but not for reading through.
 */
#pragma once
// The level's neighbours as fakes: a combat that records its calls and answers from tables,
// a sound recorder and a HUD with helper rectangles. The level tests and the checkpoint
// benchmark share them.
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/level/Level.h"
#include "game/level/LevelCombat.h"
#include "game/level/LevelServices.h"

namespace LevelTest {

// Most commands leave their name in calls, which count searches; some also keep their arguments in
// a list or flag of their own. Queries read plain members and leave no trace in calls.
class FakeCombat : public Level::LevelCombat {
public:
    // note returns nothing, so the comma operator supplies the true that tells the level the load
    // succeeded.
    bool load(const std::string&, Level::Level&) override { return note("load"), true; }
    void unload() override { note("unload"); }
    void initLayers(const Tolm::Vec3&, Level::ZqMap&, const std::string&, Level::Level&) override {
        note("initLayers");
    }
    void update(Level::Level&, const Tolm::Matrix44&, float) override { note("update"); }
    void render(Level::Level&) override { note("render"); }
    void refreshColliders() override { note("refreshColliders"); }
    void startStage(int key, float timeScale, Level::Level&) override {
        note("startStage");
        stages.push_back({key, timeScale});
    }
    void endStage(int) override { note("endStage"); }
    bool isStageBusy() const override { return stageBusy; }
    void resetStageSpawns(int) override { note("resetStageSpawns"); }
    void resetSpawnsByName(const std::string&) override { note("resetSpawnsByName"); }
    void activateByName(const std::string& name, Level::Level&, int, int, float) override {
        note("activateByName");
        activated.push_back(name);
    }
    void removeSpawnColliders() override { note("removeSpawnColliders"); }
    void createSpawnColliders() override { note("createSpawnColliders"); }
    void markCoveredFrom(int) override { note("markCoveredFrom"); }
    void clearCovered() override { note("clearCovered"); }
    void resetAccuracyOutsideCover() override { note("resetAccuracyOutsideCover"); }
    // Keeps the longest hold asked for: 700 followed by 100 stays at 700. A test that needs a
    // fresh value has to reset enemyHoldMs.
    void holdEnemyFire(int ms) override {
        note("holdEnemyFire");
        if (ms > enemyHoldMs) enemyHoldMs = ms;
    }
    void setWeaponCover(bool, float) override { note("setWeaponCover"); }
    void changeWeapon(int, const std::string&) override { note("changeWeapon"); }
    void setWeaponLight(bool) override { note("setWeaponLight"); }
    void hideAvatar(bool) override { note("hideAvatar"); }
    bool isAvatarVisible() const override { return avatarVisible; }
    bool deathCameraAllowed(int) const override { return deathCamera; }
    void coverAll(bool covered, float) override {
        note("coverAll");
        weaponsCovered = covered;
    }
    // The next four setters leave no name in calls, so count gives 0 for them. Check the flags or
    // the warnings list instead.
    void holdWeapons(bool held) override { weaponsHeld = held; }
    void setWeaponBob(bool on) override { weaponBob = on; }
    void setGodMode(bool on) override { godMode = on; }
    void setManualWarning(const std::string& spawn, bool on, float budget) override {
        warnings.push_back({spawn, on, budget});
    }
    bool holdsStage(const std::string& spawn) const override { return stageHolders.count(spawn) != 0; }
    // The clip size and the infinite flag are shared by all players, whereas the queries that
    // follow read the entry of the given player. That index is not checked and must be 0 to 3.
    int ammoInClip(int) const override { return clip; }
    bool infiniteClips(int) const override { return infinite; }
    int ammoLeft(int p) const override { return weapons[p].left; }
    bool isFiring(int p) const override { return weapons[p].firing; }
    int weaponState(int p) const override { return weapons[p].state; }
    int projectileIconId(int p) const override { return weapons[p].projectileIcon; }
    Level::CombatWeaponStatus weaponStatus(int p) const override { return weapons[p].status; }
    void reloadFrames(int p, float& length, float& played) const override {
        length = weapons[p].reloadLength, played = weapons[p].reloadPlayed;
    }
    Level::CombatWeaponLook currentWeaponLook(int p) const override { return weapons[p].look; }
    float weaponSpread(int) const override { return 0.0f; }
    std::string currentWeaponName(int) const override { return {}; }
    // A predictable replacement for a random pick: starting from -1 the variants are 0, 1, 2 and
    // so on, so tests can name the expected one.
    int pickMuzzleVariant(int, int previous) override { return previous + 1; }
    // Appends to what the caller already holds and keeps its own table, so the same bars come back
    // on each call.
    void collectLifeBars(std::vector<Level::CombatLifeBar>& out) override {
        note("collectLifeBars");
        out.insert(out.end(), lifeBars.begin(), lifeBars.end());
    }
    // Hands over the waiting pop-ups once, as the combat adds each death once.
    void collectWarnings(std::vector<Level::PointsPopup>& out) override {
        note("collectWarnings");
        out.insert(out.end(), newPopups.begin(), newPopups.end());
        newPopups.clear();
    }
    int hitConfirmMs(int p) const override { return weapons[p].hitConfirmMs; }
    bool enemiesLeft() const override { return offLeft; }
    bool enemiesRight() const override { return offRight; }
    void playHitSound(int, const Tolm::Vec3&) override { note("playHitSound"); }
    // The ray itself is ignored. The hit placed in rayHit is returned until a test changes it.
    Level::CombatRayHit traceShot(const Tolm::Vec3&, const Tolm::Vec3&) override {
        note("traceShot");
        return rayHit;
    }
    void splashDamage(const Tolm::Vec3&, float, int, const Tolm::Matrix44&, Level::Level&, float, bool) override {
        note("splashDamage");
    }
    void alert(const Tolm::Vec3&, Level::Level&, float, const std::string&, float) override { note("alert"); }
    void resetQuickTimeEvent() override { note("resetQuickTimeEvent"); }
    void startQuickTimeEvent(int, Level::Level&, float, int, int, int) override { note("startQuickTimeEvent"); }
    void updateQuickTimeEvent(float) override { note("updateQuickTimeEvent"); }
    void quickTimeFailure(int& mode, int& value) const override {
        mode = failMode;
        value = failValue;
    }
    void drawQuickTimeEvent() override { note("drawQuickTimeEvent"); }
    void clearCollisionWorld() override { note("clearCollisionWorld"); }
    void animateCollisionWorld(float) override { note("animateCollisionWorld"); }
    // Copies kills into the slot of the given record, and restoreCheckpoint copies it back. The
    // record is used as an index directly and must be below kCheckpointRecords.
    void saveCheckpoint(int record) override {
        note("saveCheckpoint");
        savedKills[record] = kills;
    }
    void restoreCheckpoint(int record) override {
        note("restoreCheckpoint");
        kills = savedKills[record];
    }

    // Counts exact, case-sensitive matches, so a misspelt name gives 0 and not an error.
    int count(const std::string& call) const {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    struct Warning {
        std::string spawn;
        bool on;
        float budget;
    };
    struct StageStart {
        int key;
        float timeScale;
    };
    // A player's weapon as the HUD asks about it.
    struct Weapon {
        Level::CombatWeaponStatus status;
        Level::CombatWeaponLook look;
        int left = 0, state = 0, projectileIcon = -1, hitConfirmMs = 0;
        bool firing = false;
        float reloadLength = 1.0f, reloadPlayed = 0.0f;
    };
    // Names in the order of the calls, so a test can also check what came before what.
    std::vector<std::string> calls;
    std::vector<StageStart> stages;
    std::vector<std::string> activated;
    std::vector<Warning> warnings;
    std::set<std::string> stageHolders;
    bool weaponsCovered = false, weaponsHeld = false, weaponBob = false, godMode = false;
    bool stageBusy = false;
    int failMode = 0, failValue = 0;
    int clip = 0;
    bool infinite = false;
    bool deathCamera = true;
    bool avatarVisible = true;
    Weapon weapons[4];
    std::vector<Level::CombatLifeBar> lifeBars;
    std::vector<Level::PointsPopup> newPopups;
    bool offLeft = false, offRight = false;
    int enemyHoldMs = 0;
    Level::CombatRayHit rayHit;
    // Combat state of its own that the checkpoint keeps.
    int kills = 0;
    // Records start at -1, a value no ordinary count has. Restoring one that was not saved first
    // therefore shows up as kills being -1 and not as a plausible 0.
    int savedKills[Level::kCheckpointRecords] = {-1, -1, -1, -1};

private:
    void note(const char* call) { calls.emplace_back(call); }
};

// One call to play or play3D; positional tells the two apart.
struct PlayedSound {
    Tolm::Sound_Buffer* sound = nullptr;
    int category = 0;
    float volume = 0.0f;
    bool loop = false;
    bool positional = false;
};

// Hands out increasing handles and treats a handle as playing while it has an entry in positions.
// Time does not pass here: a position changes when seek or a test writes it.
class RecordingAudio : public Level::LevelAudio {
public:
    // A null sound is recorded and given a handle like any other, so a test sees that the level
    // asked for it.
    SoundHandle play(Tolm::Sound_Buffer* sound, int category, float volume, bool loop, float) override {
        played.push_back({sound, category, volume, loop, false});
        return start();
    }
    SoundHandle play3D(Tolm::Sound_Buffer* sound, int category, float volume, bool loop, float, float) override {
        played.push_back({sound, category, volume, loop, true});
        return start();
    }
    // Keeps the latest position for each handle and drops the velocity. The handle need not belong
    // to a started sound.
    void place(SoundHandle handle, const Tolm::Vec3& position, const Tolm::Vec3&) override {
        places[handle] = position;
    }
    // Writing through the map creates a missing entry, so seeking an unknown handle makes
    // isPlaying true for it.
    void seek(SoundHandle handle, float seconds) override { positions[handle] = seconds; }
    // Stopping or releasing does not remove entries. To let a sound run out, a test erases its
    // handle from positions.
    bool isPlaying(SoundHandle handle) override { return positions.count(handle) != 0; }
    float playPosition(SoundHandle handle) override { return positions.count(handle) ? positions[handle] : 0.0f; }
    void stopCategories(int) override { ++stops; }
    // Releases by category and of single sounds add to the same counter.
    void releaseCategories(int) override { ++releases; }
    void releaseSound(Tolm::Sound_Buffer*, int) override { ++releases; }
    void saveTrackState(int) override { ++trackSaves; }
    void restoreTrackState(int) override { ++trackRestores; }
    void forgetTrackStates() override { ++trackForgets; }
    void resetInstanceLimits() override { ++limitResets; }
    Tolm::Sound_Buffer* loadTrack(const std::string& name, int) override {
        trackRequests.push_back(name);
        // The pointer is the number of requests so far: 1 for the first track, 2 for the second.
        // It is not null, and asking twice for one name gives two different pointers.
        return reinterpret_cast<Tolm::Sound_Buffer*>(trackRequests.size());
    }
    void fadeToTrack(Tolm::Sound_Buffer* track, int fadeMs, float volume, bool loop, int channel) override {
        fades.push_back({track, fadeMs, volume, loop, channel});
    }
    void pauseCategories(int mask, bool pause) override { pauses.emplace_back(mask, pause); }
    Tolm::Sound_Buffer* getSound(const std::string& name, int category, int, bool preloaded) override {
        soundRequests.push_back(name);
        loads.push_back({name, category, preloaded});
        // Starts at 0x101, so sounds stay distinct from the track pointers as long as no more than
        // 256 tracks are requested.
        return reinterpret_cast<Tolm::Sound_Buffer*>(0x100 + soundRequests.size());
    }
    bool voiceLevels(SoundHandle handle, float& gain, float& priority) override {
        // For a handle that is not playing the two outputs keep the caller's values; otherwise
        // they get fixed levels.
        if (!isPlaying(handle)) return false;
        gain = 0.5f, priority = 2.0f;
        return true;
    }
    void clearTracks() override { ++trackClears; }

    // Counts started sounds of one category, positional or not. Entries stay in the list after a
    // stop, so compare against the count from before when a test has several phases.
    int count(int category) const {
        int n = 0;
        for (const PlayedSound& s : played) n += s.category == category ? 1 : 0;
        return n;
    }

    struct Fade {
        Tolm::Sound_Buffer* track;
        int fadeMs;
        float volume;
        bool loop;
        int channel;
    };
    struct LoadedSound {
        std::string name;
        int category;
        bool preloaded;
    };
    std::vector<PlayedSound> played;
    std::vector<LoadedSound> loads;
    std::vector<std::string> trackRequests;
    std::vector<std::string> soundRequests;
    std::vector<std::pair<int, bool>> pauses;
    std::vector<Fade> fades;
    std::map<SoundHandle, float> positions;
    std::map<SoundHandle, Tolm::Vec3> places;
    int stops = 0, releases = 0, trackSaves = 0, trackRestores = 0, trackForgets = 0, limitResets = 0, trackClears = 0;

    // The mixer's handles turn negative once a slot's generation fills their high 16 bits.
    void handlesFrom(SoundHandle first) { nextHandle_ = first - 1; }

private:
    // Increments first and registers the handle at position 0, which makes it count as playing.
    // handlesFrom steps back by one for this reason: handlesFrom(-5) yields -5 and then -4.
    SoundHandle start() {
        const SoundHandle h = ++nextHandle_;
        positions[h] = 0.0f;
        return h;
    }
    // The first handle is 101 unless a test sets another start.
    SoundHandle nextHandle_ = 100;
};

// Layout questions are answered from rects, while display commands go into lists, maps and
// counters. Nothing is laid out or drawn.
class FakeHud : public Level::LevelHud {
public:
    void resetAll() override { ++resets; }
    // Empties the list of shown elements, so shownNow holds what was shown since the last hideAll.
    // The hidden list is left alone and keeps growing.
    void hideAll() override {
        ++hideAlls;
        shownNow.clear();
    }
    // Replaces the earlier list, so just the exceptions of the latest call can be checked.
    void showAllExcept(const std::vector<Tolm::WString>& except) override { excepted = except; }
    void showNow(const Tolm::WString& name) override { shownNow.push_back(name); }
    void setCanvasOffset(const Tolm::WString& name, float dx, float dy) override { offsets[name] = {dx, dy}; }
    void drawAll() override { ++drawAlls; }
    void helperRect(const Tolm::WString& name, float out[4]) override {
        // Uses find and not the index operator, which would insert the name and make hasHelper
        // report it afterwards. An unknown name gives four zeros.
        const auto found = rects.find(name);
        for (int i = 0; i < 4; ++i) out[i] = found != rects.end() ? found->second[i] : 0.0f;
    }
    bool hasHelper(const Tolm::WString& name) override { return rects.count(name) != 0; }
    std::string layerImagePath(const Tolm::WString& name) override {
        // Builds the path by narrowing the name one character at a time, which suits ASCII names:
        // HELPER_A becomes data/menu/hud/HELPER_A.png. A name without a rectangle has no image and
        // gives an empty string.
        return rects.count(name) != 0 ? "data/menu/hud/" + std::string(name.begin(), name.end()) + ".png" : std::string();
    }
    void updateAll() override { ++updates; }
    void hideNow(const Tolm::WString& name) override { hidden.push_back(name); }
    void setLabelText(const Tolm::WString& name, const Tolm::WString& text, int, int, bool) override {
        labels[name] = text;
    }
    void awardAchievement(const Tolm::WString& name, int player) override { awards.emplace_back(name, player); }

    // Filled by the tests as x, y, width and height. An entry here is also what makes a helper
    // exist for hasHelper and layerImagePath.
    std::map<Tolm::WString, std::array<float, 4>> rects;
    std::vector<Tolm::WString> hidden;
    std::vector<Tolm::WString> shownNow;
    std::vector<Tolm::WString> excepted;
    std::map<Tolm::WString, std::array<float, 2>> offsets;
    int hideAlls = 0, drawAlls = 0;
    std::map<Tolm::WString, Tolm::WString> labels;
    std::vector<std::pair<Tolm::WString, int>> awards;
    int resets = 0;
    int updates = 0;
};

// The level's 2D draws as a list.
class RecordingPainter : public Level::LevelPainter {
public:
    struct Image {
        Tolm::Image* image;
        Tolm::Rect rect;
        Tolm::Rect part;
        Tolm::Vec4 colour;
        int flags;
    };
    struct Text {
        Tolm::WString text;
        Tolm::WString font;
        Tolm::Rect rect;
        int hAlign;
        bool vCentre;
        Tolm::Vec4 colour;
    };
    void image(Tolm::Image* image, const Tolm::Rect& rect, const Tolm::Rect& part, const Tolm::Vec4& colour,
               int flags) override {
        // Draws without an image are left out, so the size of the list is the number of images
        // that would appear.
        if (image != nullptr) images.push_back({image, rect, part, colour, flags});
    }
    void text(const Tolm::WString& text, const Tolm::WString& font, const Tolm::Rect& rect, int hAlign, bool vCentre,
              const Tolm::Vec4& colour) override {
        texts.push_back({text, font, rect, hAlign, vCentre, colour});
    }
    // Keeps the font alone; the state of the text object is neither read nor advanced.
    void typewriter(TypewriterText&, const Tolm::WString& font) override { typewriters.push_back(font); }
    // Lets a test look at one frame on its own, since the lists otherwise grow over all draws.
    void clear() {
        images.clear();
        texts.clear();
        typewriters.clear();
    }

    std::vector<Image> images;
    std::vector<Text> texts;
    std::vector<Tolm::WString> typewriters;
};

}  // namespace LevelTest
