#pragma once
// The saves of the player's progress (the profile, its achievements, the leaderboard) that
// failed this session. Each failure is logged where it happens; the player is told of the
// first one only, once, the next time the menus can show a box (FailedSaveBox), so that a disk
// that stays full does not bring a box after every mission.

// Notes a failed save and its cause (an errno; 0, for a failure without one, counts as EIO).
// Only the session's first failure is kept; any after the player was told are left to the log.
void noteFailedSave(int cause);
// The cause of the session's first failed save while the player has not been told of it, and
// 0 otherwise. Taking it counts as telling: every later call answers 0.
int takeUntoldFailedSave();
// Forgets the session's failed saves and that the player was told (tests).
void resetFailedSaves();
