#pragma once
// The options block of a profile, in the order the profile file keeps it.
#include <cstdint>

struct PlayerOptions {
    int32_t language = 0;
    uint8_t subtitles = 0;
    uint8_t showBlood = 1;
    uint8_t showAvatar = 1;
    int32_t depthLevel = 5;  // saved first in the file; nothing reads it
    int32_t masterVolume = 5;
    int32_t voiceVolume = 5;
    int32_t musicVolume = 5;
    uint8_t masterMuted = 0;
    uint8_t voiceMuted = 0;
    uint8_t musicMuted = 0;
    int32_t mouseSensitivity = 5;
    uint8_t moveCrosshair = 1;
    uint8_t spareFlag = 1;  // saved; nothing reads it
    uint8_t lightGunCrosshair = 1;
    int32_t padSensitivity = 5;
    uint8_t vibration = 1;
    uint8_t invertAxis = 0;

    void setDefaults() { *this = PlayerOptions{}; }

    friend bool operator==(const PlayerOptions&, const PlayerOptions&) = default;
};
