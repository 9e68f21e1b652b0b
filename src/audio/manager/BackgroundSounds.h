#pragma once
// What the sound manager needs of the background loader, which sits above audio: sounds that
// are decoded later on the loader's thread, and giving them back. The loader installs itself.
#include <cstdint>
#include <string>

namespace Tolm {

class Sound_Buffer;

class BackgroundSounds {
public:
    virtual ~BackgroundSounds() = default;
    // A sound (empty until the loader has run it) with one more reference; null when the
    // loader makes none for the path.
    virtual Sound_Buffer* loadSound(const std::string& path, int64_t key) = 0;
    // One reference less on a sound from loadSound; clears the caller's pointer.
    virtual void releaseSound(Sound_Buffer*& sound) = 0;
    // True while the sound is one of the loader's.
    [[nodiscard]] virtual bool holdsSound(const Sound_Buffer* sound) = 0;
};

// The installed loader, or null (sounds asked for through it are then decoded at once).
BackgroundSounds* backgroundSounds();
void setBackgroundSounds(BackgroundSounds* loader);

}  // namespace Tolm
