#pragma once
// Helpers the weapon instance files share.
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"

class PlayerInfo;
class WeaponInstance;
struct ProjectileDef;

namespace Tolm {
class Object;
}

PlayerInfo& weaponPlayerInfo(int player);
bool modelReady(Tolm::Object* model);
// The first three rows of the camera as an affine transform.
Tolm::Matrix34 cameraMatrix34(const Tolm::Matrix44& camera);
// The weapon's projectile definition; null when its name has none.
const ProjectileDef* weaponProjectile(const WeaponInstance& weapon);
