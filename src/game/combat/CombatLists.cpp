/*
 * Creates, empties and searches the combat lists, which the game shares through one function-local
 * static built on the first call of combatLists(). Script groups and folder names are cleared
 * together because a folder's position is also its group's index.
 */
#include "game/combat/CombatLists.h"

CombatLists::CombatLists() {
    enemyTypes.reserve(60);
    constructs.reserve(15);
    collisionMaterials.reserve(20);
    aiGroups.reserve(50);
    aiFolders.reserve(50);
}

void CombatLists::clearAiScripts() {
    aiGroups.clear();
    aiFolders.clear();
}

void CombatLists::clear() {
    enemyTypes.clear();
    clearAiScripts();
    modelEvents.clear();
    constructs.clear();
    collisionMaterials.clear();
}

CombatLists& combatLists() {
    static CombatLists lists;
    return lists;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

int findAiScript(const std::vector<AiScript>& group, const std::string& name) {
    // Testing before the decrement lets the unsigned index stop at 0 without wrapping; an empty
    // group goes straight to -1.
    for (size_t i = group.size(); i-- > 0;)
        if (equalsIgnoringCase(group[i].name, name)) return static_cast<int>(i);
    return -1;
}
