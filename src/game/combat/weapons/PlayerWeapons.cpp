/*
 * Gives each player a set of weapon instances and runs the switches between them. addWeapon builds
 * one definition per name in a process-wide list and an instance for each player entitled to it.
 * changeWeapon only queues the new weapon when one is already in hand; update then lowers the old
 * one, swaps the pointers and raises the new one. current and pending point into the slot's own
 * weapon map, so they must be reset whenever that map is emptied.
 */
#include "game/combat/weapons/PlayerWeapons.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/combat/CombatAssets.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace {

constexpr const char* kPistol = "_pistol";
constexpr const char* kStandard = "std";

PlayerInfo& playerInfo(int player) { return GameState::instance()->players[player]; }

// The name a weapon is registered under for the player; empty when it is not his.
std::string registeredName(const std::string& name, int player) {
    // Names without "std" are kept and go to every player. For a player at level 3, "_std3"
    // becomes "std" and "_std2" gives nothing, so other code can ask for "std" without knowing the
    // level.
    if (name.find("std") == std::string::npos) return name;
    if (name.size() == 5 && name.compare(0, 4, "_std") == 0 && name[4] >= '1' && name[4] <= '4' &&
        name[4] - '0' == standardWeaponLevel(player))
        return kStandard;
    return {};
}

}  // namespace

// The definitions are held by pointer, so their addresses stay valid while the vector grows.
std::vector<std::unique_ptr<WeaponDef>>& weaponDefs() {
    static std::vector<std::unique_ptr<WeaponDef>> defs;
    return defs;
}

// The highest level among the upgrades of type 3, and at least 1: levels 2 and 4 give 4, no such
// upgrade gives 1.
int standardWeaponLevel(int player) {
    int level = 1;
    for (const Upgrade& u : playerInfo(player).profile.upgrades)
        if (u.type == 3) level = std::max(level, static_cast<int>(u.level));
    return level;
}

WeaponInstance* PlayerWeaponSlot::find(const std::string& name) const {
    auto it = weapons.find(name);
    return it == weapons.end() ? nullptr : it->second.get();
}

// Returns the registered key, so a standard rifle reads "std", not "_std2". Empty when nothing is
// in hand.
std::string PlayerWeaponSlot::currentName() const {
    for (const auto& [name, weapon] : weapons)
        if (weapon.get() == current) return name;
    return {};
}

PlayerWeapons::PlayerWeapons(WeaponHost* host_) : host(host_) {}

PlayerWeapons::~PlayerWeapons() { clear(); }

PlayerWeapons& PlayerWeapons::operator=(const PlayerWeapons& other) {
    // Without this check, self-assignment would clear the very weapons it is about to copy.
    if (this == &other) return *this;
    holdFire = other.holdFire;
    weaponLight = other.weaponLight;
    for (int p = 0; p < kSlots; ++p) {
        PlayerWeaponSlot& to = slots[p];
        const PlayerWeaponSlot& from = other.slots[p];
        to.switchSpeed = from.switchSpeed;
        to.weapons.clear();
        to.current = to.pending = nullptr;
        for (const auto& [name, source] : from.weapons) {
            std::unique_ptr<WeaponInstance> copy = createWeaponInstance(*source->def, p, source->level, source->host);
            copyWeaponInstance(*copy, *source);
            // The source's pointers lead into its own map, so current and pending are matched by
            // identity and set to the new copies.
            if (source.get() == from.current) to.current = copy.get();
            if (source.get() == from.pending) to.pending = copy.get();
            to.weapons[name] = std::move(copy);
        }
    }
    return *this;
}

void PlayerWeapons::addWeapon(const std::string& name, CombatAssets& assets, const Blob& archive,
                              Level::Level* level_) {
    // Stored before the search for a known name, so a repeated call still updates the level.
    level = level_;
    std::vector<std::unique_ptr<WeaponDef>>& defs = weaponDefs();
    for (const auto& d : defs)
        if (d->name == name) return;
    // getModel loads through assets_, and the definition receives this object. The pointer is
    // therefore set only while the definition is being built.
    assets_ = &assets;
    defs.push_back(std::make_unique<WeaponDef>(assets, this, name, archive));
    assets_ = nullptr;
    WeaponDef& def = *defs.back();
    for (int p = 0; p < kSlots; ++p) {
        const std::string key = registeredName(name, p);
        if (!key.empty()) slots[p].weapons[key] = createWeaponInstance(def, p, level, host);
    }
}

