#pragma once
// The picture the players' pointers are held on, and where a pointer's tip is drawn on it.
#include "engine/math/Screen.h"
#include "engine/math/Vector.h"

// The innermost screen's picture (Modul::pictureArea), or the 16:9 layout's area outside every
// screen's loop.
Tolm::Rect pointerPicture();
// The pointer may rest on the picture's edges: on the right and bottom ones, the far sides of its
// last column and row, and, on a screen whose picture's sides fall inside pixels, on a pixel
// the picture covers only in part. A tip drawn there is kept on the first or last pixel wholly
// inside the picture, so that it stays in sight (not beyond the screen, on a band beside or
// below the picture, or cut off with the part of a pixel the picture leaves out).
Tolm::Vec2 tipInPicture(Tolm::Vec2 pointer, const Tolm::Rect& picture);
