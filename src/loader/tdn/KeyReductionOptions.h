#pragma once
// Settings and results of animation key reduction, owned by whoever creates a 3DN loader.
#include <cstdint>

namespace Loader {

class Scene3DN;

struct KeyReductionOptions {
    bool enabled = false;
    // Fixed tolerances of scale, rotation and translation (methods other than 1).
    float toleranceX = 0.0f;
    float toleranceY = 0.0f;
    float toleranceZ = 0.0f;
    // The distance factor of method 1.
    float tolerance = 0.0f;
    uint8_t method = 0;  // 1 = distance mode, anything else = fixed tolerances
    uint8_t flagA = 0;   // only the third strategy runs
    uint8_t flagB = 0;   // handed over, no effect
    uint8_t flagC = 0;   // quiet: no progress lines
    int32_t count = 0;   // handed over, no effect
    // Written by the reduction: bytes of all translation, scale and rotation keys before it,
    // and after it.
    int32_t keyBytes = 0;
    int32_t reducedBytes = 0;
};

// Runs the key reducer over the model's node tracks with these options and stores keyBytes
// and reducedBytes. Defined with the reducer.
void reduceKeys(Scene3DN& model, KeyReductionOptions& options);

}  // namespace Loader
