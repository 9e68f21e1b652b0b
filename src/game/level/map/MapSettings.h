#pragma once
// What the map reads of its level and of the start-up settings and tuning while it draws.
namespace Level {

// The level's six distance settings; script events change them during play.
struct LevelDistances {
    float aiDistance = 100.0f;
    // Kept squared: a script value of 2 is stored as 4.
    float lodDistanceFactor = 1.0f;
    // A far plane of 0 or less draws at any distance.
    float lodFarPlane = -1.0f;
    float lightFarPlane = -1.0f;
    // Kept squared.
    float destructibleDistanceFactor = 1.0f;
    float destructibleFarPlane = -1.0f;
};

// The settings that choose files and distances: qualities 0 (high) to 2 (low).
struct MapSettings {
    int scenePropertyQuality = 0;
    int levelOfDetail = 0;
    bool additionalShadows = false;
    // The stored (reciprocal) tuning values 199 and 200, by which medium and low detail
    // scale their distances.
    float lodScaleMedium = 1.0f;
    float lodScaleLow = 1.0f;

    // What a squared camera distance is multiplied by before a level of detail is chosen:
    // the square of the stored value for medium and low detail, so a file factor of 2 halves
    // the distance.
    float lodDistanceScale() const;

    // The settings and tuning in force.
    static MapSettings fromShell();
};

}  // namespace Level
