// The level's frame, in its fixed order: the death camera's model, the timers, the quick-time
// prompt, the world with particles, combat and flares, the letterbox and vignette, the
// damage marks, the on-camera assets, the HUD, the prompts and subtitle, the fade and the
// shared notices.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/level/LevelHudLists.h"
#include "game/level/ScreenOverlay.h"
#include "game/particles/ParticleImageSink.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "scene/object/Object.h"

namespace Level {

namespace {

constexpr unsigned kFreeCameraKey = 9;
constexpr unsigned kClockKey = 32;

Tolm::Matrix34 rows34(const Tolm::Matrix44& m) {
    Tolm::Matrix34 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) out.m[r][c] = m.m[r][c];
    return out;
}

Tolm::Matrix44 freeCameraMatrix(const Tolm::FreeCamera& camera) {
    const Tolm::Vec3 f = camera.forward();
    const Tolm::Vec3 u = camera.up();
    const Tolm::Vec3 p = camera.position();
    Tolm::Matrix44 m = Tolm::Matrix44{};
    m.m[0][0] = f.x, m.m[1][0] = f.y, m.m[2][0] = f.z;
    m.m[0][2] = u.x, m.m[1][2] = u.y, m.m[2][2] = u.z;
    m.m[0][3] = p.x, m.m[1][3] = p.y, m.m[2][3] = p.z;
    return m;
}

}  // namespace

Tolm::Matrix34 Level::deathModelPlacement() {
    Tolm::Matrix44 railCamera = Tolm::Matrix44{};
    float fov = cameraFov;
    // The rail is sampled at its frame, as the tick places the camera, not at the clock's seconds.
    const float railFrame = cameraModel >= 0 ? map.modelFrameRate(cameraModel) * levelClock : 0.0f;
    map.getCameraFromNode(railFrame, cameraModel, cameraNode.c_str(), &railCamera, &fov);
    Tolm::Matrix44 deathCamera = Tolm::Matrix44{};
    if (deathModel != nullptr)
        deathModel->getCameraFromNode(deathModel->fps() * deathCamTime, "DeathCam", &deathCamera, &fov,
                                      Tolm::screenAspect);
    deathCamera.m[0][0] = -deathCamera.m[0][0];
    return rows34(railCamera * deathCamera);
}

void Level::render() {
    if (combat) combat->refreshColliders();

    if (deathCamActive && deathModel != nullptr) {
        const Tolm::Matrix34 world = deathModelPlacement();
        deathModel->draw(&world, deathModel->fps() * deathCamTime, "111111111", 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr,
                         0);
    }
    if (endCountdown > 0.0f) drawCountdown(endCountdown, u"Time Left");
    if (demolitionActive || stageCountdownActive) {
        drawCountdown(challengeCountdown, u"Demolition Time");
        tally(HudItem::ChallengeCountdown);
        if (demolitionActive) {
            Tolm::Rect bar = layoutRect(*this, u"HELPER_DamageLevel");
            // A challenge without a target shows an empty bar rather than an endless one.
            bar.width *= demolitionTarget > 0.0f ? demolitionDamage / demolitionTarget : 0.0f;
            painter->image(hudAssets.damageLevelBg.image, layoutRect(*this, u"HELPER_DamageLevelBG"), kWholePart,
                           kWhite, kHudBlend);
            painter->image(hudAssets.damageLevel.image, bar, kWholePart, kWhite, kHudBlend);
        }
    }
    if (combat) combat->drawQuickTimeEvent();

    if (freeCam && Tolm::keyDown(kFreeCameraKey) && !Tolm::keyWasDown(kFreeCameraKey))
        freeCameraAllowed = !freeCameraAllowed;
    const Tolm::Matrix44 view = freeCam && freeCameraAllowed ? freeCameraMatrix(freeCamera) : camera;
    drawWorld(view);
    const Tolm::Vec3 eye{view.m[0][3], view.m[1][3], view.m[2][3]};
    drawFlares(eye);
    drawLevelItems();
    for (OnCameraAsset& asset : onCameraAssets)
        if (asset.draw(view)) tally(HudItem::OnCameraAsset);
    applyCamera(view);

    if (hudShown)
        drawHud(eye.x, eye.y, eye.z);
    else {
        painter->typewriter(filmText, u"FILM_INFO");
        if (filmText.revealed() > 0 && filmText.alpha() > 0.0f) tally(HudItem::FilmTextHudHidden);
    }
    if (skipOffered)
        painter->text(Tolm::localisation.text(u"PC_Skip Cutscene"), u"WhiteStd", layoutRect(*this, u"HELPER_Cutscene"), -1,
                      true, kWhite);
    if (!subtitle.empty()) {
        painter->text(subtitle, u"InGameSubtitles", layoutRect(*this, u"HELPER_GameAditionalInfo"), 0, true, kWhite);
        tally(HudItem::Subtitle);
    }
    drawLetterboxBands();
    if (fadeValue > 0.05f)
        painter->image(blackImage, {-Tolm::screenAspect, -1.0f, 2.0f * Tolm::screenAspect, 2.0f}, kWholePart,
                       withAlpha(kWhite, fadeValue), kHudBlend);
    GameState::instance()->drawOverlay();
}

