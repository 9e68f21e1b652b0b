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
// A tick's frames of the model: none while it loads. A rate of 0, below 0 or NaN from the
// model's file would never bring a recoil, a throw or a muzzle flash to its end frame (the gun
// would stay in its shot for good): such a model gets there at once.
float modelStep(Tolm::Object* model);
// The first three rows of the camera as an affine transform.
Tolm::Matrix34 cameraMatrix34(const Tolm::Matrix44& camera);
// The weapon's projectile definition; null when its name has none.
const ProjectileDef* weaponProjectile(const WeaponInstance& weapon);
