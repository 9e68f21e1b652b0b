/*
 * Checks a five-byte header before storing either size, so a missing, short or malformed file
 * leaves the texture's earlier size.
 */
#include "FakeRender.h"

#include "engine/files/IFile.h"

namespace TolmTest {

bool FakeRenderTexture::reload(Tolm::IFile* file) {
    uint8_t header[5] = {};
    if (file == nullptr || file->read(header, 5) != 5) return false;
    if (header[0] != 'T' || header[1] != 'E' || header[2] != 'X' || header[3] == 0 || header[4] == 0) return false;
    width_ = header[3];
    height_ = header[4];
    return true;
}

}  // namespace TolmTest
