/*
 * Reads an AI script into transitions between animation clips, each with the commands it carries.
 * AiScript::load goes line by line: a header line sets the state and parameters that the
 * transition lines below it take over, and a line with "->" becomes one transition. Its source
 * half is read in load and its target half in parseTransition, which hands a command list to
 * parseCommands and from there each argument to storeArgument. An error text travels back up the
 * same way and ends the load as a DataError with path and line; lesser slips are logged and
 * replaced by a default or left out.
 */
#include "game/combat/ai/AiScript.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/TextScan.h"

// The position in this table is the opcode: parseCommands stores the index and storeArgument looks
// the keyword up by it, so a new entry must stand at its opcode's number. Keywords are found as
// substrings, and the closing colon keeps them apart: "BONUS:" does not occur in "BONUS_TOTAL:".
const char* const kAiKeywords[kAiOpcodeCount] = {
    "GoTo:",          "RotMtxZ:",         "COUNT_AS_DEAD:",   "TransMtx:",       "ShootBeg:",      "ShootEnd:",
    "Alert:",         "BONUS:",           "BONUS_TOTAL:",     "NEW_FPM:",        "SET_PARAM:",     "RESET_SP:",
    "HEAL:",          "AMMO:",            "EXPLOSIVS:",       "MUL_NODE_MTX:",   "SET_NODE_MTX:",  "SET_HIT_COUNTER:",
    "SET_NULL_COUNTER:", "BURST_PARTICLE:", "LAYERS_OFF:",    "COLID_ZONE_OFF:", "RESET_POZ:",     "STOP_ALL_SOUNDS:",
    "AWARD_POINTS:",  "SPOWN_NEW:",       "FORCE_HIT:",       "HOMING:",         "SET_PROGRESS:",  "SET_UNKILLABLE:",
    "KILL_SIDE_LOGIC:", "COVER_BREAKER:", "HIDDEN_OBJ:"};

// The first two texts end in a colon because the command list or the unknown word is appended to
// them; the third is returned as it stands.
const char* const kAiUnclosedQuote = "Brakuje cudzyslowiu w skrypcie AI przy liscie polecen : ";
const char* const kAiUnknownCommand = "Nie rozpoznano polecenia : ";
const char* const kAiMissingBonus = "Nie podano nazwy bonusu w skrypcie AI!";

