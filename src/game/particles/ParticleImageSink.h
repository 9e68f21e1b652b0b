#pragma once
// The game's particle quad sink: each quad becomes a 3D quad of its image in the current frame.
#include "game/particles/ParticleManager.h"

class ParticleImageSink final : public ParticleQuadSink {
public:
    void drawQuad(const ParticleQuad& quad) override;
};
