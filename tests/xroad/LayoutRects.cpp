/*
 * Turns layout fractions of a canvas into screen-space rectangles through Tolm::canvasToScreen,
 * after writing the window's shape to the global Tolm::screenAspect, which keeps that value when
 * the functions return.
 */
#include "LayoutRects.h"

#include "game/shell/Fonts.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace XRoad {

std::optional<Tolm::Rect> buttonRect(const std::string& folder, const std::string& button, float windowAspect) {
    std::ifstream file(folder + "/layers_JX.txt");
    std::string line;
    if (!std::getline(file, line)) return std::nullopt;
    int canvasWidth = 0, canvasHeight = 0;
    // Both sizes are divisors below, so zero or negative ones are refused here.
    if (std::sscanf(line.c_str(), "%d, %d", &canvasWidth, &canvasHeight) != 2 || canvasWidth <= 0 || canvasHeight <= 0)
        return std::nullopt;
    bool inGroup = false;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;) tokens.push_back(token);
        // Only another groupBegin changes this flag, so layers count as the button's until the
        // next group starts.
        if (tokens.size() >= 2 && tokens[0] == "groupBegin") inGroup = tokens[1] == button;
        if (!inGroup || tokens.size() < 7 || tokens[0] != "layer" || tokens[2] != "NORMAL") continue;
        const float w = static_cast<float>(canvasWidth), h = static_cast<float>(canvasHeight);
        // On a 1280 x 720 canvas, 320 180 640 360 becomes 0.25, 0.25, 0.5, 0.5; std::stof throws
        // on a token that is no number.
        const Tolm::Rect canvas{std::stof(tokens[3]) / w, std::stof(tokens[4]) / h, std::stof(tokens[5]) / w,
                                std::stof(tokens[6]) / h};
        Tolm::screenAspect = windowAspect;
        return Tolm::canvasToScreen(canvas, w / h);
    }
    return std::nullopt;
}

Tolm::Rect levelView(float windowAspect) {
    Tolm::screenAspect = windowAspect;
    Tolm::Rect view = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
    // Screen x runs from -aspect to aspect: at aspect 3.2 the view becomes 6.4 wide from -3.2, its
    // height unchanged.
    if (view.width < 2.0f * windowAspect) {
        view.x = -windowAspect;
        view.width = 2.0f * windowAspect;
    }
    return view;
}

}  // namespace XRoad
