#include "render/DrawStats.h"

namespace Tolm_render {

DrawStats drawStats;

}  // namespace Tolm_render