Tolm::Object* PlayerWeapons::getModel(const std::string& path) {
    for (const auto& [cached, model] : models)
        if (cached == path) return model;
    Tolm::Object* model = assets_ != nullptr ? assets_->loadObject(path) : nullptr;
    // A null model is cached too, so the same path is not tried again until clear empties the
    // list.
    models.emplace_back(path, model);
    return model;
}

void PlayerWeapons::resetAll() {
    holdFire = false;
    weaponLight = false;
    weaponBob = true;
    for (PlayerWeaponSlot& slot : slots) {
        for (auto& entry : slot.weapons) entry.second->reset();
        // The weapons stay registered but none is in hand, so the next changeWeapon takes effect
        // at once instead of queuing.
        slot.current = slot.pending = nullptr;
    }
}

void PlayerWeapons::clear() {
    for (PlayerWeaponSlot& slot : slots) {
        // The pointers and instances go before the definitions that the instances refer to.
        slot.current = slot.pending = nullptr;
        slot.weapons.clear();
    }
    weaponDefs().clear();
    models.clear();
}

// For each player in play, a queued switch first lowers the current weapon, then that weapon is
// updated, then the swap is tested. The swap can thus happen in the frame in which lowering
// completes.
void PlayerWeapons::update(const Tolm::Matrix44& camera, float fieldOfView, float cameraFrame) {
    const GameState& game = *GameState::instance();
    for (int p = 0; p < kSlots; ++p) {
        if (!game.players[p].active || (level != nullptr && level->isPlayerOut(p))) continue;
        PlayerWeaponSlot& slot = slots[p];
        if (slot.pending != nullptr && slot.current != nullptr) {
            // A throw in progress is not cut off by lowering; the swap below waits for it as well.
            if (isThrowState(slot.current->state)) slot.current->suppressThrow = true;
            else slot.current->cover(true, slot.switchSpeed);
        }
        if (slot.current != nullptr) {
            slot.current->update(holdFire, weaponBob, camera, fieldOfView, cameraFrame);
            // The pistol is queued without a refill, and lowering starts at the next update.
            if (slot.current->shouldAutoReload()) changeWeapon(kPistol, p, 0.3f, false);
        }
        // The comparison is exact: the swap waits until lowered is 1 itself, not merely close to
        // it.
        if (slot.pending != nullptr && slot.current != nullptr && slot.current->lowered == 1.0f &&
            !isThrowState(slot.current->state)) {
            slot.current = slot.pending;
            slot.pending = nullptr;
            slot.current->cover(false, slot.switchSpeed);
        }
    }
}

void PlayerWeapons::draw(bool hideAvatar) {
    const GameState& game = *GameState::instance();
    int active = 0;
    for (int p = 0; p < kSlots; ++p) {
        if (!game.players[p].active) continue;
        ++active;
        // Drawn before the return below, so the lights appear for every active player even when
        // the weapon model does not.
        if (weaponLight && slots[p].current != nullptr) slots[p].current->drawLight();
    }
    const int main = game.mainPlayerIndex;
    if (active > 1 || hideAvatar || main < 0 || main >= kSlots || !game.players[main].profile.options.showAvatar)
        return;
    if (WeaponInstance* weapon = slots[main].current) weapon->draw();
}

