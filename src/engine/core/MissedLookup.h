#pragma once
// A lookup by name into the game's data that found nothing: a text key, a layout element or
// helper, a font, a sound, an image, a model, a shader, an archive entry. What the lookup gives
// on a miss stays as it was ("NULL", an empty rectangle, no image); the miss is only made
// visible, as one log line the first time its text comes up:
//   Not in the data: texts.dat (en) has no "head BONUS NAME"
// Every such line begins with kMissedLookupMark, so that a run can find each one in the game's
// log and fail on it. A lookup made on purpose to learn whether a thing exists logs nothing: it
// goes through the quiet call of its kind, which names its reason from LookupProbes.h.
#include <string>
#include <string_view>
#include <vector>

namespace Tolm {

inline constexpr char kMissedLookupMark[] = "Not in the data: ";

// Logs kMissedLookupMark + `<where> has no "<name>"` as a warning, the first time that text
// comes up in the process; later calls with the same text log nothing. Safe from any thread:
// the loader's thread looks things up too.
void logMissedLookup(std::string_view where, std::string_view name);
// The texts logged so far (without the mark), in the order they were first logged.
std::vector<std::string> missedLookups();

}  // namespace Tolm
