#pragma once
// Skinned meshes that share bones, with the bones in the order of their local indices.
#include <cstdint>
#include <vector>

namespace Loader {

struct BoneGroup {
    std::vector<int32_t> bones;   // bone list indices; position = local index
    std::vector<int32_t> meshes;  // mesh list indices
};

}  // namespace Loader
