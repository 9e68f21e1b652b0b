#pragma once
// The loading screen's modes (LoadingModul::show), each spelt once here so that a caller and the
// screen cannot disagree on a letter. The texts are the game's own.

// The program's start: two logos, the menu music, then the loading background.
inline constexpr char kLoadModeStarting[] = "STARTING";
// A level: the level background, a rotating hint, the HUD help and one page of control help per
// active player; once loaded the player presses select to go on.
inline constexpr char kLoadModeInGame[] = "INGAME";
// Back from a level to the menus: the loading background.
inline constexpr char kLoadModeAfterGame[] = "AFTERGAME";
