/*
 * Creates the XDN and raw 3DN loaders with non-throwing new, so a failed allocation yields null
 * rather than an exception.
 */
#include "loader/xdn/LoaderFactory.h"

#include <new>

namespace Loader {

LoaderXDN* createLoaderXDN(Tolm::IFile* file) { return new (std::nothrow) LoaderXDN(file); }

Loader3DN* createLoader3DN(Tolm::IFile* file, int optionWord, bool loadTextures, KeyReductionOptions* options) {
    return new (std::nothrow) Loader3DN(file, optionWord, loadTextures, options);
}

}  // namespace Loader
