/*
 * Turns the lines of a level's scene description into a SceneDescription, without opening files or
 * loading anything itself. A first pass counts the property path lines and refuses the text unless
 * there are three. A second pass walks the lines with a current section: headers switch it, path
 * and colour lines are taken wherever they stand, and other lines are read by the section's form.
 * Malformed lines add a warning and reading goes on, so the caller checks ok() first and then
 * reports the warnings.
 */
#include "game/level/map/SceneDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/files/MatchPattern.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"

namespace Level {

namespace {

enum class Section { None, Ambient, AmbientSound, Models, Images, Sequenced };

constexpr const char* kPathKeys[3] = {"SCEN PARAMS PATH:", "SCEN PARAMS PATH MEDIUM:", "SCEN PARAMS PATH LOW:"};

bool startsWith(const std::string& text, const char* key) { return text.rfind(key, 0) == 0; }

// A text shorter than the key compares unequal, so short and empty lines need no length test.
bool startsWithWide(const Tolm::WString& text, const char* key) {
    const Tolm::WString wideKey = Tolm::widen(key);
    return text.compare(0, wideKey.size(), wideKey) == 0;
}

}  // namespace

// "01.02.50" gives 60 + 2 + 0.5 = 62.5. Fields that are missing stay 0, so "05" alone is five
// minutes, 300 seconds, and text without a leading number is 0.
float readScriptTime(const std::string& text) {
    int minutes = 0, seconds = 0, hundredths = 0;
    std::sscanf(text.c_str(), "%02d.%02d.%02d", &minutes, &seconds, &hundredths);
    return static_cast<float>(minutes * 60 + seconds) + static_cast<float>(hundredths) * 0.01f;
}

SceneDescription readSceneDescription(const std::vector<Tolm::WString>& lines, const std::string& path) {
    SceneDescription out;
    int pathLines = 0;
    for (const Tolm::WString& line : lines)
        if (startsWithWide(line, kPathKeys[0]) || startsWithWide(line, kPathKeys[2]) ||
            startsWithWide(line, kPathKeys[1]))
            ++pathLines;
    // Returning here leaves the lists empty: a refused description carries its error and nothing
    // else.
    if (pathLines != 3) {
        out.error = path + ": nie podano wszystkich sciezek do sceneparams!";
        return out;
    }

    Section section = Section::None;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        if (Tolm::removeSpaces(lines[index]).empty()) continue;
        const std::string line = Tolm::narrow(lines[index]);
        const int lineNumber = static_cast<int>(index) + 1;
        bool header = false;
        const struct {
            const char* key;
            Section section;
        } headers[] = {{"AMBIENT:", Section::Ambient},
                       {"AMBIENT SOUND:", Section::AmbientSound},
                       {"3DN:", Section::Models},
                       {"POST PROCES IMAGES:", Section::Images}};
        // The colon is part of each key, so "AMBIENT SOUND:" does not match "AMBIENT:" and at most
        // one entry fits. Text after the key on a header line is not read.
        for (const auto& h : headers) {
            if (!startsWith(line, h.key)) continue;
            section = h.section;
            header = true;
        }
        // Marked as a header only to skip the section parsing below; the section stays open, so
        // its lines may continue after this one. The 19 is the length of the key.
        if (startsWith(line, "PARTICLE COLOR MUL:")) {
            header = true;
            std::vector<std::string> rgb;
            if (Tolm::matchPattern(line.substr(19), "*,*,*", rgb)) {
                float colour[3];
                for (int i = 0; i < 3; ++i)
                    colour[i] = static_cast<float>(std::atof(Tolm::removeSpacesNarrow(rgb[i]).c_str()));
                // All three numbers are taken or none: one bad number leaves the multiplier at 1,
                // 1, 1.
                if (std::isfinite(colour[0]) && std::isfinite(colour[1]) && std::isfinite(colour[2]))
                    std::copy(colour, colour + 3, out.particleColour);
                else
                    out.warnings.push_back({lineNumber, "particle colour multiplier is not three finite numbers"});
            } else {
                out.warnings.push_back({lineNumber, "particle colour multiplier is not r, g, b"});
            }
        }
        if (startsWith(line, "SEQUENCED:")) {
            out.sequenced = true;
            section = Section::Sequenced;
            header = true;
        }
        if (header) continue;

        bool pathLine = false;
        for (int quality = 0; quality < 3 && !pathLine; ++quality) {
            std::vector<std::string> capture;
            if (!Tolm::matchPattern(line, std::string(kPathKeys[quality]) + "*", capture)) continue;
            // The image count is taken now because it fixes the line's place among the images:
            // with two listed so far it is 2, whatever follows. The open section is left as it is.
            out.propertyLines.push_back({quality, Tolm::removeSpacesNarrow(capture[0]), out.images.size()});
            pathLine = true;
        }
        if (pathLine) continue;

        std::vector<std::string> c;
        switch (section) {
        case Section::Ambient:
            if (Tolm::matchPattern(line, "*:*,*,*", c)) {
                out.ambientLayers.push_back({c[0], readScriptTime(Tolm::removeSpacesNarrow(c[1])),
                                             readScriptTime(Tolm::removeSpacesNarrow(c[2])),
                                             readScriptTime(Tolm::removeSpacesNarrow(c[3]))});
                const AmbientLayer& layer = out.ambientLayers.back();
                // The layer has already been stored; this only warns, unlike a sound with a bad
                // period, which is left out.
                if (!(layer.loopEnd > layer.loopStart))
                    out.warnings.push_back(
                        {lineNumber, "ambient layer loop ends at or before its start; the layer holds at its end"});
            } else {
                out.warnings.push_back({lineNumber, "ambient layer line is not name:start,end,delay"});
            }
            break;
        case Section::AmbientSound:
            if (!Tolm::matchPattern(line, "*:*", c)) {
                // atof gives 0 for text that is no number, so "name:abc" fails this test as
                // "name:0" does. The test is also false for a NaN.
                out.warnings.push_back({lineNumber, "ambient sound line is not name:period"});
            } else if (const auto period = static_cast<float>(std::atof(c[1].c_str())); period > 0.0f) {
                out.ambientSounds.push_back({c[0], period});
            } else {
                // The map's tick would start such a sound again on every 10 ms tick.
                out.warnings.push_back({lineNumber, "ambient sound period is not above 0; the sound is left out"});
            }
            break;
        case Section::Models:
            out.models.push_back(line);
            break;
        case Section::Images:
            out.images.push_back(Tolm::removeSpacesNarrow(line));
            break;
        case Section::None:
        // Lines before the first header, or after "SEQUENCED:" up to the next header, are dropped
        // without a warning.
        case Section::Sequenced:
            break;
        }
    }
    // The count above takes three lines of one quality as well; at a quality none of them names,
    // the level would run without its sun, clip range and effects and nothing would say so.
    constexpr const char* kQualityNames[3] = {"high", "medium", "low"};
    // Two high lines and one low line make three and pass the count, yet leave medium unnamed.
    // Line number 0 marks a warning that belongs to no single line.
    for (int quality = 0; quality < 3; ++quality) {
        const bool named = std::any_of(out.propertyLines.begin(), out.propertyLines.end(),
                                       [&](const ScenePropertyLine& p) { return p.quality == quality; });
        if (!named)
            out.warnings.push_back({0, std::string("no scene property file for the ") + kQualityNames[quality] +
                                           " quality; at that setting none is read"});
    }
    return out;
}

}  // namespace Level
