#pragma once
// A small 3DN scene that exercises every reporting rule: animated texture transform, a
// self-illuminated material, meshes with and without positions, visibility, three texture
// channels, cameras, lights that become effects, bones with a skinned mesh, a child listed
// before its parent, and layers.
#include <cstdint>
#include <vector>

#include "loader/tdn/Scene3DN.h"

namespace XdnTest {

Loader::Scene3DN sampleModel3DN();
// The model as a 3DN file image.
std::vector<std::uint8_t> sampleFile3DN();
// A 3DN node matrix placing a node at (x, y, z): row-vector order, translation in elements
// 12 .. 14.
Tolm::Matrix44 place(float x, float y, float z);

}  // namespace XdnTest
