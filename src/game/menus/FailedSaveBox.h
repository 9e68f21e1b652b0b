#pragma once
// The box that tells the player that progress is not being saved, and why: shown by the flows
// between screens, over the menus, never in a level, so that no play is interrupted.
#include "engine/core/WideString.h"

class Modul;
class PopupModul;

// The box's text for a save that failed with the cause (an errno): "SAVE_FAILED" with its
// "<reason>" replaced by "SAVE_FAILED_DISK_FULL" (no room on the disk or under the quota),
// "SAVE_FAILED_READ_ONLY" (a read-only folder or one without permission), or the system's own
// text of the cause.
Tolm::WString failedSaveMessage(int cause);
// Shows the one-button box over the parent when a save failed this session and the player has
// not been told yet (takeUntoldFailedSave); nothing otherwise.
void tellOfFailedSave(PopupModul& popup, Modul* parent);
