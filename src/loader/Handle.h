#pragma once
// What a receiver hands back for an element it created. The loaders never look inside;
// null means no element was created.

namespace Loader {

using Handle = void*;

}  // namespace Loader
