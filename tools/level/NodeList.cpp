/*
 * Turns lines of text into map node records, one node to a line. The first word picks a row of the
 * kind table, which fixes the node type and the number of words the line must have; the words are
 * then checked and laid over the defaults of a new node of that type. A faulty line adds a problem
 * with its number, counted from 1, and reading goes on, so one result can hold both nodes and
 * problems.
 */
#include "NodeList.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "game/level/map/EditorNode.h"

namespace LevelTool {

namespace {

struct Kind {
    const char* word;
    int type;
    // Words after the kind, name, x, y, z and turn: a spot line has 6 + 8 = 14 words in all.
    std::size_t values;
};

constexpr Kind kKinds[] = {{"omni", Level::kOmniLightType, 6},
                           {"spot", Level::kSpotLightType, 8},
                           {"lod", Level::kLodObjectType, 1},
                           {"destructible", Level::kDestructibleType, 1},
                           {"construct", Level::kConstructType, 1}};

// The whole word must be a finite number: "1.5x", "nan" and "1e99", which overflows to infinity,
// all fail. The output is written even then, so callers must go by the result.
bool toFloat(const std::string& text, float& out) {
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end != text.c_str() && *end == '\0' && std::isfinite(out);
}

}  // namespace

NodeList readNodeList(const std::vector<std::string>& lines) {
    NodeList out;
    const auto types = Level::makeEditorNodeTypes();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i) + 1;
        std::istringstream words(lines[i]);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty() || w[0][0] == '#') continue;
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (w[0] == k.word) kind = &k;
        if (kind == nullptr) {
            out.problems.push_back({lineNumber, "unknown kind " + w[0]});
            continue;
        }
        // The exact count keeps the fixed indexes below in range, up to w[13] for a spot.
        if (w.size() != 6 + kind->values) {
            out.problems.push_back({lineNumber, w[0] + " needs name, x, y, z, turn and " +
                                                    std::to_string(kind->values) + " values"});
            continue;
        }
        float numbers[4] = {0, 0, 0, 0};
        bool good = true;
        for (int n = 0; n < 4; ++n) good = good && toFloat(w[2 + static_cast<std::size_t>(n)], numbers[n]);
        std::vector<float> values;
        const bool light = kind->type == Level::kOmniLightType || kind->type == Level::kSpotLightType;
        if (light) {
            for (std::size_t v = 6; v < w.size(); ++v) {
                // Skipping this word closes the gap: w[10] becomes values[4] and w[12] becomes
                // values[5].
                if (v == 11) continue;  // the shadows word
                float value = 0;
                good = good && toFloat(w[v], value);
                values.push_back(value);
            }
            good = good && (w[11] == "ON" || w[11] == "OFF");
        }
        if (!good) {
            out.problems.push_back({lineNumber, "a number or the shadows word (ON, OFF) is malformed"});
            continue;
        }

        // Start from what a new node of the kind holds, as the editor does.
        const std::unique_ptr<Level::EditorNode> node = types[static_cast<std::size_t>(kind->type)]->createInstance();
        Level::MapNodeRecord record;
        record.type = kind->type;
        record.name = w[1];
        // Degrees to radians, for a rotation about z: a turn of 90 gives c near 0 and s near 1.
        const float turn = numbers[3] * 3.14159265f / 180.0f;
        const float c = std::cos(turn), s = std::sin(turn);
        record.matrix = Tolm::Matrix34(c, -s, 0, numbers[0], s, c, 0, numbers[1], 0, 0, 1, numbers[2]);
        // Copied before the line's values go in, so whatever the line does not set keeps its
        // default.
        record.ints = node->ints;
        record.floats = node->floats;
        record.choices = node->choices;
        if (light) {
            for (int f = 0; f < 3; ++f) record.floats[static_cast<std::size_t>(f)].value = values[static_cast<std::size_t>(f)];
            record.ints[0].value = values[3];
            record.ints[1].value = values[4];
            record.choices[0].selected = w[11] == "ON" ? 0 : 1;
            if (kind->type == Level::kSpotLightType) {
                record.floats[3].value = values[5];
                record.floats[4].value = values[6];
            }
            // Runs once the record is filled, since it judges the values together.
            if (const char* fault = Level::lightFault(kind->type == Level::kSpotLightType, record.floats, record.ints,
                                                      record.choices)) {
                out.problems.push_back({lineNumber, w[0] + " " + fault + "; the game would add no light for it"});
                continue;
            }
        } else {
            Level::EditorChoiceParam choice;
            choice.name = "type";
            choice.selected = 0;
            // The line's word is the sole option, so index 0 selects it; it is not checked here.
            choice.options = {w[6]};
            record.choices = {choice};
        }
        out.nodes.push_back(std::move(record));
    }
    return out;
}

}  // namespace LevelTool
