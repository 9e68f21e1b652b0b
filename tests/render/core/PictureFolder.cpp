/*
 * Hands out the picture folder compiled into this test program.
 */
#include "PictureFolder.h"

namespace Tolm_render::Test {

const char* pictureFolder() { return TOLM_PICTURE_DIR; }

}  // namespace Tolm_render::Test
