/*
 * Turns the text of a flare file into image elements, then places, fades and draws them around a
 * projected 3D point. The load step parses through readFlareFile, which collects bad lines as
 * warnings for load to log, and requests an image for each element kept. Each update projects the
 * point, tests whether it is in view, moves fade_ by the time since lastTime_ and draws with the
 * result. A negative lastTime_ means there is no earlier frame to measure from; reset and a point
 * behind the camera both bring that about. Until visibility is set, the point counts as hidden.
 */
#include "game/level/map/Flare.h"

#include <cmath>
#include <cstdio>

#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "frame/Engine.h"
#include "game/level/map/MapOutput.h"
#include "game/shell/Modul.h"

namespace Level {

namespace {

constexpr int kFlareImageFlags = 2;

// Reads the number directly after the first occurrence of key, skipping spaces between them. It
// returns false when the key or the number is missing, and out then keeps its value.
bool numberAfter(const std::string& line, const char* key, float& out) {
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return false;
    return std::sscanf(line.c_str() + at + std::char_traits<char>::length(key), "%f", &out) == 1;
}

// sscanf takes "nan" and "inf" too; an element placed, sized or lit by one would draw as NaN.
bool finiteNumberAfter(const std::string& line, const char* key, float& out) {
    return numberAfter(line, key, out) && std::isfinite(out);
}

}  // namespace

FlareFileContents readFlareFile(const std::vector<Tolm::WString>& lines) {
    FlareFileContents out;
    if (lines.empty()) {
        out.warnings.push_back({0, "empty flare file"});
        return out;
    }
    const std::string first = Tolm::narrow(lines[0]);
    const std::size_t colon = first.find(':');
    // The colon test must come first: npos + 1 would wrap to 0 and read a number from the start of
    // the line.
    if (colon == std::string::npos || std::sscanf(first.c_str() + colon + 1, "%f", &out.brightness) != 1 ||
        !std::isfinite(out.brightness)) {
        // sscanf may already have stored a NaN or an infinity here, so the value is put back to 0.
        out.brightness = 0.0f;
        out.warnings.push_back({1, "no finite brightness after a colon"});
    }
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::string line = Tolm::narrow(lines[i]);
        FlareFileContents::Element element;
        const std::size_t open = line.find('[');
        const std::size_t close = line.find(']');
        // A closing bracket before the opening one is refused because the length of the substring
        // below would wrap around.
        if (!finiteNumberAfter(line, "Pos:", element.position) || !finiteNumberAfter(line, "Size:", element.size) ||
            open == std::string::npos || close == std::string::npos || close < open) {
            if (!Tolm::removeSpacesNarrow(line).empty())
                out.warnings.push_back(
                    {static_cast<int>(i) + 1, "element line needs finite Pos: and Size: and [image]"});
            continue;
        }
        element.image = line.substr(open + 1, close - open - 1);
        out.elements.push_back(std::move(element));
    }
    return out;
}

FlareView FlareView::fromEngine() {
    FlareView view;
    view.view = Tolm::engine.viewMatrix;
    view.projection = Tolm::engine.projection;
    view.renderAspect = Tolm::viewAspect();
    return view;
}

// The old elements go first, so a failed load leaves the flare empty. Bad lines are only logged:
// the result is still true when no element was kept.
bool Flare::load(const Blob& archive, const std::string& folder, Modul& level) {
    clear();
    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, "assets/flare/" + folder + "/flare.dat", archive);
    if (lines.empty()) {
        Tolm::logWarning(Tolm::engineLog, "Flare %s has no flare.dat; it draws nothing\n", folder.c_str());
        return false;
    }
    const FlareFileContents file = readFlareFile(lines);
    for (const FileProblem& w : file.warnings)
        Tolm::logWarning(Tolm::engineLog, "assets/flare/%s/flare.dat:%d: %s\n", folder.c_str(), w.line,
                         w.message.c_str());
    for (const FlareFileContents::Element& e : file.elements) {
        FlareElement element;
        element.brightness = file.brightness;
        element.image = level.loadImage("data/assets/flare/" + folder + "/" + e.image, false);
        element.width = element.height = e.size;
        // Equal factors on both axes keep the element on the line through the screen centre and
        // the point.
        element.factorX = element.factorY = e.position;
        addElement(element);
    }
    return true;
}

