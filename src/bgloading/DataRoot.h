#pragma once
// The data root folder the game chose at start-up ("data", or a lower texture-quality copy of
// it); texture names from data files are looked up under it. "data" until the game sets it.
#include <string>

namespace Tolm {

std::string dataRoot();
void setDataRoot(const std::string& root);

}  // namespace Tolm
