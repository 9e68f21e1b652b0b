// The sound manager's configuration files.
#include <cstdlib>

#include "audio/AudioCompressor.h"
#include "audio/manager/SoundManager.h"
#include "engine/core/FatalAssert.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"

using namespace Tolm;

namespace {

// The line counts are what the file must have before a block is read: the effects use indexes 0 to
// 4, the master 12 to 16, hence 17 lines.
constexpr int kEffectsLines = 5;
constexpr int kEffectsFirst = 0;
constexpr int kMasterLines = 17;
constexpr int kMasterFirst = 12;

// Five consecutive numbers from lines first to first + 4: threshold, slope, make-up, attack,
// release. Returns the make-up.
float configure(AudioCompressor* compressor, const std::vector<std::string>& lines, int first, int peakDetection) {
    float values[5];
    // atof gives 0 for text that is no number, so a blank line counts as 0.
    for (int i = 0; i < 5; ++i) values[i] = static_cast<float>(std::atof(removeSpacesNarrow(lines[first + i]).c_str()));
    compressor->setParameters(values[0], values[1], values[2], values[3], values[4], peakDetection);
    return values[2];
}

}  // namespace

// The blocks are checked separately: a file of 5 to 16 lines configures only the effects
// compressor. A block that is not read leaves its make-up at 0.
void SoundManager::readCompressorSettings() {
    std::vector<std::string> lines;
    readNarrowLines(lines, "data/scompressor.txt");
    const int count = static_cast<int>(lines.size());
    if (count >= kEffectsLines && effectsCompressor() != nullptr) {
        effectsMakeUp_ = configure(effectsCompressor(), lines, kEffectsFirst, 0);
    }
    if (count >= kMasterLines && masterCompressor() != nullptr) {
        masterMakeUp_ = configure(masterCompressor(), lines, kMasterFirst, 1);
    }
}

// Has to run before the first effect is loaded, because getSound applies the rules only while
// loading.
void SoundManager::readLimitRules() {
    std::vector<std::string> lines;
    readNarrowLines(lines, "data/limits.txt");
    std::vector<std::string> tokens;
    for (size_t i = 1; i < lines.size(); ++i) {
        splitNarrow(lines[i], tokens, "\t ", false);
        // Blank lines and one-character names are skipped before the shape check, so they do not
        // stop the program.
        if (tokens.empty() || tokens[0].size() < 2) continue;
        // "Zła" with the ł of the Windows-1250 code page.
        fatalAssert(tokens.size() == 2, "/data/limits.txt : Z\xB3" "a liczba parametrow w linii : " + lines[i]);
        // Text that is no number gives 0 and fails the next check.
        const long limit = std::atol(tokens[1].c_str());
        fatalAssert(limit > 0, "/data/limits.txt : Niepoprawna wartosc parametru LIMITS w linii : " + lines[i]);
        // Where long has 64 bits, 3000000000 is stored as 2147483647; a plain cast could turn it
        // negative, and limitReached would then refuse every start.
        limitRules_.push_back({tokens[0], static_cast<int32_t>(std::min<long>(limit, INT32_MAX))});
    }
}

void SoundManager::preloadSounds() {
    std::vector<std::string> lines;
    readNarrowLines(lines, "data/preLoadedSound.txt");
    std::vector<std::string> tokens;
    for (const std::string& line : lines) {
        splitNarrow(line, tokens, " ", false);
        if (tokens.size() < 2) continue;
        // Any other category word leaves the sound an effect. "theme.ogg MUSIC x stream" gives
        // streamed music, which lands in the ordinary music list, so releaseCategories does unload
        // it.
        int category = kSoundEffect;
        if (tokens[1] == "MUSIC") {
            category = kSoundMusic;
        } else if (tokens[1] == "VOICE") {
            category = kSoundVoice;
        } else if (tokens[1] == "AMBIENT") {
            category = kSoundAmbient;
        } else if (tokens[1] == "GUI") {
            category = kSoundGui;
        }
        const int flags = tokens.size() >= 4 && tokens[3] == "stream" ? SoundRequest::kStreamed : 0;
        (void)getSound({tokens[0], category, flags, true});
    }
}
