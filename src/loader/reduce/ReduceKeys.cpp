/*
 * Runs one key reduction over a model, in distance mode for method 1 and in fixed mode for any
 * other value, and writes the byte totals back into the options.
 */
#include <limits>

#include "loader/reduce/KeyReducer.h"
#include "loader/tdn/KeyReductionOptions.h"

namespace Loader {

namespace {

// Saturates instead of wrapping, so 3000000000 comes back as 2147483647.
std::int32_t clampToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

void reduceKeys(Scene3DN& model, KeyReductionOptions& options) {
    const bool thirdOnly = options.flagA != 0;
    const bool quiet = options.flagC != 0;
    std::int64_t before = 0, saved = 0;
    if (options.method == 1) {
        Tolm::KeyReducer reducer(options.tolerance, thirdOnly, quiet, model);
        reducer.run();
        before = reducer.keyBytes();
        saved = reducer.savedBytes();
    } else {
        Tolm::KeyReducer reducer(options.toleranceX, options.toleranceY, options.toleranceZ, thirdOnly, quiet, model);
        reducer.run();
        before = reducer.keyBytes();
        saved = reducer.savedBytes();
    }
    options.keyBytes = clampToInt32(before);
    // This is the size left, not the saving: 1200 bytes with 1060 saved gives 140. The subtraction
    // is done in 64 bits, before the clamp.
    options.reducedBytes = clampToInt32(before - saved);
}

}  // namespace Loader
