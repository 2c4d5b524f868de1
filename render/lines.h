// Lines and points in the draw list.
#pragma once
#include <cstdint>

void addLine(int32_t a, int32_t b, int32_t colour);
void addPoint(int32_t i, int32_t colour);
