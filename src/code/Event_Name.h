// Names of events as error headers and the debug window show them.
#pragma once

#include <string>

struct RLanguage;

// "Create Event", "Alarm Event for alarm 3", "Keyboard Event for <Left> Key", ...
std::string EventDescription(const RLanguage& language, int type, int number);
std::string KeyName(int key);
std::string MouseEventName(int number);
std::string OtherEventName(int number);