namespace {

using Tolm::removeSpacesNarrow;

bool contains(const std::string& text, const char* key) { return text.find(key) != std::string::npos; }

// For the opcodes listed here parseCommands stores the bare command and looks for no quotes. An
// opcode not listed counts as taking an argument, so a new one without an argument must be added
// here, or each use logs a warning.
bool takesArgument(int opcode) {
    switch (opcode) {
        case kAiCountAsDead:
        case kAiShootBeg:
        case kAiShootEnd:
        case kAiResetSp:
        case kAiHeal:
        case kAiExplosives:
        case kAiResetPoz:
        case kAiStopAllSounds:
        case kAiKillSideLogic:
        case kAiCoverBreaker:
        case kAiHiddenObj:
            return false;
        default:
            return true;
    }
}

// The weight field of a source slice: its leading number, 1.0 when there is none.
float readWeight(const std::vector<std::string>& fields, const std::string& where) {
    if (fields.size() < 2) return 1.0f;
    const std::string& text = fields[1];
    // numberLength skips no white space itself, so the blanks before the number are passed over
    // first.
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    if (numberLength(std::string_view(text).substr(start)) == 0) {
        Tolm::logWarning(Tolm::engineLog, "%s: the weight \"%s\" is no number, 1 is taken\n", where.c_str(),
                         text.c_str());
        return 1.0f;
    }
    return Tolm::toFloatNarrow(text);
}

// The comma slices of an argument; fewer than needed are logged (the missing ones read as 0
// or empty).
std::vector<std::string> argumentSlices(const std::string& argument, size_t needed, const char* keyword,
                                        const std::string& where) {
    std::vector<std::string> slices;
    Tolm::splitNarrow(argument, slices, ",", false);
    // Only a shortage is made up. Slices beyond the needed count are kept, which FORCE_HIT: relies
    // on for its optional third value.
    if (slices.size() < needed) {
        Tolm::logWarning(Tolm::engineLog, "%s: %s needs %zu values, has %zu\n", where.c_str(), keyword, needed,
                         slices.size());
        slices.resize(needed);
    }
    return slices;
}

float number(const std::string& text) { return Tolm::toFloatNarrow(removeSpacesNarrow(text)); }
int integer(const std::string& text) { return Tolm::toInt(removeSpacesNarrow(text)); }

// Stores the argument of one command as its opcode wants it.
std::optional<std::string> storeArgument(AiCommand& command, const std::string& argument, const std::string& where) {
    const char* keyword = kAiKeywords[command.opcode];
    // Names that may hold spaces are stored from the raw argument instead, as GoTo:, AWARD_POINTS:
    // and COLID_ZONE_OFF: do; this copy serves the commands where spaces carry no meaning.
    const std::string removed = removeSpacesNarrow(argument);
    switch (command.opcode) {
        case kAiGoTo:
        case kAiMulNodeMtx:
        case kAiSetNodeMtx:
        case kAiAwardPoints:
            command.args = {argument};
            break;
        case kAiRotMtxZ:
            command.value1 = Tolm::toFloatNarrow(argument);
            break;
        case kAiTransMtx:
        case kAiHoming: {
            const auto p = argumentSlices(argument, 3, keyword, where);
            command.value1 = number(p[0]);
            command.value2 = number(p[1]);
            command.value3 = number(p[2]);
            break;
        }
        case kAiAlert: {
            const auto p = argumentSlices(argument, 3, keyword, where);
            // The number stands between the two texts, so args[1] is the third slice: "a,5,b"
            // gives args a and b, and value1 5.
            command.args = {p[0], p[2]};
            command.value1 = number(p[1]);
            break;
        }
        case kAiBonus:
        case kAiBonusTotal:
            // A bonus without a name is the one argument fault that stops the load; the other
            // cases fall back to zeros or empty texts.
            if (removed.empty()) return std::string(kAiMissingBonus);
            command.args = {removed};
            break;
        case kAiNewFpm:
        case kAiSetHitCounter:
            command.value1 = Tolm::toFloatNarrow(removed);
            break;
        case kAiSetParam:
            command.args = {removed};
            break;
        case kAiAmmo:
            // -1 tells an empty argument apart from a written amount of 0.
            command.intValue1 = removed.empty() ? -1 : Tolm::toInt(removed);
            break;
        case kAiSetNullCounter:
            command.intValue1 = Tolm::toInt(removed);
            break;
        case kAiBurstParticle: {
            const auto p = argumentSlices(argument, 5, keyword, where);
            command.args = {removeSpacesNarrow(p[0]), removeSpacesNarrow(p[1])};
            command.value1 = number(p[2]);
            command.value2 = number(p[3]);
            command.value3 = number(p[4]);
            break;
        }
        case kAiLayersOff:
            Tolm::splitNarrow(removed, command.args, ",", false);
            break;
        case kAiColidZoneOff:
            Tolm::splitNarrow(argument, command.args, ",", false);
            break;
        case kAiSpawnNew: {
            const auto p = argumentSlices(argument, 3, keyword, where);
            command.args = {removeSpacesNarrow(p[0]), removeSpacesNarrow(p[1]), removeSpacesNarrow(p[2])};
            break;
        }
        case kAiForceHit: {
            std::vector<std::string> p = argumentSlices(argument, 2, keyword, where);
            command.forceHitDamage = static_cast<uint16_t>(integer(p[0]));
            command.flagA = integer(p[1]) != 0;
            // With only two values given, flagB is false and nothing is logged.
            command.flagB = p.size() > 2 && integer(p[2]) != 0;
            break;
        }
        case kAiSetProgress: {
            const auto p = argumentSlices(argument, 1, keyword, where);
            command.value1 = number(p[0]);
            break;
        }
        case kAiSetUnkillable:
            // Just these two spellings switch it on; "On" or an empty argument gives 0.
            command.intValue1 = removed == "ON" || removed == "on" ? 1 : 0;
            break;
        default:
            break;
    }
    return std::nullopt;
}

// Works in two passes: first a copy without the quoted texts is cut at spaces and each word
// checked, then the untouched list is searched for each keyword in turn. The commands therefore
// come out in opcode order, not in the order written, and a keyword written twice gives one
// command. For example, HEAL: followed by RotMtxZ:"5" stores RotMtxZ: (1) before HEAL: (12).
std::optional<std::string> parseCommands(const std::string& list, std::vector<AiCommand>& commands,
                                         const std::string& where) {
    // Quoted arguments may hold spaces: blank them out before cutting at spaces.
    std::string working = list;
    size_t from = 0;
    for (;;) {
        const size_t open = working.find('"', from);
        if (open == std::string::npos) break;
        const size_t close = working.find('"', open + 1);
        if (close == std::string::npos) return kAiUnclosedQuote + list;
        // The opening quote and the text go, but the closing quote stays, now at the position
        // open. The search must go on one past it, or it would be taken for the next opening
        // quote. GoTo:"a b" HEAL: becomes GoTo:" HEAL: and is cut into two words.
        working.erase(open, close - open);
        from = open + 1;
    }
    std::vector<std::string> slices;
    Tolm::splitNarrow(working, slices, " ", false);
    // Every word is checked before the first command is added, so an unknown one leaves the
    // commands untouched.
    for (const std::string& slice : slices) {
        bool known = false;
        for (const char* keyword : kAiKeywords) known = known || contains(slice, keyword);
        if (!known) return kAiUnknownCommand + slice;
    }
    commands.reserve(slices.size());
    for (int opcode = 0; opcode < kAiOpcodeCount; ++opcode) {
        const size_t at = list.find(kAiKeywords[opcode]);
        if (at == std::string::npos) continue;
        AiCommand& command = commands.emplace_back();
        command.opcode = static_cast<uint8_t>(opcode);
        if (!takesArgument(opcode)) continue;
        std::string argument;
        const size_t open = list.find('"', at);
        const size_t close = open == std::string::npos ? std::string::npos : list.find('"', open + 1);
        // A missing argument is passed on as an empty text: AMMO: then gets -1, while BONUS: ends
        // in an error.
        if (close == std::string::npos)
            Tolm::logWarning(Tolm::engineLog, "%s: %s has no quoted argument\n", where.c_str(), kAiKeywords[opcode]);
        else
            argument = list.substr(open + 1, close - open - 1);
        if (auto error = storeArgument(command, argument, where)) return error;
        // Unset values are 0, so only a number the command reads can fail here.
        if (!std::isfinite(command.value1) || !std::isfinite(command.value2) || !std::isfinite(command.value3)) {
            Tolm::logWarning(Tolm::engineLog, "%s: %s takes a number that is not finite; the command is left out\n",
                             where.c_str(), kAiKeywords[opcode]);
            // The command was appended before its argument was read, so it is the last element and
            // this removes exactly it. The reference to it must not be used afterwards.
            commands.pop_back();
        }
    }
    return std::nullopt;
}

}  // namespace

