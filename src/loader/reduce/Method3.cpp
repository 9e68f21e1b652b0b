#include <utility>
#include <vector>

#include "loader/reduce/LinearMethod.h"

namespace Tolm {

int Method3::chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const {
    // Spans are processed left half first, as the recursive description reads; an explicit
    // stack keeps long tracks off the call stack.
    std::vector<std::pair<int, int>> pending{{0, fit.frames() - 1}};
    while (!pending.empty()) {
        const auto [lo, hi] = pending.back();
        pending.pop_back();
        if (hi - lo < 2 || fit.spanWithin(lo, hi, tolerance)) continue;
        const int middle = lo + (hi - lo) / 2;
        isKey[static_cast<std::size_t>(middle)] = 1;
        pending.emplace_back(middle, hi);
        pending.emplace_back(lo, middle);
    }
    return -1;
}

}  // namespace Tolm