void PlayerWeapons::changeWeapon(const std::string& name, int player, float seconds, bool refill) {
    if (player == -1) {
        for (int p = 0; p < kSlots; ++p) changeWeapon(name, p, seconds, refill);
        return;
    }
    if (player < 0 || player >= kSlots) return;
    PlayerWeaponSlot& slot = slots[player];
    WeaponInstance* weapon = slot.find(name);
    if (weapon == nullptr || !weapon->def->infiniteClips) {
        // Recorded before the pistol may take its place, so leavePistol can return to the weapon
        // that was asked for.
        slot.lastFiniteWeapon = name;
        const PlayerInfo& info = playerInfo(player);
        // With a capacity of 90, 90 used and an empty clip, the pistol is taken instead; with 5
        // rounds in the clip the requested weapon stays.
        if (info.reserveAmmoUsed == info.profile.ammoCapacity() && (weapon == nullptr || weapon->ammoInClip() == 0))
            weapon = slot.find(kPistol);
    }
    if (weapon == nullptr) {
        Tolm::logWarning(Tolm::engineLog, "player %d has no weapon \"%s\"; the switch is ignored\n", player,
                         name.c_str());
        return;
    }
    // A further change before the swap replaces the queued weapon. With empty hands there is
    // nothing to lower, so the weapon is raised at once.
    if (slot.current != nullptr) {
        slot.pending = weapon;
    } else {
        slot.current = weapon;
        weapon->cover(false, seconds);
    }
    slot.switchSpeed = seconds;
    // Refills the chosen weapon immediately, even while it is still queued.
    if (refill) weapon->refillClip();
}

void PlayerWeapons::leavePistol(int player) {
    // Acts only when the pistol is actually in hand; a pistol that is merely queued does not
    // count.
    if (player < 0 || player >= kSlots || slots[player].currentName() != kPistol) return;
    const std::string& back = slots[player].lastFiniteWeapon;
    changeWeapon(back.empty() ? kStandard : back, player, 0.5f, true);
}

void PlayerWeapons::coverAll(bool lower, float seconds) {
    for (PlayerWeaponSlot& slot : slots)
        if (slot.current != nullptr) slot.current->cover(lower, seconds);
}

// The range check lives here, so the queries built on it accept any player number and fall back to
// their defaults.
WeaponInstance* PlayerWeapons::currentWeapon(int player) const {
    return player >= 0 && player < kSlots ? slots[player].current : nullptr;
}

WeaponDef* PlayerWeapons::currentWeaponDef(int player) const {
    const WeaponInstance* weapon = currentWeapon(player);
    return weapon != nullptr ? weapon->def : nullptr;
}

WeaponStatus PlayerWeapons::weaponStatus(int player) const {
    const WeaponInstance* weapon = currentWeapon(player);
    return weapon != nullptr ? weapon->getStatus() : WeaponStatus{};
}

int PlayerWeapons::weaponState(int player) const {
    const WeaponInstance* weapon = currentWeapon(player);
    return weapon != nullptr ? weapon->state : 0;
}

void PlayerWeapons::reloadFrames(int player, float& length, float& played) const {
    if (const WeaponInstance* weapon = currentWeapon(player)) {
        weapon->reloadFrames(length, played);
        return;
    }
    // A length of 1 lets a caller divide played by length and get 0 when there is no weapon.
    length = 1.0f;
    played = 0.0f;
}

int PlayerWeapons::ammoInClip(int player) const {
    const WeaponInstance* weapon = currentWeapon(player);
    return weapon != nullptr ? weapon->ammoInClip() : 0;
}

int PlayerWeapons::ammoLeft(int player) const {
    const WeaponInstance* weapon = currentWeapon(player);
    return weapon != nullptr ? weapon->ammoLeft() : 0;
}

bool PlayerWeapons::isFiring(int player) const {
    // With a weapon in hand its triggerBlocked flag decides; the buttons are read only for a
    // player without one.
    if (const WeaponInstance* weapon = currentWeapon(player)) return weapon->triggerBlocked;
    const PlayerControls& controls = *PlayerControls::instance();
    return controls.isDown(player, kButtonFire) || controls.isDown(player, kButtonThrow);
}

bool PlayerWeapons::mainWeaponNodeMatrix(const std::string& node, Tolm::Matrix34& out) const {
    const GameState& game = *GameState::instance();
    for (int p = 0; p < kSlots; ++p) {
        if (!game.players[p].active) continue;
        const WeaponInstance* weapon = slots[p].current;
        // Ends the search at the first active player, whether or not he has a weapon. Without one
        // the result is false and out is left untouched.
        return weapon != nullptr && weapon->nodeMatrix(node, out);
    }
    return false;
}

float PlayerWeapons::weaponSpread(int) const { return 0.0f; }
