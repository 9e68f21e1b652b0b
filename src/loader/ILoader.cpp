/*
 * Gives the two optional receiver callbacks empty bodies, so a receiver may leave them out.
 */
#include "loader/ILoader.h"

namespace Loader {

void ILoader::IOnLoad::onSceneInfo(const PropertyList*) {}

void ILoader::IOnLoad::onLog(const char*) {}

}  // namespace Loader
