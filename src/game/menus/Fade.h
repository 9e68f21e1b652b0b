#pragma once
// The fade to and from black over the screen that calls it: a modal screen on the 10 ms tick
// that draws its parent, then a black cover whose opacity steps towards its end, and returns
// once it has passed the end.
#include "engine/core/WideString.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class Fade : public Modul, public Singleton<Fade> {
public:
    Fade();
    using Singleton<Fade>::instance;

    // From black (alpha 1 to 0) and to black (0 to 1) over the duration; the parent is drawn
    // under the cover and updated only with updateParent. The answer is always empty.
    Tolm::WString fadeIn(Modul* parent, bool updateParent, int durationMs);
    Tolm::WString fadeOut(Modul* parent, bool updateParent, int durationMs);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    Tolm::Image* blackImage = nullptr;
    float alpha = 0.0f;
    int duration = 0;
    // 1 to black, 0 from black.
    uint8_t direction = 0;
};
