/*
 * Builds a gain matrix, stored row by row with one row per destination and one column per source,
 * that sends each source channel to speakers that exist. Column writes one source's gains by
 * stepping a stride through the rows, placeOne tries groups of speakers in order of preference
 * until one fits, and placeChannels then scales the whole matrix. foldToSpeakers supplies the bus
 * speaker order and decides which speakers count as present.
 */
#include "audio/SpeakerFold.h"

#include <algorithm>
#include <initializer_list>

namespace Tolm {
namespace {

using enum Speaker;

// Squared this is 0.5, so a channel split over two speakers keeps its power: 0.5 + 0.5 = 1.
constexpr float kFolded = 0.70710678f;

// One source channel's column of the matrix, written group by group.
class Column {
public:
    Column(const Speaker* to, const bool* present, int destinations, float* column, int stride)
        : to_(to), present_(present), destinations_(destinations), column_(column), stride_(stride) {}

    // Adds gain on every speaker of the group when the destination has them all.
    bool place(std::initializer_list<Speaker> group, float gain) {
        // Holds two rows because no group in placeOne names more than two speakers; a longer group
        // needs a larger array.
        int rows[2];
        int found = 0;
        for (Speaker speaker : group) {
            const int row = rowOf(speaker);
            if (row < 0) return false;
            rows[found++] = row;
        }
        // Gains are written only after every row is found, so a group that fails leaves the column
        // untouched for the next fallback.
        for (int i = 0; i < found; ++i) column_[rows[i] * stride_] += gain;
        return true;
    }

    // With no speaker present the column stays at zero and the channel is silent.
    void placeAnywhere() {
        for (int d = 0; d < destinations_; ++d) {
            if (present_[d]) {
                column_[d * stride_] += 1.0f;
                return;
            }
        }
    }

private:
    int rowOf(Speaker speaker) const {
        for (int d = 0; d < destinations_; ++d)
            if (present_[d] && to_[d] == speaker) return d;
        return -1;
    }

    const Speaker* to_;
    const bool* present_;
    int destinations_;
    float* column_;
    int stride_;
};

// Each || stops at the first group that fits, so only one group receives gain. A back left channel
// with no back or side left speaker lands on front left at 0.7071.
bool placeOne(Column& c, Speaker speaker) {
    switch (speaker) {
        case FrontLeft: return c.place({FrontLeft}, 1.0f) || c.place({FrontCentre}, 1.0f);
        case FrontRight: return c.place({FrontRight}, 1.0f) || c.place({FrontCentre}, 1.0f);
        case FrontCentre: return c.place({FrontCentre}, 1.0f) || c.place({FrontLeft, FrontRight}, kFolded);
        case LowFrequency:
            return c.place({LowFrequency}, 1.0f) || c.place({FrontLeft, FrontRight}, kFolded) ||
                   c.place({FrontCentre}, 1.0f);
        case BackLeft:
            return c.place({BackLeft}, 1.0f) || c.place({SideLeft}, 1.0f) || c.place({FrontLeft}, kFolded) ||
                   c.place({FrontCentre}, kFolded);
        case BackRight:
            return c.place({BackRight}, 1.0f) || c.place({SideRight}, 1.0f) || c.place({FrontRight}, kFolded) ||
                   c.place({FrontCentre}, kFolded);
        case SideLeft:
            return c.place({SideLeft}, 1.0f) || c.place({BackLeft}, 1.0f) || c.place({FrontLeft}, kFolded) ||
                   c.place({FrontCentre}, kFolded);
        case SideRight:
            return c.place({SideRight}, 1.0f) || c.place({BackRight}, 1.0f) || c.place({FrontRight}, kFolded) ||
                   c.place({FrontCentre}, kFolded);
        case BackCentre:
            return c.place({BackCentre}, 1.0f) || c.place({BackLeft, BackRight}, kFolded) ||
                   c.place({SideLeft, SideRight}, kFolded) || c.place({FrontLeft, FrontRight}, kFolded) ||
                   c.place({FrontCentre}, 1.0f);
    }
    return false;
}

}  // namespace

void placeChannels(const Speaker* from, int sources, const Speaker* to, const bool* present, int destinations,
                   float* matrix) {
    // Cleared first because place adds to what is there, and rows of absent speakers must stay at
    // 0.
    std::fill(matrix, matrix + destinations * sources, 0.0f);
    for (int s = 0; s < sources; ++s) {
        Column column(to, present, destinations, matrix + s, sources);
        if (!placeOne(column, from[s])) column.placeAnywhere();
    }
    float loudest = 0.0f;
    for (int d = 0; d < destinations; ++d) {
        float sum = 0.0f;
        for (int s = 0; s < sources; ++s) sum += matrix[d * sources + s];
        loudest = std::max(loudest, sum);
    }
    // Folding 5.1 to stereo gives front left 1 + 3 * 0.7071 = 3.1213, so its own gain becomes
    // 0.3204 and the folded ones 0.2265. Returning here also keeps an all-zero matrix from being
    // divided by 0.
    if (loudest <= 1.0f) return;
    for (int i = 0; i < destinations * sources; ++i) matrix[i] /= loudest;
}

void foldToSpeakers(int sources, int destinations, const float* levels, float* matrix) {
    static constexpr Speaker kBusSpeakers[kMaxOrderedChannels] = {FrontLeft, FrontRight, FrontCentre, LowFrequency,
                                                                  SideLeft,  SideRight,  BackLeft,    BackRight};
    const Speaker* order = waveChannelOrder(sources);
    // Keeps d inside kBusSpeakers and present; rows past the limit are not written, and an early
    // return below leaves the matrix untouched.
    destinations = std::min(destinations, kMaxOrderedChannels);
    if (order == nullptr || destinations < 1) return;
    bool present[kMaxOrderedChannels];
    for (int d = 0; d < destinations; ++d) present[d] = d < 2 || levels[d] != 0.0f;
    placeChannels(order, sources, kBusSpeakers, present, destinations, matrix);
}

}  // namespace Tolm
