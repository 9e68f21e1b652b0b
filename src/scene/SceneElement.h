#pragma once
// Every element the scene builder hands back to a loader starts with its kind, so a handle
// that a later record names can be checked before it is used as the element it claims to be.
#include <cstdint>

#include "loader/Handle.h"

namespace Tolm {

enum class SceneElementKind : std::uint8_t { Texture, Material, Mesh, Node };

struct SceneElement {
    explicit SceneElement(SceneElementKind kind) : elementKind(kind) {}
    SceneElementKind elementKind;
};

inline Loader::Handle toHandle(SceneElement* element) { return static_cast<Loader::Handle>(element); }

// The element behind a handle when it has the wanted kind; null otherwise.
template <typename T>
T* elementFromHandle(Loader::Handle handle) {
    auto* element = static_cast<SceneElement*>(handle);
    if (!element || element->elementKind != T::kElementKind) return nullptr;
    return static_cast<T*>(element);
}

}  // namespace Tolm
