#pragma once
// Reads one combat data file on its own, as the game reads it, for the data check of the
// level tool and the fuzz target: the readers log what they find lenient, and the fatal data
// error that would stop the game comes back with the file's own name and line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/combat/DataError.h"

enum class CombatFileKind : uint8_t {
    None,
    EnemyType,           // *.enm
    AiScript,            // *.ai
    Frames,              // frames.txt
    ModelEvents,         // *.ss
    ConstructList,       // *.cpl
    CollisionParticles,  // CollisionParticles.dat
    Weapon,              // *.gun
    Projectile,          // any file in a folder named "projectiles"
    UsedWeapons,         // _usedavatars
};

// The kind of a file by its name; of the folders before it only the last one counts, and only
// for projectile files.
CombatFileKind combatFileKind(const std::string& fileName);

struct CombatCheck {
    // One line per thing the game takes from the file ("clip IDLE 0 1", ...).
    std::vector<std::string> summary;
    // The fatal data error, where is "<fileName>:<line>".
    std::optional<DataError> error;
};

// Reads the bytes as a file of that kind inside an archive of its own, under the path as given
// where the reader names its file by it (AI scripts, model event scripts, frame files, construct
// lists, collision materials, weapon lists), so that their log lines name it as the error does; models, images
// and sounds are not loaded.
CombatCheck checkCombatFile(CombatFileKind kind, const std::string& fileName, const std::vector<uint8_t>& bytes);
