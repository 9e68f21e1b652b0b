#include "game/level/map/SceneProperties.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "engine/files/MatchPattern.h"

namespace Level {

namespace {

float number(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

void readSun(const std::vector<std::string>& v, SunSettings& sun) {
    for (int i = 0; i < 4; ++i) sun.colour[i] = number(v[static_cast<std::size_t>(i)]);
    sun.on = std::atol(v[4].c_str()) != 0;
    sun.elevation = number(v[5]);
    sun.azimuth = number(v[6]);
    sun.distance = number(v[7]);
    sun.splits = static_cast<int>(std::atol(v[8].c_str()));
    sun.value = number(v[9]);
    sun.intensity = number(v[10]);
    sun.fillIntensity = number(v[11]);
    for (int i = 0; i < 3; ++i) sun.fillColour[i] = number(v[static_cast<std::size_t>(12 + i)]);
    sun.fillColour[3] = 1.0f;
    sun.fillAlpha = number(v[15]);
}

bool allFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Every number the frame's sun and fill lights are built from, products included.
bool finiteSun(const SunSettings& s) {
    const float* c = s.colour;
    const float* f = s.fillColour;
    return allFinite({c[0], c[1], c[2], c[3], s.elevation, s.azimuth, s.distance, s.value, s.intensity,
                      s.fillIntensity, f[0], f[1], f[2], s.fillAlpha, c[0] * s.intensity, c[1] * s.intensity,
                      c[2] * s.intensity, f[0] * s.fillIntensity, f[1] * s.fillIntensity, f[2] * s.fillIntensity,
                      s.fillAlpha * c[3]});
}

// Splits one FX line's parameter text; stops at text that fits no parameter form. Each
// parameter is its name up to a space, then either tx "path" (spaces after the closing quote
// skipped) or four numbers separated by single spaces. The text is walked by position: taking
// a copy of what is left at every parameter made a long line cost its length squared.
void readParams(const std::string& text, EffectLine& effect, std::vector<FileProblem>& warnings) {
    const auto slice = [&](std::size_t from, std::size_t to) { return text.substr(from, to - from); };
    std::size_t at = 0;
    while (at < text.size()) {
        EffectParamLine param;
        if (const std::size_t space = text.find(' ', at); space != std::string::npos) {
            param.name = slice(at, space);
            at = space + 1;
        }
        std::size_t close = std::string::npos;
        if (text.compare(at, 4, "tx \"") == 0 && (close = text.find('"', at + 4)) != std::string::npos) {
            param.texture = true;
            param.path = "data" + slice(at + 4, close);
            // Spaces after the closing quote separate the next parameter; they do not name it.
            at = std::min(text.size(), text.find_first_not_of(' ', close + 1));
        } else {
            // Four numbers need three spaces between them; a fourth space starts what follows.
            std::size_t spaces[4];
            int found = 0;
            for (std::size_t from = at; found < 4; ++found) {
                spaces[found] = text.find(' ', from);
                if (spaces[found] == std::string::npos) break;
                from = spaces[found] + 1;
            }
            if (found < 3) {
                warnings.push_back({effect.line, "effect " + effect.name + ": parameter text \"" + text.substr(at) +
                                                     "\" is neither four numbers nor a texture; the rest is ignored"});
                return;
            }
            std::size_t from = at;
            for (int i = 0; i < 4; ++i) {
                const std::size_t to = i < 3 || found == 4 ? spaces[i] : text.size();
                param.values[i] = number(slice(from, to));
                from = to + 1;
            }
            at = found == 4 ? spaces[3] + 1 : text.size();
        }
        // atof takes "nan" and "inf"; the effect would carry them into every pixel it shades.
        if (!param.texture && !allFinite({param.values[0], param.values[1], param.values[2], param.values[3]})) {
            warnings.push_back({effect.line, "effect " + effect.name + ": parameter " + param.name +
                                                 " has a number that is not finite; it keeps its default"});
            continue;
        }
        effect.params.push_back(std::move(param));
    }
}

}  // namespace

ScenePropertiesFile readSceneProperties(const std::vector<std::string>& lines) {
    ScenePropertiesFile out;
    std::vector<std::string> c;
    if (!lines.empty() && Tolm::matchPattern(lines[0], "sun * * * * * * * * * * * * * * * *", c)) {
        readSun(c, out.sun);
        out.hasSun = finiteSun(out.sun);
        if (!out.hasSun) {
            out.sun = SunSettings{};
            out.warnings.push_back({1, "a sun number is not finite; the sun stays as it was"});
        } else if (out.sun.distance < 0.0f && out.sun.splits != 0) {
            out.sun.splits = 0;
            out.warnings.push_back({1, "sun distance below 0; the sun casts no shadow cascades"});
        }
    } else {
        out.warnings.push_back({1, "no sun line; the sun stays as it was"});
    }
    c.clear();
    if (lines.size() > 1 && Tolm::matchPattern(lines[1], "range * *", c)) {
        const float nearClip = number(c[0]);
        const float farClip = number(c[1]);
        // The projection divides by far - near, and a near plane at 0 or behind the eye has no depth.
        out.hasRange = std::isfinite(farClip) && nearClip > 0.0f && farClip > nearClip;
        if (out.hasRange) {
            out.nearClip = nearClip;
            out.farClip = farClip;
        } else {
            out.warnings.push_back({2, "clip range is not 0 < near < far, both finite; the range stays as it was"});
        }
    }
    for (std::size_t i = 2; i < lines.size(); ++i) {
        c.clear();
        if (!Tolm::matchPattern(lines[i], "FX * *", c)) continue;
        EffectLine effect;
        effect.line = static_cast<int>(i) + 1;
        effect.name = c[0];
        readParams(c[1], effect, out.warnings);
        out.effects.push_back(std::move(effect));
    }
    return out;
}

bool isKnownEffect(const std::string& name) {
    for (const char* known :
         {"Fog", "Ambient", "SSAO", "Glow", "Blur", "MotionBlur", "MotionBlur2", "ColorCorrection", "DepthOfField"})
        if (name == known) return true;
    return false;
}

}  // namespace Level
