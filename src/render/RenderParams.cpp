#include "render/RenderParams.h"

namespace Tolm {

RenderParams renderParams;

}  // namespace Tolm
