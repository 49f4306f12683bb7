// Miscellaneous built-in functions: variables by name, debug messages, dates and times,
// the clipboard, the window handle, the program priority and the application title.
#pragma once

struct RLibraryCalls;
struct RLanguage;

#include <cstdint>
#include <string>
#include <string_view>

void RegisterMiscFunctions(RLanguage& language, RLibraryCalls& calls);

// Date arithmetic. A date-time is a real: days since midnight at the start of 30 December
// 1899 (day 0), the time of day as the fraction. The calendar is the Gregorian one for all
// dates. Below day 0 the day is the value truncated toward zero and the time of day is the
// size of the fraction: -1.25 is 29 December 1899 at 06:00, as is usual for this count.
namespace Dates {

constexpr int64_t kMsPerDay = 86400000;
// Values further from day 0 than this (about 270 million years) have no calendar date.
constexpr double kMaxDays = 1e11;

struct RCivil {
    int64_t year = 0;
    int32_t month = 0;  // 1 to 12
    int32_t day = 0;    // 1 to 31
};

// Divisible by 4, except centuries not divisible by 400.
bool IsLeapYear(int64_t year);
int32_t DaysInMonth(int64_t year, int32_t month);
// The day number of a calendar date (month 1 to 12; the day may run past the month's end).
int64_t DayNumber(int64_t year, int32_t month, int32_t day);
RCivil CivilOf(int64_t dayNumber);
// The day and the milliseconds into it (0 to 86399999), the value rounded to the nearest
// millisecond first (ties to even), so 23:59:59.9996 is the next day's midnight. False
// when the value is not a number or too far from day 0.
bool Split(double date, int64_t& day, int64_t& msOfDay);
// The inverse of Split; a time of 24:00 becomes the next day's midnight.
double Join(int64_t day, int64_t msOfDay);
// 1 for Sunday up to 7 for Saturday.
int32_t Weekday(int64_t day);
// 1 for 1 January.
int32_t DayOfYear(int64_t day);
// The ISO 8601 week: the week of the Thursday of the Monday-to-Sunday week, 1 to 53.
int32_t IsoWeek(int64_t day);
// The same day of the month `months` months on, the last day of that month when it is
// shorter. False when the result has no calendar date.
bool AddMonths(int64_t day, int64_t months, int64_t& result);
// The date-time in a strftime format under the C locale; "" when it has no calendar date.
std::string Format(double date, std::string_view format);

}  // namespace Dates

// The nice value set_program_priority gives a priority of -3 (idle) to 3 (real time);
// others act as 0 (normal).
int32_t ProgramPriorityNice(double priority);
