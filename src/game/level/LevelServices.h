#pragma once
// The level's way to the sound manager and to its HUD layout. The game uses the engine forms;
// tests put recorders in their place.
#include <string>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"

class TypewriterText;

namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

namespace Level {

// Whether a handle names a started sound: neither 0 (nothing started) nor -1 (the level's "no
// sound"). Such a handle may be negative, once its slot's generation fills the high 16 bits.
inline bool startedSound(SoundHandle handle) { return handle != 0 && handle != -1; }

class LevelAudio {
public:
    virtual ~LevelAudio() = default;
    // 0 when nothing started.
    virtual SoundHandle play(Tolm::Sound_Buffer* sound, int category, float volume, bool loop, float weight);
    virtual SoundHandle play3D(Tolm::Sound_Buffer* sound, int category, float volume, bool loop, float weight,
                               float minimumDistance);
    virtual void place(SoundHandle handle, const Tolm::Vec3& position, const Tolm::Vec3& velocity);
    // Moves a started sound to the time in seconds.
    virtual void seek(SoundHandle handle, float seconds);
    virtual bool isPlaying(SoundHandle handle);
    virtual float playPosition(SoundHandle handle);
    virtual void stopCategories(int mask);
    virtual void releaseCategories(int mask);
    virtual void releaseSound(Tolm::Sound_Buffer* sound, int category);
    // The music and ambient tracks kept in, and brought back from, a checkpoint record.
    virtual void saveTrackState(int record);
    virtual void restoreTrackState(int record);
    // The checkpoint records are gone: every record's tracks are let go.
    virtual void forgetTrackStates();
    virtual void resetInstanceLimits();
    // Forgets the track channels' tracks.
    virtual void clearTracks();
    // A music or ambient track, streamed; null when it cannot be read.
    virtual Tolm::Sound_Buffer* loadTrack(const std::string& name, int category);
    virtual void fadeToTrack(Tolm::Sound_Buffer* track, int fadeMs, float volume, bool loop, int channel);
    // Pauses (or resumes) every category of the mask.
    virtual void pauseCategories(int mask, bool pause);
    // A sound under "data/sounds/" through the sound manager (loadFlags as its requests).
    virtual Tolm::Sound_Buffer* getSound(const std::string& name, int category, int loadFlags, bool preloaded);
    // The gain and priority of a sound still playing; false once it has gone.
    virtual bool voiceLevels(SoundHandle handle, float& gain, float& priority);
};

// The level's 2D drawing: images through the texture-part draw, texts through the named fonts.
// Tests record the calls instead.
class LevelPainter {
public:
    virtual ~LevelPainter() = default;
    // The texture part (u, v, width, height of the picture) into the screen rectangle, in the
    // colour (r, g, b, alpha); flags: the 2D blend mode. A null image draws nothing.
    virtual void image(Tolm::Image* image, const Tolm::Rect& rect, const Tolm::Rect& part, const Tolm::Vec4& colour,
                       int flags);
    // hAlign 1 left, 0 centred, -1 right; vCentre false: from the top.
    virtual void text(const Tolm::WString& text, const Tolm::WString& font, const Tolm::Rect& rect, int hAlign,
                      bool vCentre, const Tolm::Vec4& colour);
    virtual void typewriter(TypewriterText& text, const Tolm::WString& font);
};

// The HUD layout as the level uses it; this form has no layout and does nothing (LayoutHud is
// the one over a layout). Awards go to the game state.
class LevelHud {
public:
    virtual ~LevelHud() = default;
    virtual void resetAll() {}
    virtual void hideAll() {}
    // Shows every element but those named, at once.
    virtual void showAllExcept(const std::vector<Tolm::WString>& except) { (void)except; }
    virtual void showNow(const Tolm::WString& name) { (void)name; }
    // Moves a canvas by the offset from its layout place.
    virtual void setCanvasOffset(const Tolm::WString& name, float dx, float dy) { (void)name, (void)dx, (void)dy; }
    virtual void drawAll() {}
    // The helper rectangle of the name; zero when the layout has none.
    virtual void helperRect(const Tolm::WString& name, float out[4]) {
        (void)name;
        out[0] = out[1] = out[2] = out[3] = 0.0f;
    }
    // Whether the layout has a helper of the name, and the image path of its layer.
    virtual bool hasHelper(const Tolm::WString& name) {
        (void)name;
        return false;
    }
    virtual std::string layerImagePath(const Tolm::WString& name) {
        (void)name;
        return {};
    }
    // Every element's tick.
    virtual void updateAll() {}
    virtual void hideNow(const Tolm::WString& name) { (void)name; }
    virtual void setLabelText(const Tolm::WString& name, const Tolm::WString& text, int alignX, int alignY, bool wrap) {
        (void)name, (void)text, (void)alignX, (void)alignY, (void)wrap;
    }
    // The game state's achievement award.
    virtual void awardAchievement(const Tolm::WString& name, int player);
};

}  // namespace Level
