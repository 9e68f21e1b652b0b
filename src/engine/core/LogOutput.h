#pragma once
// Where the engine log's lines go (Log.h): standard output until set. A tool whose report holds
// the engine's messages sets its report here, so that the plain prints to standard output stay
// apart from them.
#include <cstdio>

namespace Tolm {

// From now on; null sets standard output again.
void setLogOutput(std::FILE* output);

}  // namespace Tolm
