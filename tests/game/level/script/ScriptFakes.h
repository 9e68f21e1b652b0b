#pragma once
// Scripts read without a level, into a fresh list.
#include <string>
#include <vector>

#include "game/level/script/ScriptParser.h"

namespace LevelTest {

using FakeScriptHooks = Level::StandaloneScriptHooks;

// The lines parsed into a fresh list.
struct Parsed {
    std::vector<Level::LevelScriptEvent> events;
    std::vector<std::string> problems;
    Level::ScriptNames names;
    FakeScriptHooks hooks;
};

inline void parse(Parsed& p, const std::vector<std::string>& lines) {
    p.problems = Level::parseScriptLines(lines, p.hooks, p.names, p.events);
}

}  // namespace LevelTest
