// A profile file of arbitrary lines read into a profile: every value lands in its range and
// the profile writes back the fixed number of lines.
#include <cstdint>
#include <vector>

#include "FuzzLines.h"
#include "engine/strings/WideNarrow.h"
#include "game/profiles/PlayerProfile.h"
#include "game/profiles/ProfileText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<Tolm::WString> lines;
    for (const std::string& line : fuzzLines(data, size)) lines.push_back(Tolm::widen(line));
    PlayerProfile profile;
    profile.missions.resize(28);
    parseProfileLines(profile, lines);
    const PlayerOptions& o = profile.options;
    for (const int value : {o.depthLevel, o.masterVolume, o.voiceVolume, o.musicVolume, o.mouseSensitivity, o.padSensitivity})
        if (value < 0 || value > 10) __builtin_trap();
    if (o.language < 0 || o.language > 4 || profile.controlSchema < 0 || profile.controlSchema > 1 || profile.armoryPoints < 0)
        __builtin_trap();
    if (profileLines(profile).size() != kProfileLines) __builtin_trap();
    PlayerProfile again;
    again.missions.resize(28);
    parseProfileLines(again, profileLines(profile));
    if (profileLines(again) != profileLines(profile)) __builtin_trap();
    return 0;
}
