// Test backend of platform/sockets.h: a copy's datagrams go to and come from
// queues that the test process fills and empties, instead of the network.
#pragma once
#include <cstdint>

// Queues a datagram for the copy's next reads, as if it came from address:port.
// False when the queue is full (the datagram is lost, as a full socket would lose it).
bool channelDeliver(uint32_t fromAddress, uint16_t fromPort, const uint8_t* bytes, int32_t length);
// Takes the oldest datagram the copy sent since the last call: its length, or
// -1 when there is none. Longer datagrams are cut to capacity.
int32_t channelTakeSent(uint8_t* bytes, int32_t capacity);
// Datagrams delivered but not yet read by the copy.
int32_t channelWaiting();
