// The heads-up display: darkened edges, radar, score and lives.
#pragma once
#include <cstdint>
#include "hud/font.h"

constexpr uint16_t HUD_COLOUR = 511;
constexpr float RADAR_RANGE = 4096.0f;

void drawHud();
void darkenScreenEdges();
void drawRadarRock(int32_t slot);
void drawRadarMarker(const SegmentGlyph* text, float x, float z);
void drawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t col);
