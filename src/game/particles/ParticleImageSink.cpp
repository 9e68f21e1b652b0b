/*
 * Passes each quad to its image for drawing; one without an image is skipped.
 */
#include "game/particles/ParticleImageSink.h"

#include "draw2d/Image.h"

void ParticleImageSink::drawQuad(const ParticleQuad& quad) {
    if (quad.image) quad.image->drawQuad3D(quad.blendMode, quad.corners, quad.colour, quad.quadKind);
}
