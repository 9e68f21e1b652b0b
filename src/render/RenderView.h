#pragma once
// Render views: the mapping between a render window, the letterboxed area drawn into it and
// view coordinates. View coordinates run from -aspect to +aspect across the letterboxed area
// (aspect = render width / render height) and from -1 at the top to +1 at the bottom.
namespace Tolm_render {
class RenderWindow;
}

namespace Tolm {

class RenderView {
public:
    void setSize(int width, int height);
    void setWindow(Tolm_render::RenderWindow* window) { window_ = window; }
    Tolm_render::RenderWindow* window() const { return window_; }

    // Narrows a size whose aspect (width / height) lies outside the view's aspect range, as
    // seen through the pixel aspect. axis 'x' widens a too-narrow size instead of lowering it;
    // axis 'y' heightens a too-wide size instead of narrowing it; 0 only ever shrinks.
    void fitSize(int& width, int& height, float pixelAspect, char axis) const;
    // The fitted area of the window, centred: offsets, size and the window's pixel aspect.
    // Without a window: offsets 0, size 1 x 1, pixel aspect 1.
    void letterbox(int& offsetX, int& offsetY, int& width, int& height, float& pixelAspect) const;
    // The letterboxed size with the pixel aspect applied to the width; 1 x 1 without a window.
    void renderSize(int& width, int& height) const;
    // A position in view coordinates of the whole window, in view coordinates of the
    // letterboxed area.
    void windowToView(float x, float y, float& outX, float& outY) const;
    // A window pixel in view coordinates; letterboxed: the pixel is first taken relative to
    // the letterboxed area and scaled by the pixel aspect.
    void pixelToView(int x, int y, float& outX, float& outY, bool letterboxed) const;

    // Non-zero draws a full-view fade: positive towards white, negative towards black, the
    // magnitude being the opacity.
    float fade = 0.0f;
    float minimumAspect = 0.1f;
    float maximumAspect = 10.0f;
    // The requested window size.
    int width = 0;
    int height = 0;

private:
    Tolm_render::RenderWindow* window_ = nullptr;
};

// Views 0 (the main window) and 1.
extern RenderView renderViews[2];

// The format word of render window 0's description (the HUD makes screen-sized textures of it).
int mainWindowFormat();

}  // namespace Tolm
