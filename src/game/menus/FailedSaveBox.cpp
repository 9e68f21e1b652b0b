#include "game/menus/FailedSaveBox.h"

#include <cerrno>
#include <cstring>

#include "engine/strings/WideNarrow.h"
#include "game/menus/PopupModul.h"
#include "game/profiles/FailedSaves.h"
#include "game/shell/Localisation.h"

namespace {

// The reason as the player can act on it: make room, or make the folder writable. Any other
// cause is told in the system's words, which name it best.
Tolm::WString reason(int cause) {
    switch (cause) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return Tolm::localisation.text(u"SAVE_FAILED_DISK_FULL");
    case EROFS:
    case EACCES:
    case EPERM: return Tolm::localisation.text(u"SAVE_FAILED_READ_ONLY");
    default: break;
    }
    char buffer[256];
    // GNU strerror_r: the text may be a static string rather than the buffer.
    return Tolm::widen(strerror_r(cause, buffer, sizeof buffer));
}

}  // namespace

Tolm::WString failedSaveMessage(int cause) {
    Tolm::WString message = Tolm::localisation.text(u"SAVE_FAILED");
    static constexpr Tolm::WStringView kReason = u"<reason>";
    const size_t at = message.find(kReason);
    if (at != Tolm::WString::npos) message.replace(at, kReason.size(), reason(cause));
    return message;
}

void tellOfFailedSave(PopupModul& popup, Modul* parent) {
    const int cause = takeUntoldFailedSave();
    if (cause == 0) return;
    popup.showOneButton(failedSaveMessage(cause), Tolm::localisation.text(u"Ok"), parent, true, false, false, true);
}
