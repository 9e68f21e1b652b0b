#pragma once
// A picture of a layout, drawn in its rectangle with its texture coordinates.
#include <string>

#include "engine/math/Screen.h"
#include "game/gui/ElementGUI.h"

namespace Tolm {
class Image;
}

class guiCanvas : public ElementGUI {
public:
    // The image file and the screen rectangle it is drawn in; the rectangle's corner is the
    // base position.
    guiCanvas(std::string imagePath, const Tolm::Rect& rect);

    void update() override;
    // Nothing while the alpha multiplier is below 0.001.
    void draw() override;
    void reset() override;
    int loadResources(Modul* owner) override;
    void show(int ms) override;
    bool isShown() override { return fadeState == kShown; }
    bool isHidden() override { return fadeState == kHidden; }
    void hide(int ms) override;

    // Player 0's pointer is inside the rectangle.
    bool isPointerOver() const;
    const Tolm::Rect& rect() const { return rect_; }
    void setBasePosition(float x, float y);
    // The rectangle's position becomes the base position plus the offset.
    void setOffset(float dx, float dy);
    // dx -55 keeps the position.
    void setAlphaAndOffset(float alphaMultiplier, float dx, float dy);
    void setTexCoords(float left, float top, float right, float bottom);
    Tolm::Rect texCoords() const { return {texLeft_, texTop_, texRight_, texBottom_}; }
    const std::string& imagePath() const { return imagePath_; }
    void setImage(Tolm::Image* image) { image_ = image; }
    Tolm::Image* image() const { return image_; }

    int drawFlag = 1;
    float fadeStep = 0.01f;
    float alpha = 0.0f;
    float alphaMultiplier = 1.0f;
    int fadeState = kHidden;

private:
    float baseX_ = 0.0f;
    float baseY_ = 0.0f;
    std::string imagePath_;
    Tolm::Image* image_ = nullptr;
    Tolm::Rect rect_;
    float texLeft_ = 0.0f, texTop_ = 0.0f, texRight_ = 1.0f, texBottom_ = 1.0f;
};
