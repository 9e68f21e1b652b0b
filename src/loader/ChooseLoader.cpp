/*
 * Reads the first four bytes of a model file, rewinds it and creates the matching loader. A null
 * file gives an empty result.
 */
#include "loader/ChooseLoader.h"

#include <cstdint>
#include <cstring>

#include "loader/xdn/LoaderFactory.h"
#include "loader/xdn/XdnFormat.h"

namespace Loader {

ModelLoader chooseModelLoader(Tolm::IFile* file, int optionWord, bool loadTextures, KeyReductionOptions* options) {
    ModelLoader result;
    if (!file) return result;
    unsigned char head[4] = {};
    const bool full = file->read(head, 4) == 4;
    // The loaders start from the beginning, so the probe must leave no trace in the position.
    file->seek(0);
    std::uint32_t magic = 0;
    std::memcpy(&magic, head, 4);
    if (full && magic == Xdn::kMagic) {
        result.loader.reset(createLoaderXDN(file));
    } else if (full && std::memcmp(head, "CooC", 4) == 0) {
        result.content.reset(Tolm::CompressedFile::create(file, 5));
        // The loader reads through content, which ModelLoader declares first so that it is
        // destroyed last.
        if (result.content) result.loader.reset(createLoaderXDN(result.content.get()));
    } else {
        result.loader.reset(createLoader3DN(file, optionWord, loadTextures, options));
    }
    return result;
}

}  // namespace Loader
