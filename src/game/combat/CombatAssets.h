#pragma once
// What the combat data readers ask of the running game while they load: models and images
// through the screen's background-loader requests, effect sounds from the sound manager, and
// the keep-alive between items of a long load. Tests, tools and the fuzz target give their
// own (NullAssets gives nothing and keeps nothing alive).
#include <string>

class Modul;

namespace Tolm {
class Image;
class Object;
class Sound_Buffer;
}  // namespace Tolm

class CombatAssets {
public:
    virtual ~CombatAssets() = default;
    // The model of a full path ("data/assets/..."); null when none can be had.
    virtual Tolm::Object* loadObject(const std::string& path) = 0;
    // A decal image by full path, mipmapped.
    virtual Tolm::Image* loadImage(const std::string& path) = 0;
    // An effect sound by name under the sound folder (category 1, decoded in the background).
    virtual Tolm::Sound_Buffer* getSound(const std::string& name) = 0;
    virtual void keepAlive() = 0;
};

class NullAssets final : public CombatAssets {
public:
    Tolm::Object* loadObject(const std::string&) override { return nullptr; }
    Tolm::Image* loadImage(const std::string&) override { return nullptr; }
    Tolm::Sound_Buffer* getSound(const std::string&) override { return nullptr; }
    void keepAlive() override {}
};

// The game's own: the screen's requests, the sound manager and the keep-alive of mode 2.
class ScreenAssets final : public CombatAssets {
public:
    explicit ScreenAssets(Modul& screen) : screen_(&screen) {}
    Tolm::Object* loadObject(const std::string& path) override;
    Tolm::Image* loadImage(const std::string& path) override;
    Tolm::Sound_Buffer* getSound(const std::string& name) override;
    void keepAlive() override;

private:
    Modul* screen_;
};
