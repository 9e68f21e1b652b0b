#pragma once
// The profile slots, queued loads and saves live with the profiles.
#include "game/profiles/ProfileList.h"
