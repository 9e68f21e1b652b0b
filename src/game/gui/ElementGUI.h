#pragma once
// The interface of every GUI element a layout builds: a per-tick update, drawing, and a fade
// in or out over a number of milliseconds on the 10 ms tick.
class Modul;

class ElementGUI {
public:
    // Fade states of canvases and labels.
    static constexpr int kShown = 0;
    static constexpr int kHidden = 1;
    static constexpr int kFadingIn = 2;
    static constexpr int kFadingOut = 3;
    // An x offset of this in setAlphaAndOffset keeps the element's offset.
    static constexpr float kKeepOffset = -55.0f;

    virtual ~ElementGUI() = default;
    // One 10 ms tick: the fade step (buttons also take input).
    virtual void update() = 0;
    virtual void draw() = 0;
    virtual void idle() {}
    // Back to the hidden initial state.
    virtual void reset() = 0;
    // Requests the element's images through the screen; the texture bytes they take
    // (width x height x 4 each).
    virtual int loadResources(Modul* owner) = 0;
    // Fades in over ms; 0 shows at once.
    virtual void show(int ms) = 0;
    virtual bool isShown() = 0;
    virtual bool isHidden() = 0;
    // Fades out over ms; 0 hides at once.
    virtual void hide(int ms) = 0;

protected:
    // The fade of canvases and labels: with 0 ms the element is there (or gone) at once,
    // otherwise it steps by 10 / ms per tick.
    static void startFade(bool fadeIn, int ms, int& state, float& alpha, float& step) {
        if (ms == 0) {
            state = fadeIn ? kShown : kHidden;
            alpha = fadeIn ? 1.0f : 0.0f;
            return;
        }
        state = fadeIn ? kFadingIn : kFadingOut;
        step = 10.0f / static_cast<float>(ms);
    }
};