// Takes the half after the arrow, in the form clip(blend)|[from,to]|commands.
// "WALK(10)|[2,4]|HEAL:" gives the clip WALK, a blend of 10 ticks, the repeat range 2 to 4 and one
// command. The blend, the range and the commands may be missing; a missing range is logged.
std::optional<std::string> AiScript::parseTransition(AiTransition& transition, const std::string& target,
                                                     ClipIndex& clipIndex, const std::string& where) {
    std::vector<std::string> fields;
    Tolm::splitNarrow(target, fields, "|", false);
    const std::string first = fields.empty() ? std::string() : fields[0];
    const size_t open = first.find('(');
    std::string clipName;
    if (open != std::string::npos) {
        // The closing bracket is still on the text here, so the conversion has to stop at the
        // first character after the digits.
        transition.blendTicks = Tolm::toInt(first.substr(open + 1));
        // A blend below 0 would move the weight the wrong way on every update and never end.
        if (transition.blendTicks < 0) {
            Tolm::logWarning(Tolm::engineLog, "%s: blend %d is below 0, the clip switches at once\n", where.c_str(),
                             transition.blendTicks);
            transition.blendTicks = 0;
        }
        clipName = removeSpacesNarrow(first.substr(0, open));
    } else {
        transition.blendTicks = 0;
        clipName = removeSpacesNarrow(first);
    }
    transition.targetClip = clipIndexOf(clipIndex, clipName);

    transition.repeatFrom = 0;
    transition.repeatTo = 0;
    const std::string range = fields.size() > 1 ? removeSpacesNarrow(fields[1]) : std::string();
    TextScan scan(range);
    int from = 0;
    int to = 0;
    // The scan stops at the first part that does not fit, and the range is stored only if all five
    // parts match: "[3," leaves 0 and 0, not 3 and 0. Spaces were removed beforehand because
    // literal skips none.
    if (scan.literal('[') && scan.readInt(from) && scan.literal(',') && scan.readInt(to) && scan.literal(']')) {
        transition.repeatFrom = from;
        transition.repeatTo = to;
    } else {
        Tolm::logWarning(Tolm::engineLog, "%s: no repeat range [a,b] after the target, [0,0] is taken\n",
                         where.c_str());
    }

    // Commands are read from exactly three fields, so a command list must not contain a '|' of its
    // own.
    if (fields.size() == 3 && !removeSpacesNarrow(fields[2]).empty())
        return parseCommands(fields[2], transition.commands, where);
    return std::nullopt;
}

