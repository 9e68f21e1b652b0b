#pragma once
// The results screens finish with (Modul::run's answer) and the pop-up's answers, each spelt once
// here, so that a screen returning one and the flow comparing it cannot disagree on a letter.
// The texts are the game's own; under each is the screen that returns it.

// Any screen: the game state's main player changed (a pad left, another signed in), and the
// screen was left for the main menu.
inline constexpr char16_t kResultMainPlayerChanged[] = u"MAINPLAYER_CHANGED";
// The sign-in, the login dialog, the credits, the story, the calibration, the no-controller box.
inline constexpr char16_t kResultDone[] = u"DONE";
// The ranks, achievements, hall-of-fame and upgrade-tree screens, the demo's debriefing.
inline constexpr char16_t kResultBack[] = u"BACK";
// The ranks screen: its achievements page.
inline constexpr char16_t kResultAchievements[] = u"ACHIEVEMENTS";
// The main menu's choices; PLAY also from the mission summary and the demo's debriefing.
inline constexpr char16_t kResultPlay[] = u"PLAY";
inline constexpr char16_t kResultHall[] = u"HALL";
inline constexpr char16_t kResultRanks[] = u"RANKS";
inline constexpr char16_t kResultArmory[] = u"ARMORY";
inline constexpr char16_t kResultOptions[] = u"OPTIONS";
// The missions list and the options screen: back to the main menu.
inline constexpr char16_t kResultMainMenu[] = u"MAINMENU";
// The missions list: a mission was chosen.
inline constexpr char16_t kResultContinue[] = u"CONTINUE";
// The briefing: the mission starts, or back to the missions list.
inline constexpr char16_t kResultStart[] = u"START";
inline constexpr char16_t kResultMissionList[] = u"MISSIONLIST";
// The loading screen.
inline constexpr char16_t kResultLoadSuccessful[] = u"Load Successful";
// The level: won, lost, lost to the "cannot kill" rule; END, also from the options screen and
// the demo's screens, leaves the mission.
inline constexpr char16_t kResultVictory[] = u"VICTORY";
inline constexpr char16_t kResultDefeat[] = u"DEFEAT";
inline constexpr char16_t kResultCannotKillDefeat[] = u"CANNOT_KILL_DEFEAT";
inline constexpr char16_t kResultEnd[] = u"END";
// The level in the level viewer, as the level editor ends it: play again after reloading the
// script and the edited map, or everything.
inline constexpr char16_t kResultReloadScript[] = u"RealoadSCR";
inline constexpr char16_t kResultReloadAll[] = u"RealoadALL";
// The demo's debriefing: its hall of fame.
inline constexpr char16_t kResultHighScores[] = u"HS";
// The demo's defeat screen: the demo's mission once more (or END).
inline constexpr char16_t kResultRestart[] = u"RESTART";
// The hall of fame run on its own, and the secret codes: closed.
inline constexpr char16_t kResultExit[] = u"EXIT";
// The calibration: the player's device went away.
inline constexpr char16_t kResultNoController[] = u"NO CONTROLLER";
// The start's loading screens: the first level could not be loaded.
inline constexpr char16_t kResultLoadFailed[] = u"LOAD_FAILED";
// The game flow itself, as the game leaves.
inline constexpr char16_t kResultBye[] = u"bye";

// The pop-up's answers: the button taken.
inline constexpr char16_t kAnswerLeft[] = u"LEFT";
inline constexpr char16_t kAnswerCenter[] = u"CENTER";
inline constexpr char16_t kAnswerRight[] = u"RIGHT";
