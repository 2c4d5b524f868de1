// The heads-up display: darkened edges, radar, score and lives.
#pragma once
#include <cstdint>
#include "hud/font.h"

constexpr uint16_t HUD_COLOUR = 511;  // RAMP_ADD, lit segments add 63, unlit ones 7
constexpr float RADAR_RANGE = 4096.0f;
constexpr SegmentGlyph LIFE_GLYPH = 0x98;  // one life; also the own-ship mark

extern const SegmentGlyph OPPONENT_LABEL[4];  // marks ship 1 on the radar
extern const SegmentGlyph TITLE_LABEL[4];     // the game's name, top centre
extern const SegmentGlyph MARK_LABEL[3];

// Once per frame, after the scene and before the status line.
void drawHud();
// Darkens the top third and the bottom sixteenth of the frame.
void darkenScreenEdges();
// The pyramid marker of one live rock.
void drawRadarRock(int32_t slot);
// A pixel text centred on the radar position of world point (x, z), fading towards the edge.
void drawRadarMarker(const SegmentGlyph* text, float x, float z);
// A line between two pixels; nothing unless both ends lie inside the frame.
void drawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t col);
