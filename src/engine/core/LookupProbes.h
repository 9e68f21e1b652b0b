#pragma once
// The lookups the game makes on purpose to learn whether a thing exists, each with its reason.
// Their quiet calls take the row's Probe, so that no lookup goes quiet without a row here; every
// other lookup that finds nothing is logged (MissedLookup.h).
#include <array>

namespace Tolm {

enum class Probe {
    SubtitleKey,
    HintList,
    AchievementsCaption,
    GuestNameBeforeTexts,
    KeepAliveDotsFont,
    ModelEventScript,
    MissionTextsBeforePick,
    RanksHintBarButtons,
    SingleFileCheck,
    PackToolEntry,
};

// What a probe looks up.
enum class ProbedKind { TextKey, Font, ArchiveEntry, LayoutElement, LayoutHelper };

struct ProbeRow {
    Probe probe;
    ProbedKind kind;
    const char* lookup;  // what is looked up, and where
    const char* reason;  // why finding nothing is an answer rather than a fault
};

inline constexpr std::array kProbes = {
    ProbeRow{Probe::SubtitleKey, ProbedKind::TextKey, "a text key named after a voice of the level script",
             "a voice has a subtitle only when the texts hold its name; most sounds have none"},
    ProbeRow{Probe::HintList, ProbedKind::TextKey, "the text keys \"HINT n\" and \"HINT MISSION_N_n\" from 1 up",
             "the loading screen's hints run until the first number without a text"},
    ProbeRow{Probe::AchievementsCaption, ProbedKind::TextKey, "the text key \"PC_Achievements\" at a button's click",
             "a language without it has no achievements button, and every button's click asks"},
    ProbeRow{Probe::GuestNameBeforeTexts, ProbedKind::TextKey, "the text key \"Gosc\" at a player's reset",
             "the game state resets its players once before any language is loaded; the name is read again "
             "at sign-in"},
    ProbeRow{Probe::KeepAliveDotsFont, ProbedKind::Font, "the font \"WhiteStd\" of the keep-alive dots",
             "the dots run from the program's start, before the font table is built"},
    ProbeRow{Probe::ModelEventScript, ProbedKind::ArchiveEntry, "the event script \"<model>.ss\" beside an enemy's model",
             "a model without timed events has no script"},
    ProbeRow{Probe::MissionTextsBeforePick, ProbedKind::TextKey,
             "the text keys \"Mission 0 Title\" and \"Mission 0 Info\" of the briefing and the summary",
             "the start-up's load starts both screens before a mission is picked, when there is none to name"},
    ProbeRow{Probe::RanksHintBarButtons, ProbedKind::LayoutElement,
             "the ranks screen's buttons BTN_CHANGEPROFILE and BTN_LEVELSTATS",
             "the ranks screen disables the other menus' profile and statistics buttons, which its layout need "
             "not have"},
    ProbeRow{Probe::SingleFileCheck, ProbedKind::ArchiveEntry,
             "the files beside one that tolm-level check reads in an archive of its own",
             "the check reads a file alone; its reader's lookups of the level's other files find nothing"},
    ProbeRow{Probe::PackToolEntry, ProbedKind::ArchiveEntry, "the entry a user names to tolm-pack cat",
             "the tool answers a name the archive lacks itself"},
};

}  // namespace Tolm
