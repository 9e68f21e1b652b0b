/*
 * Turns a model's text list of clips into time ranges in seconds and the maps that find them by
 * name. Each marked line is split at its quotes: the middle gives the name, the tail goes to the
 * clock reader and then to the seconds reader. A clip's index is its position in the vector, so
 * the vector must start empty for the fixed clips to get 0 to 3.
 */
#include "game/combat/ai/Clips.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "game/combat/TextScan.h"

// emplace leaves an existing entry alone and returns it, so one call serves both the lookup and
// the insertion.
int32_t clipIndexOf(ClipIndex& index, const std::string& name) { return index.emplace(name, 0).first->second; }

namespace {

// ", %d.%d.%d, %d.%d.%d": minutes, seconds, hundredths of the start and the end.
bool readClockTimes(std::string_view text, Clip& clip) {
    TextScan scan(text);
    int t[6] = {};
    for (int i = 0; i < 6; i += 3) {
        if (!scan.literal(',') || !scan.readInt(t[i]) || !scan.literal('.') || !scan.readInt(t[i + 1]) ||
            !scan.literal('.') || !scan.readInt(t[i + 2]))
            return false;
    }
    // 1.30.50 gives 60 + 30 + 0.5 = 90.5. The last part is a whole number of hundredths, so 1.30.5
    // gives 90.05.
    clip.start = static_cast<float>(t[0]) * 60.0f + static_cast<float>(t[1]) + static_cast<float>(t[2]) / 100.0f;
    clip.end = static_cast<float>(t[3]) * 60.0f + static_cast<float>(t[4]) + static_cast<float>(t[5]) / 100.0f;
    return true;
}

// ", %f, %f": seconds.
bool readSecondTimes(std::string_view text, Clip& clip) {
    TextScan scan(text);
    float start = 0.0f;
    float end = 0.0f;
    if (!scan.literal(',') || !scan.readFloat(start) || !scan.literal(',') || !scan.readFloat(end)) return false;
    clip = {start, end};
    return true;
}

}  // namespace

void readFrameFile(const Blob& archive, const std::string& path, std::vector<Clip>& clips, ClipIndex& clipIndex,
                   ClipIndex& deathClips) {
    for (const char* fixed : {"_START", "_INSTANT", "", "__NULL__"}) {
        clipIndex[fixed] = static_cast<int32_t>(clips.size());
        clips.push_back({});
    }
    std::vector<std::string> lines;
    Tolm::readNarrowBlobLines(lines, path, archive);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty() || line[0] != '#') continue;
        std::vector<std::string> slices;
        Tolm::splitNarrow(line, slices, "\"", false);
        std::string name;
        for (size_t i = 1; i + 1 < slices.size(); ++i) name += slices[i];
        Clip clip;
        const std::string times = slices.empty() ? std::string() : slices.back();
        // ", 1.5, 3.25" fails the clock form at the comma where a second point is due, and the
        // seconds reader then starts again from the beginning of the text.
        if (!readClockTimes(times, clip) && !readSecondTimes(times, clip)) {
            clip = {};
            Tolm::logWarning(Tolm::engineLog, "%s:%zu: clip \"%s\" has no start and end time\n", path.c_str(), n + 1,
                             name.c_str());
        } else if (!std::isfinite(clip.start) || !std::isfinite(clip.end)) {
            // A clip with an infinite end is never played through (a death that never ends).
            clip = {};
            Tolm::logWarning(Tolm::engineLog, "%s:%zu: clip \"%s\" has a time past the float range\n", path.c_str(),
                             n + 1, name.c_str());
        }
        const auto index = static_cast<int32_t>(clips.size());
        // A repeated name moves its entry to the later clip, while the earlier clip keeps its
        // place in the list.
        clipIndex[name] = index;
        if (name.find("DEATH") != std::string::npos) deathClips[name] = index;
        clips.push_back(clip);
    }
}
