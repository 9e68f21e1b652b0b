// Camera-facing quads of the live particles and trail segments.
#include <cmath>

#include "game/particles/ParticleManager.h"

namespace {

// The quad's side axis: across the particle's axis as seen from the camera. When the axis
// points at the camera that cross product vanishes, so the camera's up and then the world's
// axes stand in.
Tolm::Vec3 sideAxis(const Tolm::Vec3& axis, const Tolm::Vec3& toCamera, const Tolm::Vec3& cameraUp) {
    // The candidates are tried in order and the first one not parallel to toCamera wins, so a
    // particle's own axis is used whenever it gives a direction.
    const Tolm::Vec3 candidates[] = {axis, cameraUp, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    for (const Tolm::Vec3& reference : candidates) {
        Tolm::Vec3 side = Tolm::cross(reference, toCamera);
        if (side.normalize() > 0.0f) return side;
    }
    // Reached when toCamera has no length, since each cross product is zero then. A fixed axis
    // still gives the quad a direction.
    return {0.0f, 1.0f, 0.0f};
}

void buildQuad(const ParticleEmitterDef& emitter, const ParticleEmitterInstance& instance, const Tolm::Vec3& position,
               const Tolm::Vec3& axis, float angle, float size, float alpha, const Tolm::Vec3& eye,
               const Tolm::Vec3& cameraUp, ParticleQuadSink& sink) {
    // Builds a frame at the particle: x points to the eye, y is the side axis, z completes it.
    // Both quad directions lie in the y-z plane, so the quad faces the eye whatever the angle.
    Tolm::Vec3 x = eye - position;
    x.normalize();
    const Tolm::Vec3 y = sideAxis(axis, x, cameraUp);
    Tolm::Vec3 z = Tolm::cross(x, y);
    z.normalize();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The frame turned about x by the angle.
    const Tolm::Vec3 up = y * c + z * s;
    const Tolm::Vec3 across = z * c - y * s;
    // The corners lie h either way from the centre, so an edge is half the size: size 2 gives h
    // 0.5 and an edge of 1.
    const float h = size / 4.0f;

    ParticleQuad quad;
    quad.image = emitter.image;
    quad.blendMode = emitter.blendMode;
    quad.quadKind = emitter.quadKind;
    // The corners run round the outline, not across it; a different order would fold the quad.
    quad.corners[0] = position + up * h - across * h;
    quad.corners[1] = position + up * h + across * h;
    quad.corners[2] = position - up * h + across * h;
    quad.corners[3] = position - up * h - across * h;
    // Additive quads carry their fade in the colour: colour 0.8 at alpha 0.5 becomes 0.4 with a
    // fourth component of 1. Other modes leave the colour whole and pass the fade as the fourth
    // component.
    if (emitter.blendMode == kBlendAdditive) {
        quad.colour[0] = instance.colour[0] * alpha;
        quad.colour[1] = instance.colour[1] * alpha;
        quad.colour[2] = instance.colour[2] * alpha;
        quad.colour[3] = 1.0f;
    } else {
        quad.colour[0] = instance.colour[0];
        quad.colour[1] = instance.colour[1];
        quad.colour[2] = instance.colour[2];
        quad.colour[3] = alpha;
    }
    sink.drawQuad(quad);
}

}  // namespace

void ParticleManager::draw(const Tolm::Matrix34& camera, ParticleQuadSink& sink) const {
    const Tolm::Vec3 eye = camera.column(3);
    const Tolm::Vec3 view = camera.column(0);
    const Tolm::Vec3 cameraUp = camera.column(2);

    for (int32_t i = 0; i < liveParticles_; ++i) {
        const Particle_Instance& p = particles_[static_cast<size_t>(i)];
        // Skips what lies behind the eye or level with it. Written as a negated test so that a NaN
        // position is skipped too.
        if (!(Tolm::dot(p.position - eye, view) > 0.0f)) continue;
        const ParticleEmitterDef& emitter = systems_[p.systemIndex].emitters[p.emitterIndex];
        const ParticleEmitterInstance& instance = instances_[p.instanceIndex];
        const float alpha = sampleParticleCurve(emitter.alphaCurve, p.remainingLife, p.totalLife, 1.0f);
        const float size = sampleParticleCurve(emitter.sizeCurve, p.remainingLife, p.totalLife, 1.0f) *
                           p.sizeFactor * instance.sizeScale;
        buildQuad(emitter, instance, p.position, p.axis, p.angle, size, alpha, eye, cameraUp, sink);
    }
    for (int32_t i = 0; i < liveTrails_; ++i) {
        const ParticleTrailSegment& t = trails_[static_cast<size_t>(i)];
        if (!(Tolm::dot(t.position - eye, view) > 0.0f)) continue;
        const ParticleEmitterDef& emitter = systems_[t.systemIndex].emitters[t.emitterIndex];
        const ParticleEmitterInstance& instance = instances_[t.instanceIndex];
        float alpha = t.alpha;
        // Alpha and size were fixed when the segment was made; only a smooth trail fades further.
        // With a lifetime of 2 and 0.5 left, a quarter of the alpha remains. Segments are appended
        // only for a lifetime above 0, so the divisor is not zero.
        if (emitter.smoothTrail) alpha *= t.remainingLife / emitter.trailLifetime;
        buildQuad(emitter, instance, t.position, t.axis, t.angle, t.size, alpha, eye, cameraUp, sink);
    }
}
