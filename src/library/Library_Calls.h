// What the library functions of game code work with beside their own state: the language
// they report to, the resources and graphics they read, the random generator, the data
// structures and the files of the run.
#pragma once

#include <string>
#include <vector>

struct RDataStructures;
struct RFiles;
struct RGraphics;
struct RLanguage;
struct RRandom;
struct RResources;

struct RLibraryCalls {
    RLanguage& language;
    RResources& resources;
    RGraphics& graphics;
    RRandom& random;
    RDataStructures& dataStructures;
    RFiles& files;
    // Where show_debug_message also keeps its lines (the debug window's messages); none
    // outside debug mode.
    std::vector<std::string>* debugMessages = nullptr;
};
