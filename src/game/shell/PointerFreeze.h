#pragma once
// Whether the level holds the pad pointers still (while its player overlay and sign-in run).
// The controls ask through this one function; it answers false until a level exists.
bool levelPointerFrozen();
