// Replay files: the input of a run, step by step, as plain text (docs/replay-format.md).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Platform_Input.h"

struct RReplay {
    uint32_t seed = 0;
    bool hasSeed = false;
    // In delivery order; steps never go down.
    std::vector<std::pair<int64_t, RInputEvent>> events;
};

// Reads the text of a replay; `name` leads the error ("replay.txt:12: unknown event 'kye'").
// The limits of a replay file: its size, the length of one line and of the text of one
// event. A line written for the longest text (each byte escaped in four) still fits.
constexpr int64_t kMaxReplayBytes = 64 << 20;
constexpr size_t kMaxReplayText = 4096;
constexpr size_t kMaxReplayLine = 65536;

bool ParseReplay(const std::string& text, const std::string& name, RReplay& replay, std::string& error);
std::string FormatReplay(const RReplay& replay);
bool LoadReplay(const std::string& path, RReplay& replay, std::string& error);
bool SaveReplay(const std::string& path, const RReplay& replay);

// Appends an event delivered in `step` (never before the last one recorded).
void RecordInputEvent(RReplay& replay, int64_t step, const RInputEvent& e);
// The events of one step, in order.
std::vector<RInputEvent> ReplayEventsAt(const RReplay& replay, int64_t step);

// Key names of the format: the vk_ constant without its prefix ("left", "f1", "a", "0").
// The name of a key, or "" when it has none.
std::string ReplayKeyName(int32_t vk);
// The key of a name, or -1.
int32_t ReplayKeyFromName(const std::string& name);
