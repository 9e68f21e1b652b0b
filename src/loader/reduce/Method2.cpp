#include <vector>

#include "loader/reduce/LinearMethod.h"

namespace Tolm {

namespace {

// Whether key k (between keys a and b) could be dropped, and what dropping it costs.
struct Removal {
    bool candidate = false;
    float cost = 0.0f;
};

// Every frame strictly between a and b must stay within tolerance by its own weight; the cost
// ranks candidates by the largest error weighted with the candidate's own frame.
Removal measure(const KeyFit& fit, int a, int k, int b, float tolerance) {
    Removal removal;
    float value[KeyFit::kMaxComponents];
    for (int f = a + 1; f < b; ++f) {
        fit.interpolate(a, b, f, value);
        if (fit.error(f, value) > tolerance) return removal;
        const float ranked = fit.error(f, value, k);
        if (ranked > removal.cost) removal.cost = ranked;
    }
    removal.candidate = true;
    return removal;
}

}  // namespace

int Method2::chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const {
    const int frames = fit.frames();
    std::vector<int> previous(static_cast<std::size_t>(frames)), next(static_cast<std::size_t>(frames));
    std::vector<Removal> removal(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) {
        isKey[static_cast<std::size_t>(f)] = 1;
        previous[static_cast<std::size_t>(f)] = f - 1;
        next[static_cast<std::size_t>(f)] = f + 1;
    }
    const auto remeasure = [&](int k) {
        if (k <= 0 || k >= frames - 1) return;
        const auto i = static_cast<std::size_t>(k);
        removal[i] = measure(fit, previous[i], k, next[i], tolerance);
    };
    for (int k = 1; k < frames - 1; ++k) remeasure(k);

    for (;;) {
        int best = -1;
        for (int k = next[0]; k < frames - 1; k = next[static_cast<std::size_t>(k)]) {
            const Removal& r = removal[static_cast<std::size_t>(k)];
            if (!r.candidate || r.cost > tolerance) continue;
            if (best < 0 || r.cost < removal[static_cast<std::size_t>(best)].cost) best = k;
        }
        if (best < 0) break;
        const auto b = static_cast<std::size_t>(best);
        const int before = previous[b], after = next[b];
        isKey[b] = 0;
        next[static_cast<std::size_t>(before)] = after;
        previous[static_cast<std::size_t>(after)] = before;
        remeasure(before);
        remeasure(after);
    }
    return -1;
}

}  // namespace Tolm
