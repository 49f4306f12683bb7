// libFuzzer target: the receiving side of multiplayer (every reader of the protocol, and a
// host and a guest session fed packets, connections and disconnections built from the
// input), through to the game's queue and shared data. multiplayer_receiver.h holds it.
#include "multiplayer_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MultiplayerFuzz::Feed(data, size);
    return 0;
}