void Level::drawCountdown(float seconds, const char16_t* info) {
    painter->image(hudAssets.countdownTimerBkg.image, layoutRect(*this, u"HELPER_CountdownTimerBkg"), kWholePart,
                   withAlpha(kWhite, 0.85f), kHudBlend);
    painter->text(clockText(seconds), u"Count_Down_Timer_Font", layoutRect(*this, u"HELPER_CountDownTimer"), 1, true,
                  kWhite);
    painter->text(Tolm::localisation.text(info), u"Count_Down_Timer_Font",
                  layoutRect(*this, u"HELPER_CountDownTimerInfo"), -1, true, kWhite);
}

void Level::drawWorld(const Tolm::Matrix44& view) {
    applyCamera(view);
    map.render(view, levelClock, hiddenLayers);
    ParticleImageSink sink;
    particles.draw(rows34(view), sink);
    if (combat) combat->render(*this);
}

void Level::drawFlares(const Tolm::Vec3& eye) {
    const float cameraFrame = map.modelFrameRate(cameraModel) * levelClock;
    const float farPlane = distances.lightFarPlane;
    FlareView flareView = FlareView::fromEngine();
    const Tolm::Rect picture = pictureArea();
    flareView.pictureTop = picture.y;
    flareView.pictureBottom = picture.y + picture.height;
    for (size_t i = 0; i < flareInstances.size(); ++i) {
        const FlarePlacement& placement = flareInstances[i];
        if (placement.flare < 0 || static_cast<size_t>(placement.flare) >= flares.size()) continue;
        const float frame = placement.node.model == cameraModel
                                ? cameraFrame
                                : map.modelFrameRate(placement.node.model) * levelClock;
        Tolm::Matrix34 node;
        map.nodeMatrix(node, placement.node, frame);
        const Tolm::Vec3 position{node.m[0][3], node.m[1][3], node.m[2][3]};
        const Tolm::Vec3 d = position - eye;
        if (i > 0 && d.x * d.x + d.y * d.y + d.z * d.z > farPlane * farPlane) continue;
        flares[static_cast<size_t>(placement.flare)].update(eye, position, timeSinceStart, map.output(), flareView);
    }
}

Tolm::Rect Level::pictureArea() const {
    const Tolm::Rect layout = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
    return {-Tolm::screenAspect, layout.y, 2.0f * Tolm::screenAspect, layout.height};
}

// The letterbox bands lie wholly off a screen as wide as the canvas or wider. On a narrower
// one each reaches from the canvas to the screen's edge, however far that is, so that no world
// shows beyond it. Drawn over everything the level draws in its picture (blood, life bars,
// pop-ups, the crosshair's arms, texts), which is so cut at the picture's edge as a 16:9
// screen cuts it at its own.
void Level::drawLetterboxBands() {
    for (float top : {-0.3f, 1.0f}) {
        Tolm::Rect band = Tolm::canvasToScreen({0.0f, top, 1.0f, 0.3f}, Tolm::kUiScale);
        if (offScreen(band, Tolm::screenAspect)) continue;
        if (top < 0.0f) {
            const float bottom = band.y + band.height;
            band.y = std::min(band.y, -1.0f);
            band.height = bottom - band.y;
        } else {
            band.height = std::max(band.height, 1.0f - band.y);
        }
        painter->image(blackImage, band, kWholePart, kWhite, kHudBlend);
    }
}

// The vignette, the viewer's clock, the damage directions and the blood.
void Level::drawLevelItems() {
    // The world fills a screen wider than the layout to its sides, and its edges are the
    // screen's: the vignette is stretched to them.
    Tolm::Rect vignetteRect = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
    if (vignetteRect.width < 2.0f * Tolm::screenAspect) {
        vignetteRect.x = -Tolm::screenAspect;
        vignetteRect.width = 2.0f * Tolm::screenAspect;
    }
    vignetteRing.draw(*painter, vignette, vignetteRect, kWhite, kHudBlend);
    if (editMode && !screenMode)
        painter->text(clockText(levelClock), u"WhiteStd", {-1.0f, -0.9f, 0.1f, 1.0f}, 1, false, kWhite);
    if (Tolm::keyDown(kClockKey))
        std::printf("AKTUALNY CZAS: %s \n", Tolm::narrow(clockText(levelClock)).c_str());
    lastRenderMs = Tolm::clockMs();

    for (const DamageIndicator& d : damageIndicators)
        if (const HudHelper* hit = hudEntry(hudAssets.hit, kHitSides, d.side))
            painter->image(hit->image, hit->rect, kWholePart, withAlpha(kWhite, std::min(d.time, 1.0f)), kHudBlend);
    for (size_t i = 0; i < bloodSplats.size() && i < bloodSplatTimes.size(); ++i) {
        const BloodSplat& splat = bloodSplats[i];
        const HudHelper* mark = hudEntry(hudAssets.hitMark, kBloodMarks, int64_t{splat.variant} + 1);
        if (mark == nullptr) continue;
        const Tolm::Rect& size = mark->rect;
        painter->image(mark->image,
                       {splat.x - size.width / 2.0f, splat.y - size.height / 2.0f, size.width, size.height},
                       kWholePart, withAlpha(kWhite, bloodSplatTimes[i]), kHudBlend);
    }
}

}  // namespace Level
