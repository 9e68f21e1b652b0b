#pragma once
// Picks the loader a model file's first four bytes call for: the XDN magic reads the file as
// XDN, "CooC" as XDN inside a compressed file, anything else (a file shorter than four bytes
// too) goes to the 3DN converter.
#include <memory>

#include "engine/files/CompressedFile.h"
#include "engine/files/IFile.h"
#include "loader/ILoader.h"
#include "loader/tdn/KeyReductionOptions.h"

namespace Loader {

struct ModelLoader {
    std::unique_ptr<Tolm::CompressedFile> content;  // the compressed file's view, when one is read
    std::unique_ptr<ILoader> loader;                // null when none could be made
};

// file stays the caller's and must outlive the result; it is read from position 0. The other
// arguments go to the 3DN converter (see createLoader3DN).
ModelLoader chooseModelLoader(Tolm::IFile* file, int optionWord, bool loadTextures, KeyReductionOptions* options);

}  // namespace Loader
