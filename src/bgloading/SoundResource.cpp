/*
 * Fills a background-loaded sound by handing the opened file to its buffer.
 */
#include "bgloading/SoundResource.h"

bool SoundResource::load(Tolm::IFile* file) { return sound.load(file); }
