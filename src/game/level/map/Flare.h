#pragma once
// Lens flares: 2D images laid along the line from the screen centre through a bright point,
// fading in while the point can be seen and out while it is hidden.
//
// A flare's "flare.dat" gives on line 1, after its first ":", the brightness of every element;
// every further line one element: "Pos:" factor, "Size:" and the image file in brackets, in
// any order. Factor 1 puts the element on the point, 0 in the screen centre, negative values
// on the opposite side.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "game/level/map/MapFile.h"

class Blob;
class Modul;
namespace Tolm {
class Image;
}

namespace Level {

class MapOutput;

// Answers whether nothing blocks the line from origin to target.
class VisibilityTest {
public:
    virtual ~VisibilityTest() = default;
    virtual bool isVisible(const Tolm::Vec3& origin, const Tolm::Vec3& target, const Tolm::Vec3& direction) = 0;
};

struct FlareFileContents {
    struct Element {
        float position = 0.0f;
        float size = 0.0f;
        std::string image;
    };
    float brightness = 0.0f;
    std::vector<Element> elements;
    // Lines lacking a key or the brackets, or whose position or size is not finite, are skipped
    // with a warning; a brightness that is missing or not finite reads as 0.
    std::vector<FileProblem> warnings;
};

FlareFileContents readFlareFile(const std::vector<Tolm::WString>& lines);

struct FlareElement {
    float brightness = 0.0f;
    Tolm::Image* image = nullptr;
    float width = 0.0f;
    float height = 0.0f;
    float factorX = 0.0f;
    float factorY = 0.0f;
};

// The camera a flare projects with; the engine's current one by default.
struct FlareView {
    Tolm::Matrix34 view;
    Tolm::Matrix44 projection;
    float renderAspect = 1.0f;
    // The rows where the world is seen: on a screen narrower than the layout the letterbox
    // bands cover the rest, and a light behind them is out of sight.
    float pictureTop = -1.0f, pictureBottom = 1.0f;
    static FlareView fromEngine();
};

class Flare {
public:
    // Drops the elements and reads "assets/flare/<folder>/flare.dat" of the archive; images
    // come through the level. False (logged) when the entry is missing.
    bool load(const Blob& archive, const std::string& folder, Modul& level);
    void clear();
    void reset();
    void setFadeIn(int ms) { fadeInMs_ = ms; }
    void setFadeOut(int ms) { fadeOutMs_ = ms; }
    int addElement(const FlareElement& element);
    // Once per drawn frame; time is the level's time in seconds. Draws through output.
    void update(const Tolm::Vec3& camera, const Tolm::Vec3& point, float time, MapOutput& output,
                const FlareView& view);
    // Where the point shows in screen space (x within the render aspect, y within -1 .. 1,
    // growing downward); elements are drawn there at the screen's own scale.
    static void project(const Tolm::Vec3& point, const FlareView& view, float& x, float& y, bool& behind);

    float fade() const { return fade_; }
    float lastTime() const { return lastTime_; }
    const std::vector<FlareElement>& elements() const { return elements_; }

    VisibilityTest* visibility = nullptr;

private:
    std::vector<FlareElement> elements_;
    float fade_ = 0.0f;
    float lastTime_ = -1.0f;
    int fadeInMs_ = 200;
    int fadeOutMs_ = 200;
};

}  // namespace Level
