#pragma once
// The renderer's name pool: parameter names are interned so that equal names are the same
// pointer and compare by address. Safe from the main and the loader threads at once.
namespace Tolm_render {

// The pool's stored copy of the name; the same pointer for every equal name. Never null.
const char* internName(const char* name);

}  // namespace Tolm_render
