#pragma once
// The game's sound categories. Each value is also the mixer group its sounds play in and a
// bit of the category masks. Group 0 is a sixth group that follows the voice volume.

enum SoundCategory : int {
    kSoundEffect = 1,
    kSoundMusic = 2,
    kSoundVoice = 4,
    kSoundAmbient = 8,
    kSoundGui = 16,
    kSoundAllCategories = 31,
};
