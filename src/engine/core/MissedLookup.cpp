/*
 * Warns once for each distinct failed lookup and keeps the messages in first-seen order, using a
 * set to spot repeats and a vector for the order.
 */
#include "engine/core/MissedLookup.h"

#include <mutex>
#include <set>

#include "engine/core/Log.h"

namespace Tolm {

namespace {

struct Missed {
    std::mutex mutex;
    std::set<std::string, std::less<>> seen;
    std::vector<std::string> inOrder;
};

// Made on first use: lookups run from the static constructors of the game's objects too.
Missed& missed() {
    // Never deleted, so lookups during static destruction still find it.
    static Missed* const theMissed = new Missed;
    return *theMissed;
}

}  // namespace

void logMissedLookup(std::string_view where, std::string_view name) {
    std::string text;
    // The 10 covers the nine characters before the name and the closing quote.
    text.reserve(where.size() + name.size() + 10);
    text.append(where).append(" has no \"").append(name).append("\"");
    Missed& all = missed();
    {
        const std::lock_guard<std::mutex> lock(all.mutex);
        if (!all.seen.insert(text).second) return;
        all.inOrder.push_back(text);
    }
    // Logged after the lock is released, so slow output does not hold up other lookups.
    logWarning(engineLog, "%s%s\n", kMissedLookupMark, text.c_str());
}

std::vector<std::string> missedLookups() {
    Missed& all = missed();
    const std::lock_guard<std::mutex> lock(all.mutex);
    return all.inOrder;
}

}  // namespace Tolm
