#pragma once
// The two loader factories. Each returns a new loader owned by the caller (null when memory
// runs out); the caller keeps the file open until the loader is deleted.
#include "engine/files/IFile.h"
#include "loader/tdn/KeyReductionOptions.h"
#include "loader/tdn/Loader3DN.h"
#include "loader/xdn/LoaderXDN.h"

namespace Loader {

// An XDN loader over file, positioned at the XDN magic (or a "CooC" file's content).
LoaderXDN* createLoaderXDN(Tolm::IFile* file);

// A raw 3DN loader over file. optionWord is stored only (4 in render mode 4, else 1);
// loadTextures reports textures; options (not owned, may be null) drive key reduction and
// receive its byte counts.
Loader3DN* createLoader3DN(Tolm::IFile* file, int optionWord, bool loadTextures, KeyReductionOptions* options);

}  // namespace Loader
