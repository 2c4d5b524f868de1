// The sky and ground planes, drawn into the pixels the objects left free.
#pragma once

void drawSky();
void drawGround();
