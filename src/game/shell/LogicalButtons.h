#pragma once
// The logical buttons of a player (see PlayerControls), each numbered once here: the readers of
// the mouse, the keyboard and the pads fill them by these names, and the level, the weapons, the
// GUI and the screens ask for them by these names. Where screens read a button in a role of
// their own, that role's name stands at the end, bound to the button's number.

// The weapons.
constexpr int kButtonFire = 0;
constexpr int kButtonAltFire = 1;  // no device sets it; a weapon with alternative fire reads it
constexpr int kButtonThrow = 2;
constexpr int kButtonReload = 3;
// The level's pause, which opens the options screen above it.
constexpr int kButtonPause = 5;
// The GUI.
constexpr int kButtonSelect = 6;
constexpr int kButtonBack = 7;
constexpr int kButtonAccept = 8;
constexpr int kButtonOtherPadExtra = 10;  // only a pad with another button layout sets it
constexpr int kButtonDown = 11;
constexpr int kButtonUp = 12;
constexpr int kButtonLeft = 13;
constexpr int kButtonRight = 14;
// The quick-time event's gestures, asked as kButtonGestureLeft + the gesture (0 to 4).
constexpr int kButtonGestureLeft = 15;
constexpr int kButtonGestureRight = 16;
constexpr int kButtonGestureDown = 17;
constexpr int kButtonGestureUp = 18;
constexpr int kButtonGestureJump = 19;
// Switches the player's control schema; no device sets it.
constexpr int kButtonSchema = 20;
// Taking cover, asked as kButtonCoverLeft + the side (0 left, 1 down, 2 right).
constexpr int kButtonCoverLeft = 21;
constexpr int kButtonCoverDown = 22;
constexpr int kButtonCoverRight = 23;
// The options screen's pad: a setting's step down and up, and back to the main menu.
constexpr int kButtonStepDown = 24;
constexpr int kButtonStepUp = 25;
constexpr int kButtonBackToMenu = 26;
constexpr int kButtonPadExtra = 27;  // set by the pads, read by nothing
// Keys F1 to F4 are kButtonFunctionKeys + 0 to 3.
constexpr int kButtonFunctionKeys = 28;

// Roles screens give to the buttons above.
constexpr int kButtonToggle = kButtonThrow;  // a screen's own: set default, statistics, achievements
constexpr int kButtonSkip = kButtonAccept;   // skips a cutscene in a level
constexpr int kButtonReset = kButtonAccept;  // the upgrade tree's reset
