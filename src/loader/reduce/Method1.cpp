#include <vector>

#include "loader/reduce/LinearMethod.h"

namespace Tolm {

namespace {

// A span between two consecutive keys with its worst reproduced inner frame (the first one on
// equal errors); worst is -1 when the span has no inner frame.
struct Span {
    int lo;
    int hi;
    int worst;
    float error;
};

Span measure(const KeyFit& fit, int lo, int hi) {
    Span span{lo, hi, -1, 0.0f};
    float value[KeyFit::kMaxComponents];
    for (int f = lo + 1; f < hi; ++f) {
        fit.interpolate(lo, hi, f, value);
        const float error = fit.error(f, value);
        if (span.worst < 0 || error > span.error) {
            span.worst = f;
            span.error = error;
        }
    }
    return span;
}

}  // namespace

int Method1::chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const {
    // Spans stay in frame order, so the first span holding the largest error also holds the
    // first frame with that error. Only the two halves of a split span are measured again.
    std::vector<Span> spans{measure(fit, 0, fit.frames() - 1)};
    int keys = 2;
    for (;;) {
        std::size_t worstSpan = spans.size();
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].worst < 0) continue;
            if (worstSpan == spans.size() || spans[i].error > spans[worstSpan].error) worstSpan = i;
        }
        if (worstSpan == spans.size() || !(spans[worstSpan].error > tolerance)) break;
        const Span split = spans[worstSpan];
        isKey[static_cast<std::size_t>(split.worst)] = 1;
        ++keys;
        spans[worstSpan] = measure(fit, split.lo, split.worst);
        spans.insert(spans.begin() + static_cast<std::ptrdiff_t>(worstSpan) + 1, measure(fit, split.worst, split.hi));
    }
    return keys;
}

}  // namespace Tolm
