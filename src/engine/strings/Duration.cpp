/*
 * Splits a count of seconds by integer division and joins the parts as text.
 */
#include "engine/strings/Duration.h"

#include "engine/strings/NumberText.h"

namespace Tolm {

WString formatDuration(int seconds) {
    const int hours = seconds / 3600;
    // For 3661, 61 whole minutes less 60 leave 1.
    const int minutes = seconds / 60 - 60 * hours;
    const int rest = seconds % 60;
    WString text;
    if (hours > 0) text += toWString(hours) + u"h ";
    if (minutes > 0 || hours > 0) text += toWString(minutes) + u"m ";
    text += toWString(rest) + u"s";
    return text;
}

}  // namespace Tolm
