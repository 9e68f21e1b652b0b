#pragma once
// The renderer's name pool: parameter names are interned so that equal names are the same
// pointer and compare by address. Safe from the main and the loader threads at once.
#include "engine/strings/StringPool.h"

namespace Tolm_render {

Tolm::StringPool& renderNamePool();

// The pool's stored copy of the name; the same pointer for every equal name. Null stays null.
inline const char* internName(const char* name) { return renderNamePool().intern(name); }

}  // namespace Tolm_render
