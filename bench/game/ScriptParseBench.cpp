// Reading a level script against the least any reader must do: cut each line's comment and
// find its keyword. Both read the same 10,000 lines, every keyword of the table in turn.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "game/level/script/ScriptKeywords.h"
#include "game/level/script/ScriptParser.h"

namespace {

// Built on the first call and then shared. Both benchmarks call it before their timed loop, so
// building the text is not measured.
const std::vector<std::string>& scriptLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        const auto keywords = Level::scriptKeywords();
        for (int i = 0; i < 10000; ++i) {
            // Lines are 7 hundredths of a second apart, written as minutes, seconds and
            // hundredths: i = 1000 gives 7000, which prints as 01.10.00.
            const int hundredths = i * 7;
            char time[32];
            std::snprintf(time, sizeof time, "%02d.%02d.%02d ", hundredths / 6000 % 100, hundredths / 100 % 60,
                          hundredths % 100);
            const Level::ScriptKeywordEntry& entry = keywords[static_cast<std::size_t>(i) % keywords.size()];
            out.push_back(std::string(time) + entry.text + "(name_" + std::to_string(i % 50) +
                          ", 1.5, 00.02.00, 3, CoverL, NULL, 7, 8) // line " + std::to_string(i));
        }
        return out;
    }();
    return lines;
}

void BM_ParseScript(benchmark::State& state) {
    const std::vector<std::string>& lines = scriptLines();
    Level::StandaloneScriptHooks hooks;
    for (auto _ : state) {
        // The hooks outlive an iteration, so their lists are emptied here; names and events are
        // created afresh. Each parse thus starts from nothing, and growing the event list is part
        // of the measured time.
        hooks.tracks.clear();
        hooks.vignettes.clear();
        Level::ScriptNames names;
        std::vector<Level::LevelScriptEvent> events;
        benchmark::DoNotOptimize(Level::parseScriptLines(lines, hooks, names, events));
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_ParseScript)->Unit(benchmark::kMillisecond);

void BM_ScriptKeywordScan(benchmark::State& state) {
    const std::vector<std::string>& lines = scriptLines();
    const auto keywords = Level::scriptKeywords();
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& line : lines) {
            std::string_view text(line);
            // Without a comment find returns npos, and substr then keeps the whole line.
            text = text.substr(0, text.find("//"));
            // The first table entry found anywhere in the line wins, so table order decides when
            // one keyword contains another. Summing the keyword values gives the scan a result
            // that cannot be optimised away.
            for (const Level::ScriptKeywordEntry& entry : keywords)
                if (text.find(entry.text) != std::string_view::npos) {
                    found += static_cast<std::size_t>(entry.keyword);
                    break;
                }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ScriptKeywordScan)->Unit(benchmark::kMillisecond);

}  // namespace
