#pragma once
// Every player's weapons: four slots, each a map from weapon name to the player's instance,
// the weapon in the hands, the one being switched to and the weapon to come back to after the
// pistol; the shared cache of throw models; the level script's three flags.
//
// Names: "_pistol" is every player's fallback; "_std1".."_std4" are the standard rifle at the
// four upgrade levels, each registered as "std" for the players whose level it matches; other
// names are registered under their own name for every player.
//
// Main thread only: update in the fixed tick, draw in the render pass.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "game/combat/weapons/Weapon.h"
#include "game/combat/weapons/WeaponDef.h"

class Blob;
class CombatAssets;

struct PlayerWeaponSlot {
    WeaponInstance* current = nullptr;
    // Non-null only while current is.
    WeaponInstance* pending = nullptr;
    float switchSpeed = 0.0f;  // seconds of each half (lowering, raising) of the switch
    std::string lastFiniteWeapon;
    std::map<std::string, std::unique_ptr<WeaponInstance>> weapons;

    WeaponInstance* find(const std::string& name) const;
    // The name current is registered under; empty without one.
    std::string currentName() const;
};

class PlayerWeapons : public ThrowModelCache {
public:
    static constexpr int kSlots = 4;

    explicit PlayerWeapons(WeaponHost* host = nullptr);
    ~PlayerWeapons() override;
    PlayerWeapons(const PlayerWeapons&) = delete;
    // The checkpoint copy: the flags (not the bob), switch speeds and copies of the instances;
    // the remembered names and the model cache stay.
    PlayerWeapons& operator=(const PlayerWeapons& other);

    // Once per name during the level load; the level is the one the instances belong to.
    void addWeapon(const std::string& name, CombatAssets& assets, const Blob& archive, Level::Level* level);
    Tolm::Object* getModel(const std::string& path) override;
    // Level start: flags to their defaults, every instance reset, empty hands.
    void resetAll();
    // Level unload: every instance and definition gone.
    void clear();

    void update(const Tolm::Matrix44& camera, float fieldOfView, float cameraFrame);
    void draw(bool hideAvatar);

    // player -1: all four.
    void changeWeapon(const std::string& name, int player, float seconds, bool refill);
    // After picking up ammunition: back from the pistol to the remembered weapon.
    void leavePistol(int player);
    void coverAll(bool lower, float seconds);

    // Questions about the player's current weapon; neutral answers without one.
    WeaponInstance* currentWeapon(int player) const;
    WeaponDef* currentWeaponDef(int player) const;
    WeaponStatus weaponStatus(int player) const;
    int weaponState(int player) const;
    void reloadFrames(int player, float& length, float& played) const;
    int ammoInClip(int player) const;
    int ammoLeft(int player) const;
    bool isFiring(int player) const;
    // The node on the first active player's current weapon.
    bool mainWeaponNodeMatrix(const std::string& node, Tolm::Matrix34& out) const;
    float weaponSpread(int player) const;

    PlayerWeaponSlot slots[kSlots];
    std::vector<std::pair<std::string, Tolm::Object*>> models;
    bool holdFire = false;
    bool weaponLight = false;
    bool weaponBob = true;
    WeaponHost* host = nullptr;
    // The level of the instances (set by addWeapon); null: every player counts as in the game.
    Level::Level* level = nullptr;

private:
    // Throw models come from here while addWeapon reads a definition.
    CombatAssets* assets_ = nullptr;
};

// The weapon definitions loaded so far, shared by every level's player weapons.
std::vector<std::unique_ptr<WeaponDef>>& weaponDefs();
// The player's standard-weapon level: the highest type-3 upgrade, at least 1.
int standardWeaponLevel(int player);
