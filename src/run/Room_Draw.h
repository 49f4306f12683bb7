// Room drawing: views following instances, the view port table, depth-sorted tiles and
// instances with their Draw events, backgrounds and foregrounds, the cursor sprite and the
// window caption; sizing the region when a room starts; the tile functions.
#pragma once

#include <string>

struct RRun;
struct RLanguage;
struct RTile;

void DrawRoom(RRun& run);
void SizeRegionForRoom(RRun& run);
// Step 20 of a step: every background layer moves by its speeds.
void MoveBackgrounds(RRun& run);
// The window caption room drawing sets: the room caption with the score, lives and health
// displays the caption settings ask for.
std::string ComposeCaption(const RRun& run, const std::string& roomCaption);

void RegisterRoomDrawFunctions(RLanguage& language, RRun& run);
