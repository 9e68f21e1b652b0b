/*
 * Compiles a folder of particle text sources and pictures into a system definition.
 * compileParticleFolder lists the files, pairs each source with its pictures and reads the source
 * once per picture, giving one emitter and one texture name each time. Reading goes line by line:
 * comments are cut, the key at the line's start picks the field, and angles become radians. Side
 * pictures named after the source then supply the size and alpha curves. Death spawns are first
 * held as source indices and become emitter indices once the pictures are counted.
 */
#include "game/particles/ParticleSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "render/image/Image.h"
#include "render/image/PngFile.h"

namespace {

using Tolm::WString;

constexpr float kDegrees = 3.14159265358979323846f / 180.0f;

// A number past the float range would fly or spin every particle to NaN; it reads as 0, as the
// "inf" the compiled file would get for it does.
float fileNumber(const WString& text) {
    const float value = Tolm::toFloat(text);
    return std::isfinite(value) ? value : 0.0f;
}

bool startsWith(const WString& text, std::u16string_view key) { return text.compare(0, key.size(), key) == 0; }
bool contains(const WString& text, std::u16string_view part) { return text.find(part) != WString::npos; }

// The code of the last of `names` (tried in order) found in the text; `current` when none.
int32_t lastFound(const WString& text, std::initializer_list<std::u16string_view> names, int32_t current) {
    // The code is the name's place in the list. Later names overwrite earlier hits, so a longer
    // name must follow the one it contains: "multiply2x" also contains "multiply" (3) but ends as
    // 4.
    int32_t code = 0;
    for (std::u16string_view name : names) {
        if (contains(text, name)) current = code;
        ++code;
    }
    return current;
}

WString trimmed(const WString& text) {
    const size_t first = text.find_first_not_of(u" \t\r\n");
    if (first == WString::npos) return {};
    const size_t last = text.find_last_not_of(u" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A name standing alone after the key wins; otherwise the last source name found in the text,
// so that "bigsmoke" is not taken for "smoke".
int32_t deathSpawnSource(const WString& text, const std::vector<std::string>& sourceNames, int32_t current) {
    // The result indexes sourceNames, not the system's emitters; compileParticleFolder maps it
    // later.
    const WString name = trimmed(text);
    for (size_t i = 0; i < sourceNames.size(); ++i)
        if (Tolm::widen(sourceNames[i]) == name) return static_cast<int32_t>(i);
    // An empty name would be found in every text, so it is passed over.
    for (size_t i = 0; i < sourceNames.size(); ++i)
        if (!sourceNames[i].empty() && contains(text, Tolm::widen(sourceNames[i]))) current = static_cast<int32_t>(i);
    return current;
}

// Blanks around nothing but the characters of one decimal number.
bool loneNumber(const WString& text) {
    // Looks at the characters only, not their order, and blank text passes: " 45 " is a lone
    // number, " 45 B: 10" is not.
    return trimmed(text).find_first_not_of(u"0123456789.+-eE") == WString::npos;
}

ParticleRange degrees(ParticleRange range) { return {range.first * kDegrees, range.second * kDegrees}; }

// Sets the one field whose key starts the line; the match is exact in case and blanks, and a line
// with no known key changes nothing. A repeated key overwrites the earlier value, except for
// launch directions, which add up. Each "key" declared in the chain hides the one before it, so a
// branch sees its own.
void applyLine(ParticleEmitterDef& e, const WString& line, const std::vector<std::string>& sourceNames) {
    auto rest = [&line](std::u16string_view key) { return line.substr(key.size()); };
    auto range = [&line](std::u16string_view key) { return parseParticleRange(line, WString(key)); };

    if (std::u16string_view key = u"TRYB BLENDOWANIA:"; startsWith(line, key)) {
        e.blendMode = lastFound(rest(key), {u"none", u"alpha", u"additive", u"multiply", u"multiply2x", u"composite", u"dudv"},
                                e.blendMode);
    } else if (std::u16string_view key = u"ROZMIAR CZASTECZKI:"; startsWith(line, key)) {
        e.size = range(key);
    } else if (std::u16string_view key = u"OPOR POWIETRZA:"; startsWith(line, key)) {
        e.airDrag = fileNumber(rest(key));
    } else if (std::u16string_view key = u"SILA HAMOWANA ROTACJI:"; startsWith(line, key)) {
        e.angularBraking = fileNumber(rest(key)) * kDegrees;
    } else if (std::u16string_view key = u"CZAS POMIEDZY BURSTAMI:"; startsWith(line, key)) {
        e.burstInterval = range(key);
    } else if (std::u16string_view key = u"CZASTECZKI PER BURST:"; startsWith(line, key)) {
        e.particlesPerBurst = range(key);
    } else if (std::u16string_view key = u"DLUGOSC ZYCIA CZASTECZKI:"; startsWith(line, key)) {
        e.lifetime = range(key);
    } else if (std::u16string_view key = u"SILA WYRZUTU:"; startsWith(line, key)) {
        e.launchSpeed = range(key);
    } else if (std::u16string_view key = u"POCZATKOWA ROTACJA:"; startsWith(line, key)) {
        e.startAngle = degrees(range(key));
    } else if (std::u16string_view key = u"PREDKOSC ROTACJI:"; startsWith(line, key)) {
        e.angularSpeed = degrees(range(key));
    } else if (startsWith(line, u"PLYNNY SLAD:")) {
        e.smoothTrail = contains(line, u"true");
    } else if (std::u16string_view key = u"DLUGOSC ZYCIA SLADU:"; startsWith(line, key)) {
        e.trailLifetime = fileNumber(rest(key));
    } else if (std::u16string_view key = u"GESTOSC SLADU:"; startsWith(line, key)) {
        e.trailInterval = fileNumber(rest(key));
    } else if (std::u16string_view key = u"SILA GRAWITACJI:"; startsWith(line, key)) {
        // The whole third acceleration curve becomes one negated sample: 9.8 in the source is
        // stored as {-9.8}.
        e.accelCurve[2] = {-fileNumber(rest(key))};
    } else if (std::u16string_view key = u"ILOSC CZASTEK GENEROWANYCH PRZY SMIERCI:"; startsWith(line, key)) {
        e.deathSpawnCount = Tolm::wideToInt(rest(key));
    } else if (std::u16string_view key = u"TYP CZASTEK GENEROWANYCH PRZY SMIERCI:"; startsWith(line, key)) {
        e.deathSpawnEmitter = deathSpawnSource(rest(key), sourceNames, e.deathSpawnEmitter);
    } else if (startsWith(line, u"KIERUNEK WYRZUTU:")) {
        // Both ranges stand on the same line under their own short keys, and each such line adds
        // another zone. The zone's order is yaw from, yaw to, pitch from, pitch to, in radians.
        const ParticleRange yaw = degrees(parseParticleRange(line, u"L:"));
        const ParticleRange pitch = degrees(parseParticleRange(line, u"B:"));
        e.zones.push_back({yaw.first, yaw.second, pitch.first, pitch.second});
    } else if (std::u16string_view key = u"OPOZNIENIE EMISJI:"; startsWith(line, key)) {
        e.firstBurstDelay = range(key);
    } else if (std::u16string_view key = u"QUAD TYPE:"; startsWith(line, key)) {
        e.quadKind = lastFound(rest(key), {u"Particle", u"Decal", u"Grass", u"Shadowed"}, e.quadKind);
    } else if (startsWith(line, u"GLOW: ")) {
        e.glow = contains(line, u"ON");
    }
}

// Two straight pieces that meet at 1: red 0 gives 0.01, 64 gives 0.505, 128 gives 1 and 255 gives
// 10. The lower half shrinks and the upper half enlarges, with coarser steps.
float sizeSample(int red) {
    return red >= 128 ? 1.0f + static_cast<float>(red - 128) * 9.0f / 127.0f : 0.01f + static_cast<float>(red) * 0.99f / 128.0f;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tests by opening, so a file that exists but cannot be opened counts as absent.
bool isFile(const std::string& path) { return static_cast<bool>(std::ifstream(path, std::ios::binary)); }

}  // namespace

// The key may stand anywhere in the text, and without it the default range comes back. "10;20"
// gives 10 and 20, a single "5" gives 5 and 5.
ParticleRange parseParticleRange(const WString& text, const WString& key) {
    const size_t at = text.find(key);
    if (at == WString::npos) return {};
    const WString value = text.substr(at + key.size());
    const size_t split = value.find(u';');
    // The ";" pairs two values only when a lone number stands before it; otherwise it belongs to
    // a later key on the line ("L: 45 B: 10;20") and this key has a single value.
    if (split == WString::npos || !loneNumber(value.substr(0, split))) {
        const float single = fileNumber(value);
        return {single, single};
    }
    return {fileNumber(value.substr(0, split)), fileNumber(value.substr(split + 1))};
}

void applyParticleSourceLines(ParticleEmitterDef& emitter, const std::vector<WString>& lines,
                              const std::vector<std::string>& sourceNames) {
    // Each line is a copy, so cutting the comment leaves the caller's text whole. The cut comes
    // before the key search because some values are searched for in the whole line: "GLOW: OFF //
    // ON" must stay off.
    for (WString line : lines) {
        const size_t comment = line.find(u"//");
        if (comment != WString::npos) line.resize(comment);
        applyLine(emitter, line, sourceNames);
    }
}

// Adds one sample per pixel across the image's width to the curves given, keeping what they
// already hold; a null curve is skipped.
bool appendParticleCurveSamples(const uint8_t* png, size_t size, std::vector<float>* sizeCurve,
                                std::vector<float>* alphaCurve) {
    Tolm_render::Image image;
    if (!Tolm_render::readPng(png, size, image) || image.levels.empty()) return false;
    const uint8_t* row = image.data(0, 0);
    for (int x = 0; x < image.width; ++x) {
        int red = 0;
        int alpha = 255;
        // The offsets are bytes within a pixel. The 8-bit colour formats store blue first, so red
        // is the third byte; the 16-bit format stores red first, and only the high byte of each
        // channel is used. Formats without alpha keep 255, a sample of 1.
        switch (image.format) {
            case Tolm::Gpu::Format::A8R8G8B8: red = row[x * 4 + 2]; alpha = row[x * 4 + 3]; break;
            case Tolm::Gpu::Format::X8R8G8B8: red = row[x * 4 + 2]; break;
            case Tolm::Gpu::Format::L8: red = row[x]; break;
            case Tolm::Gpu::Format::A8L8: red = row[x * 2]; alpha = row[x * 2 + 1]; break;
            case Tolm::Gpu::Format::A16B16G16R16: red = row[x * 8 + 1]; alpha = row[x * 8 + 7]; break;
            // The format is the same for the whole image, so this returns at the first pixel,
            // before anything is appended.
            default: return false;
        }
        if (sizeCurve != nullptr) sizeCurve->push_back(sizeSample(red));
        if (alphaCurve != nullptr) alphaCurve->push_back(static_cast<float>(alpha) / 255.0f);
    }
    return true;
}

bool readParticleCurves(const std::string& path, std::vector<float>* sizeCurve, std::vector<float>* alphaCurve) {
    std::printf("PATH: %s \n", path.c_str());
    const std::string bytes = fileBytes(path);
    // A file that could not be opened arrives here as zero bytes, so readPng decides the result
    // for it too.
    return appendParticleCurveSamples(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), sizeCurve,
                                      alphaCurve);
}

ParticleEmitterDef& readParticleSource(ParticleEmitterDef& emitter, const std::string& folder,
                                       const std::string& name, const std::vector<std::string>& sourceNames,
                                       std::vector<std::string>* unreadable) {
    // Starts from defaults, so nothing of the emitter's former content survives.
    emitter = ParticleEmitterDef();
    std::vector<WString> lines;
    Tolm::readLines(lines, folder + name + ".par");
    applyParticleSourceLines(emitter, lines, sourceNames);
    // A broken picture would leave the effect with a flat curve, and nobody told why.
    const auto curves = [&](const std::string& path, std::vector<float>* sizeCurve, std::vector<float>* alphaCurve) {
        // Curve pictures are optional: an absent one is passed over silently, and only one that is
        // present but unreadable is reported.
        if (!isFile(path) || readParticleCurves(path, sizeCurve, alphaCurve)) return;
        Tolm::logWarning(Tolm::engineLog, "particle curve picture %s cannot be read; its curve is left out\n",
                         path.c_str());
        // compileParticleFolder reads a source once per picture, so the same path can fail several
        // times; it is listed once.
        if (unreadable != nullptr && std::find(unreadable->begin(), unreadable->end(), path) == unreadable->end())
            unreadable->push_back(path);
    };
    const std::string base = folder + name;
    // All three append to the same two vectors, so when "_Info" and "_sInfo" both exist, the size
    // curve holds the samples of the first followed by those of the second.
    curves(base + "_Info.png", &emitter.sizeCurve, &emitter.alphaCurve);
    curves(base + "_sInfo.png", &emitter.sizeCurve, nullptr);
    curves(base + "_aInfo.png", nullptr, &emitter.alphaCurve);
    return emitter;
}

bool compileParticleFolder(ParticleSystemDef& system, const std::string& folder,
                           std::vector<std::string>& textureNames, std::vector<std::string>* unreadablePictures) {
    // The system is reset but textureNames is only appended to, so the caller passes an empty list
    // to keep the two in step. The name is set before the early return, so a folder without
    // sources still yields a named, empty system.
    system = ParticleSystemDef();
    std::vector<std::string> parts;
    Tolm::splitNarrow(folder, parts, "/", false);
    system.name = parts.empty() ? std::string() : parts.back();

    std::vector<std::string> sources;
    std::vector<std::string> pictures;
    Tolm::listFiles(folder, &sources, "*.par", true, false);
    Tolm::listFiles(folder, &pictures, "*.png", true, false);
    if (sources.empty()) return false;
    // The listed paths begin with the folder as it was passed; cutting its length leaves the bare
    // file names.
    for (std::string& path : sources) path.erase(0, folder.size());
    for (std::string& path : pictures) path.erase(0, folder.size());

    std::vector<std::string> sourceNames;
    std::vector<std::vector<std::string>> sourcePictures;
    for (const std::string& file : sources) {
        const std::string name = file.substr(0, file.find('.'));
        sourceNames.push_back(name);
        sourcePictures.emplace_back();
        // Text may precede the source's name, so "a_smoke.png" and "smoke.png" both belong to
        // "smoke" and give two emitters. "smoke_Info.png" does not contain "smoke.png", which
        // keeps curve pictures from becoming textures.
        for (const std::string& picture : pictures)
            if (picture.find(name + ".png") != std::string::npos) sourcePictures.back().push_back(picture);
        // Names are case-sensitive, so "Smoke.png" beside "smoke.par" leaves the source without an
        // emitter; the author is told rather than left with an effect that never shows.
        if (sourcePictures.back().empty())
            Tolm::logWarning(Tolm::engineLog, "particle source %s%s has no picture %s.png; it gives no emitter\n",
                             folder.c_str(), file.c_str(), name.c_str());
    }

    // Death spawns name sources; emitters follow the pictures, so each source maps to its first
    // emitter, or to none when it has no picture.
    std::vector<int32_t> firstEmitter;
    // Sources with 2, 0 and 1 pictures get first emitters 0, -1 and 2, and the count ends at 3.
    // This relies on the loop below adding emitters in the same order.
    int32_t emitterCount = 0;
    for (const std::vector<std::string>& matched : sourcePictures) {
        firstEmitter.push_back(matched.empty() ? -1 : emitterCount);
        emitterCount += static_cast<int32_t>(matched.size());
    }
    for (size_t s = 0; s < sourceNames.size(); ++s) {
        for (const std::string& picture : sourcePictures[s]) {
            ParticleEmitterDef emitter;
            // Read afresh for each picture, so the emitters of one source share their settings and
            // differ in texture.
            readParticleSource(emitter, folder, sourceNames[s], sourceNames, unreadablePictures);
            int32_t& target = emitter.deathSpawnEmitter;
            // A negative target passes through unchanged. A source index is replaced in place by
            // that source's first emitter, or by -1 when it has none.
            if (target >= 0) {
                const int32_t mapped = static_cast<size_t>(target) < firstEmitter.size() ? firstEmitter[target] : -1;
                if (mapped < 0)
                    Tolm::logWarning(Tolm::engineLog, "particle source %s spawns %s on death, which has no texture\n",
                                     sourceNames[s].c_str(), sourceNames[static_cast<size_t>(target)].c_str());
                target = mapped;
            }
            // Pushed together, so textureNames[i] belongs to emitters[i]; rebuildParticleSystem
            // loads the images by that index.
            system.emitters.push_back(std::move(emitter));
            textureNames.push_back(picture);
        }
    }
    return true;
}
