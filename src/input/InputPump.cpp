#include <SDL.h>

#include <vector>

#include "input/Devices.h"
#include "input/Input.h"
#include "input/Mouse.h"
#include "platform/window/SdlMessages.h"

namespace Tolm {

void pumpInput(intptr_t (*windowProcedure)(const MessageRecord&)) {
    // Local: the window procedure may pump again (the fatal assert does).
    std::vector<MessageRecord> records;
    SDL_Event event;
    beginMessageBatch(inputClock());
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_JOYDEVICEADDED || event.type == SDL_JOYDEVICEREMOVED) {
            handleDeviceEvent(event);
            continue;
        }
        if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERAXISMOTION ||
            event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYHATMOTION) {
            notePress(event);
            continue;
        }
        records.clear();
        translateSdlEvent(event, records);
        for (MessageRecord& record : records) {
            placeCapturedPointer(event, record);
            if (windowProcedure != nullptr) windowProcedure(record);
            translateWindowMessage(record);
        }
    }
    endMessageBatch();
    checkReleasedMouseButtons();
    recentreCapturedCursor();
    pollXInput();
    pollJoysticks();
    // Taken last, so that everything queued during this pump is applied in it.
    drainInputEvents(inputClock());
}

}  // namespace Tolm
