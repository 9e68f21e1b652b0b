#pragma once
// Whether the level holds the pad pointers still (while its player overlay and sign-in run).
// The controls ask through this one function; the running level binds its flag, and without
// one it answers false.
bool levelPointerFrozen();
void bindPointerFreeze(const bool* flag);
const bool* pointerFreezeSource();
