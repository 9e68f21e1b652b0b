#pragma once
// AI scripts (".ai"): the state machines that drive spawn points. A header line opens a state,
// NAME(STA)[params] (static) or NAME(DYN)[params] (dynamic, walks its path); every line with
// "->" after it is one transition of that state:
//   SOURCE|weight->TARGET(blend)|[from,to]|Command:"arg" Command:"arg"
//   50%(offset)|weight->TARGET|[from,to]|...           (taken at a point of the path)
// Clip names become indices of the enemy type's clip map (an unknown name is entered as 0).
// Commands are stored in the order of their keyword table, whatever order they were written.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/combat/DataError.h"
#include "game/combat/ai/Clips.h"

class Blob;

enum AiOpcode : uint8_t {
    kAiGoTo = 0,
    kAiRotMtxZ,
    kAiCountAsDead,
    kAiTransMtx,
    kAiShootBeg,
    kAiShootEnd,
    kAiAlert,
    kAiBonus,
    kAiBonusTotal,
    kAiNewFpm,
    kAiSetParam,
    kAiResetSp,
    kAiHeal,
    kAiAmmo,
    kAiExplosives,
    kAiMulNodeMtx,
    kAiSetNodeMtx,
    kAiSetHitCounter,
    kAiSetNullCounter,
    kAiBurstParticle,
    kAiLayersOff,
    kAiColidZoneOff,
    kAiResetPoz,
    kAiStopAllSounds,
    kAiAwardPoints,
    kAiSpawnNew,
    kAiForceHit,
    kAiHoming,
    kAiSetProgress,
    kAiSetUnkillable,
    kAiKillSideLogic,
    kAiCoverBreaker,
    kAiHiddenObj,
    kAiOpcodeCount
};

// The command keywords by opcode.
extern const char* const kAiKeywords[kAiOpcodeCount];

struct AiCommand {
    uint8_t opcode = 0;
    std::vector<std::string> args;
    // Float or int32 by opcode; FORCE_HIT keeps its damage in forceHitDamage and its flags
    // below instead. Every field starts at 0, so an opcode reads 0 where it sets nothing.
    float value1 = 0.0f;
    int32_t intValue1 = 0;
    float value2 = 0.0f;
    float value3 = 0.0f;
    uint16_t forceHitDamage = 0;
    bool flagA = false;
    bool flagB = false;
};

struct AiTransition {
    std::string sourceState;
    std::vector<std::string> params;
    float weight = 1.0f;
    float percent = -1.0f;
    float offset = 0.0f;
    int32_t sourceClip = 0;
    int32_t targetClip = 0;
    int32_t blendTicks = 0;
    int32_t repeatTo = 0;
    int32_t repeatFrom = 0;
    std::vector<AiCommand> commands;
    int32_t line = 0;  // in its file, for messages
};

class AiScript {
public:
    // Reads one ".ai" entry. Returns the message of a fatal data error (an unclosed quote, a
    // slice of a command list that names no command, a bonus without a name); the loader of
    // the enemy data stops the program with it, the tools report it. Lenient cases (no repeat
    // field, a weight that is not a number, arguments with too few slices) take defaults and
    // are logged with the script and line.
    [[nodiscard]] std::optional<DataError> load(const std::string& path, ClipIndex& clipIndex, const Blob& archive);

    // Fills the target fields and the commands of a transition from the text after the arrow.
    [[nodiscard]] std::optional<std::string> parseTransition(AiTransition& transition, const std::string& target,
                                                             ClipIndex& clipIndex, const std::string& where);

    bool dynamic = false;
    std::string name;
    std::vector<AiTransition> transitions;
    std::vector<AiTransition> instantTransitions;
};

// The message of an unclosed quote, without the command list.
extern const char* const kAiUnclosedQuote;
// The message of a slice that names no command, without the slice.
extern const char* const kAiUnknownCommand;
extern const char* const kAiMissingBonus;
