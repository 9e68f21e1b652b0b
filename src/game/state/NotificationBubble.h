#pragma once
// A timed notice of the overlay: an icon and a text that fade in by 0.01 a tick, stay for a
// countdown once fully shown, then stay while their end test holds, and fade out again.
#include <cstdint>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"

class EndTest;
namespace Tolm {
class Image;
}

struct NotificationDesc {
    Tolm::Rect textRect;
    Tolm::WString text;
    Tolm::WString fontName;
    int alignment = 0;
    Tolm::Image* image = nullptr;
    Tolm::Rect iconRect;
    int countdownMs = 0;
    EndTest* endTest = nullptr;
    uint8_t pulse = 1;
};

class NotificationBubble {
public:
    NotificationBubble() { reset(); }

    void reset();
    void show(const NotificationDesc& desc);
    // One 10 ms tick.
    void update();
    void draw();

    Tolm::Image* image = nullptr;
    Tolm::Rect iconRect;
    Tolm::WString text;
    Tolm::WString fontName;
    Tolm::Rect textRect;
    // 1 left, 0 centred, -1 right.
    int alignment = 0;
    uint8_t pulse = 1;
    float pulseAmplitude = 0.025f;
    float pulsePhase = 0.0f;
    EndTest* endTest = nullptr;  // not owned
    float visibility = 0.0f;
    uint8_t active = 0;
    // -1 once run out.
    int countdownMs = 0;
};
