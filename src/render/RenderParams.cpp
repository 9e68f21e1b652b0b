/*
 * Defines the global parameter object and its note, both under the kRenderParams static order.
 */
#include "render/RenderParams.h"

#include "engine/core/StaticOrder.h"

namespace Tolm {

TOLM_STATIC_ORDER(kRenderParams) RenderParams renderParams;
namespace {
TOLM_STATIC_ORDER(kRenderParams) StaticNote paramsNote("render parameters");
}  // namespace

}  // namespace Tolm
