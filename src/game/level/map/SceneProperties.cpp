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

// Splits one FX line's parameter text; stops at text that fits no parameter form.
void readParams(std::string rest, EffectLine& effect, std::vector<FileProblem>& warnings) {
    while (!rest.empty()) {
        EffectParamLine param;
        std::vector<std::string> c;
        if (Tolm::matchPattern(rest, "* *", c)) {
            param.name = c[0];
            rest = c[1];
        }
        c.clear();
        if (Tolm::matchPattern(rest, "tx \"*\"*", c)) {
            param.texture = true;
            param.path = "data" + c[0];
            // Spaces after the closing quote separate the next parameter; they do not name it.
            rest = c[1].substr(std::min(c[1].size(), c[1].find_first_not_of(' ')));
        } else if (Tolm::matchPattern(rest, "* * * * *", c)) {
            for (int i = 0; i < 4; ++i) param.values[i] = number(c[static_cast<std::size_t>(i)]);
            rest = c[4];
        } else if (Tolm::matchPattern(rest, "* * * *", c)) {
            for (int i = 0; i < 4; ++i) param.values[i] = number(c[static_cast<std::size_t>(i)]);
            rest.clear();
        } else {
            warnings.push_back({effect.line, "effect " + effect.name + ": parameter text \"" + rest +
                                                 "\" is neither four numbers nor a texture; the rest is ignored"});
            return;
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
