#pragma once
// The animators of the menu screens' elements: a canvas that fades, a button that staggers in
// from the left with its neighbours, and a button that slides in from the right and out to the
// left while it fades. Each steps its progress by 1/60 a tick towards its direction (1 in, -1
// out, 0 idle); the element stays at alpha 0 outside the animator's own update and draw.
class guiButton;
class guiCanvas;

// 0 at or below t 0, 1 at or above 1; in between an exponential ease of power p, rounded to
// float at every step.
float easeInOut(float t, float p);

struct FadeAnimator {
    // Idle at progress 0; the canvas at alpha 0 with its offset kept.
    explicit FadeAnimator(guiCanvas* canvas);
    void update();
    void draw();

    int direction = 0;
    float progress = 0.0f;
    guiCanvas* canvas = nullptr;
};

struct StaggerAnimator {
    void update();
    void draw();

    int direction = 0;
    float progress = 0.0f;
    guiButton* button = nullptr;
    // The place in the stagger, 0 first; a higher index arrives earlier.
    int index = 0;
};

struct SlideAnimator {
    // Input reaches the button only when allowed and the shared frame has (nearly) arrived.
    void update(bool inputAllowed, bool frameArrived);
    void draw();
    void setEnabled(bool on) { enabled = on; }

    int direction = 0;
    float progress = 0.0f;
    guiButton* button = nullptr;
    bool enabled = true;
};
