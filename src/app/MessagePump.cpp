#include <SDL.h>

#include <vector>

#include "app/Program.h"
#include "platform/window/SdlMessages.h"

namespace Tolm {

void pumpMessages() {
    std::vector<MessageRecord> records;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        records.clear();
        translateSdlEvent(event, records);
        for (const MessageRecord& record : records) windowProc(record);
    }
}

bool pumpUntilClosed() {
    pumpMessages();
    return !closeRequested();
}

}  // namespace Tolm
