#pragma once
// Canonical level script lines from events: the reader turns each written line back into
// the same event. Stages take their keys from their order in the file, so a list whose
// stage keys rise with time comes back equal; names must not hold a keyword, and a film
// text must not hold a comma, quotes or brackets, since the line format has no escapes.
#include <functional>
#include <string>
#include <vector>

#include "game/level/script/ScriptEvent.h"

namespace Level {

// The name under which an on-camera asset index was loaded.
using AssetNameOf = std::function<std::string(int)>;

// "mm.ss.hh KEYWORD(arguments)"; times must lie between 0 and 99:59.99.
std::string writeScriptLine(const LevelScriptEvent& event, const AssetNameOf& assetName);
// The events in order, those of an ALT block between "{ALTn" and "}".
std::vector<std::string> writeScript(const std::vector<LevelScriptEvent>& events, const AssetNameOf& assetName);

// A time as the script writes it, "%02d.%02d.%02d".
std::string formatScriptTime(float seconds);

}  // namespace Level
