// State packets: sending within the byte budget, receiving and merging.
#pragma once
#include <cstdint>

constexpr uint16_t STATE_PACKET_TAG = 0x01CE;
constexpr int32_t PACKET_OVERHEAD_BYTES = 28;

void sendState();
void receiveStates();
