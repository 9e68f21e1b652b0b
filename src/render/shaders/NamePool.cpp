/*
 * Builds the shared name pool on first use, once for all threads.
 */
#include "render/shaders/NamePool.h"

namespace Tolm_render {

Tolm::StringPool& renderNamePool() {
    static Tolm::StringPool pool;
    return pool;
}

}  // namespace Tolm_render
