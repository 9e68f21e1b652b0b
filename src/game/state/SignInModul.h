#pragma once
// The sign-in screen belongs to the profiles.
#include "game/profiles/SignInModul.h"
