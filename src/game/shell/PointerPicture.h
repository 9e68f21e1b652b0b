#pragma once
// The picture the players' pointers are held on, and where a pointer's tip is drawn on it.
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"

// The innermost screen's picture (Modul::pictureArea), or the 16:9 layout's area outside every
// screen's loop.
Tolm::Rect pointerPicture();
// The pointer may rest on the picture's right and bottom edges, which are the far sides of its
// last column and row: a tip drawn there is kept on that last pixel so that it stays in sight
// (beyond the screen, or on the band beside or below the picture).
Tolm::Vec2 tipInPicture(Tolm::Vec2 pointer, const Tolm::Rect& picture);