std::optional<DataError> AiScript::load(const std::string& path, ClipIndex& clipIndex, const Blob& archive) {
    dynamic = false;
    const size_t slash = path.rfind('/');
    const size_t begin = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // The name is the file name without folder and extension: "ai/guard.txt" gives "guard". A dot
    // before the last slash belongs to a folder and is ignored.
    name = path.substr(begin, dot == std::string::npos || dot < begin ? std::string::npos : dot - begin);

    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, path, archive);
    std::string state;
    std::string params;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (Tolm::removeSpaces(lines[n]).empty()) continue;
        const std::string line = Tolm::narrow(lines[n]);
        const std::string where = path + ":" + std::to_string(n + 1);
        if (!contains(line, "->")) {
            std::vector<std::string> captures;
            // Lines without an arrow that are no header are passed over and leave the current
            // state in force.
            if (!Tolm::matchPattern(removeSpacesNarrow(line), "*[*]*", captures)) continue;
            const bool isDynamic = contains(captures[0], "(DYN)");
            if (isDynamic || contains(captures[0], "(STA)")) {
                // One (DYN) state makes the whole script dynamic, and SpawnPoint::update then
                // keeps ticking the enemy while it is unseen.
                dynamic = dynamic || isDynamic;
                // The marker stays part of the state's name, as in the "PROXIMITY(STA)" that
                // SpawnPoint enters.
                state = captures[0];
                params = captures[1];
            }
            continue;
        }
        std::vector<std::string> slices;
        // The cut is at '>' alone, so the arrow's '-' stays at the end of the source half. A '|'
        // after the clip name keeps it out of the first field.
        Tolm::splitNarrow(line, slices, ">", false);
        const std::string source = slices.empty() ? std::string() : slices[0];
        const std::string target = slices.size() > 1 ? slices[1] : std::string();
        AiTransition transition;
        transition.sourceState = state;
        transition.line = static_cast<int32_t>(n + 1);
        if (!params.empty()) Tolm::splitNarrow(removeSpacesNarrow(params), transition.params, ",", false);
        std::vector<std::string> fields;
        Tolm::splitNarrow(source, fields, "|", false);
        const std::string first = fields.empty() ? std::string() : removeSpacesNarrow(fields[0]);
        transition.weight = readWeight(fields, where);
        if (!contains(line, "%")) {
            transition.sourceClip = clipIndexOf(clipIndex, first);
            // -1 marks a transition that is tied to a clip and not to a percentage.
            transition.percent = -1.0f;
            if (auto error = parseTransition(transition, target, clipIndex, where)) return DataError{*error, where};
            if (first == "_INSTANT" || contains(first, "_INSTANT:"))
                instantTransitions.push_back(std::move(transition));
            else
                transitions.push_back(std::move(transition));
        } else {
            // "50%(10)" gives percent 0.5 and offset 10; without both brackets the offset is 0.
            transition.percent = Tolm::toFloatNarrow(first) / 100.0f;
            transition.sourceClip = clipIndexOf(clipIndex, "");
            const size_t open = first.find('(');
            const size_t close = first.find(')');
            transition.offset = open != std::string::npos && close != std::string::npos
                                    ? Tolm::toFloatNarrow(first.substr(open + 1))
                                    : 0.0f;
            if (auto error = parseTransition(transition, target, clipIndex, where)) return DataError{*error, where};
            transitions.push_back(std::move(transition));
        }
    }
    return std::nullopt;
}
