// The combat manager's projectiles: launch, flight with bounces, explosion.
#include "game/combat/Mechanic.h"

void Mechanic::spawnProjectile(int, int, int) {}

int Mechanic::projectileIndex(const std::string& name) const { return ::projectileIndex(projectileDefs, name); }

void Mechanic::updateProjectile() {}

void Mechanic::drawProjectiles() {}

void Mechanic::clearProjectiles() { projectiles.clear(); }
