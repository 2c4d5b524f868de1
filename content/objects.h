// The other ship, wrecks, shots and debris into the draw list.
#pragma once
#include <cstdint>
#include "render/camera.h"

constexpr int32_t BULLET_HEIGHT = 20;
constexpr int32_t BULLET_STREAK_TICKS = 8;
constexpr int32_t BULLET_COLOUR = 191;
constexpr int32_t SHIP_CULL_RADIUS = 128;

extern int32_t liveBulletCount;  // live bullets found by the last drawBullets

// Ship record (0, 1 or 8..15) at its position, heading + extra; other
// records leave t alone.
void placeShipTransform(int32_t ship, ViewTransform& t, uint16_t extra);
void drawShip(int32_t ship, const ViewTransform& camera);
void drawWrecks(const ViewTransform& camera);
void drawWreck(int32_t k, const ViewTransform& camera);
void drawBullets(const ViewTransform& camera);
void drawBullet(int32_t slot, const ViewTransform& camera);
void projectDebris(const ViewTransform& camera);
