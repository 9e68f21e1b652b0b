#pragma once
// Where the running test program keeps the frames it reads back. The device fixtures that
// write them are compiled once for every render test program; each program names its own
// folder under <build>/tests/pictures by compiling PictureFolder.cpp with TOLM_PICTURE_DIR.
namespace Tolm_render::Test {

const char* pictureFolder();

}  // namespace Tolm_render::Test