// The fade times and the visibility test survive this; only the elements and the running fade are
// dropped.
void Flare::clear() {
    elements_.clear();
    reset();
}

void Flare::reset() {
    fade_ = 0.0f;
    lastTime_ = -1.0f;
}

int Flare::addElement(const FlareElement& element) {
    elements_.push_back(element);
    return static_cast<int>(elements_.size()) - 1;
}

// Takes the point through the view matrix and the projection, then divides by the fourth
// component. With c = (1, 0.5, .., 2) and an aspect of 1.5, x is 0.75 and y is -0.25, above the
// centre.
void Flare::project(const Tolm::Vec3& point, const FlareView& view, float& x, float& y, bool& behind) {
    const Tolm::Vec3 v = view.view.transformPoint(point);
    const Tolm::Matrix44& p = view.projection;
    float c[4];
    for (int r = 0; r < 4; ++r) c[r] = p.m[r][0] * v.x + p.m[r][1] * v.y + p.m[r][2] * v.z + p.m[r][3];
    // Dividing by a negative value mirrors the point through the centre, so callers must test
    // behind before they use x and y.
    behind = c[3] < 0.0f;
    // The world fills the whole view, whatever the 2D layout's shape: the point's place on the
    // screen comes from the view's own aspect, so the flare stays on its light.
    x = view.renderAspect * (c[0] / c[3]);
    y = -c[1] / c[3];
}

void Flare::update(const Tolm::Vec3& camera, const Tolm::Vec3& point, float time, MapOutput& output,
                   const FlareView& view) {
    float x = 0.0f, y = 0.0f;
    bool behind = false;
    project(point, view, x, y, behind);
    if (behind) {
        // Nothing is drawn here, and the next frame with the point in front switches the fade
        // fully on or off instead of continuing the old one.
        lastTime_ = -1.0f;
        return;
    }
    // In seconds. On a first frame this is time + 1, which is positive for times from 0 on; only
    // the sign of the step is used then.
    const float dt = time - lastTime_;
    Tolm::Vec3 direction{point.x - camera.x, point.y - camera.y, point.z - camera.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
    const float r = view.renderAspect;
    const bool onScreen = -r < x && x < r && view.pictureTop < y && y < view.pictureBottom;
    // The visibility test runs only for a point inside the picture, which spares the query for the
    // rest.
    const bool visible = onScreen && visibility != nullptr && visibility->isVisible(camera, point, direction);
    // A fade time of 0 or less switches at once.
    const float step = visible ? (fadeInMs_ > 0 ? dt * 1000.0f / static_cast<float>(fadeInMs_) : 1.0f)
                               : (fadeOutMs_ > 0 ? -dt * 1000.0f / static_cast<float>(fadeOutMs_) : -1.0f);
    if (lastTime_ < 0.0f) {
        if (step > 0.0f) fade_ = 1.0f;
        if (step < 0.0f) fade_ = 0.0f;
    } else {
        // With a fade time of 200 ms and a frame of 0.05 s the step is 0.25, so a full fade takes
        // four such frames.
        fade_ = std::fmin(1.0f, std::fmax(0.0f, fade_ + step));
    }
    // This asks for the fade, not for visible, so a point just hidden keeps its flare until the
    // fade reaches 0.
    if (fade_ > 0.0f) {
        for (FlareElement& element : elements_) {
            if (element.image == nullptr) continue;
            // A point at x = 0.6 with a factor of -0.5 centres the element at -0.3.
            const float cx = x * element.factorX;
            const float cy = y * element.factorY;
            // Fading darkens the colour and leaves the fourth component at 1.
            const float level = element.brightness * fade_;
            const float colour[4] = {level, level, level, 1.0f};
            output.drawImage(*element.image, cx - element.width / 2.0f, cy - element.height / 2.0f, element.width,
                             element.height, colour, kFlareImageFlags);
        }
    }
    lastTime_ = time;
}

}  // namespace Level
