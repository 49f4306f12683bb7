/*
 * Implements the game-code built-ins for reading and writing variables by name, debug messages,
 * dates and times, the clipboard, the window handle and title, and process priority, and registers
 * them with an RLanguage. A date is a real whose whole part is a day number (day 25569 is 1
 * January 1970) and whose fraction is the time of day. Dates::Split and Dates::Join convert
 * between such reals and a day plus milliseconds, and the calendar helpers turn days into civil
 * dates and back. Each handler reads its arguments from an RValue array and writes its result into
 * r, and many leave r as it came on invalid input. The C locale and the user's formats are built
 * once, on first use, as function-local statics.
 */
#include "library/Function_Misc.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "code/Code_Error.h"
#include "code/Code_Function.h"
#include "code/Code_State.h"
#include "code/Variable_Main.h"
#include "graphics/Graphics_Device.h"
#include "library/Library_Calls.h"
#include "platform/Platform_Clipboard.h"
#include "platform/Platform_CodePage.h"
#include "platform/Platform_File.h"
#include "platform/Platform_System.h"

// ---- Calendar arithmetic ----

namespace Dates {

namespace {

// 1 January 1970 is day 25569.
constexpr int64_t kUnixEpochDay = 25569;

// Division in C++ truncates toward zero, so 1 is subtracted when there is a remainder and the
// signs differ, which rounds toward minus infinity. For example, FloorDiv(-1, 400) is 0 - 1 = -1,
// and FloorMod(-1, 7) is -1 + 7 = 6, so the result takes the sign of b.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

}  // namespace

// Gregorian rule: 1900 is not a leap year (it divides by 100 but not by 400), while 2000 is.
bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Precondition: month is from 1 to 12, because it indexes kDays directly. Callers pass months from
// CivilOf or months already range-checked.
int32_t DaysInMonth(int64_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Years counted from March, so that the leap day ends the year; 400-year eras repeat exactly.
int64_t DayNumber(int64_t year, int32_t month, int32_t day) {
    // January and February count as months 10 and 11 of the year before. Traced for 1 January
    // 1970: y = 1969, era = 4, yearOfEra = 369, dayOfYear = 1532/5 = 306, dayOfEra = 134685 + 92 -
    // 3 + 306 = 135080, and 4 * 146097 + 135080 = 719468, which the next step turns into 0 +
    // 25569.
    const int64_t y = year - (month <= 2);
    const int64_t era = FloorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    // Month starts from March follow a 153-days-per-5-months pattern: (153*0+2)/5 = 0 for March,
    // (153+2)/5 = 31 for April, and (306+2)/5 = 61 for May.
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 146097 is the number of days in 400 years (400*365 + 97). Subtracting 719468 makes 1 January
    // 1970 zero, as the trace above shows, and kUnixEpochDay then moves it to this numbering.
    return era * 146097 + dayOfEra - 719468 + kUnixEpochDay;
}

RCivil CivilOf(int64_t dayNumber) {
    // Inverse of DayNumber: day 0 becomes 1 March of year 0. The /1460, /36524 and /146096 terms
    // remove the leap days of the 4-, 100- and 400-year cycles before dividing by 365. Traced for
    // 25569: z = 719468, era = 4, dayOfEra = 135080, yearOfEra = 134991/365 = 369, dayOfYear =
    // 306, mp = 10, so day 1, month 1, year 369 + 1600 + 1 = 1970.
    const int64_t z = dayNumber - kUnixEpochDay + 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    RCivil c;
    c.day = static_cast<int32_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int32_t>(mp < 10 ? mp + 3 : mp - 9);
    c.year = yearOfEra + era * 400 + (c.month <= 2);
    return c;
}

// The !(x <= kMaxDays) form also rejects NaN. The value is rounded to the millisecond and then
// split toward zero, so the time of a negative date stays positive: -1.5 gives day -1 and half a
// day of milliseconds.
bool Split(double date, int64_t& day, int64_t& msOfDay) {
    if (!(std::fabs(date) <= kMaxDays)) return false;
    const int64_t total = static_cast<int64_t>(std::nearbyint(date * static_cast<double>(kMsPerDay)));
    day = total / kMsPerDay;  // toward zero
    msOfDay = total % kMsPerDay;
    if (msOfDay < 0) msOfDay = -msOfDay;
    return true;
}

// Whole days held in msOfDay are carried first, so 24:00:00 from TimeMs becomes the next midnight.
// Below day 0 the fraction is subtracted, mirroring Split: day -1 with half a day of milliseconds
// gives -1.5.
double Join(int64_t day, int64_t msOfDay) {
    day += msOfDay / kMsPerDay;
    msOfDay %= kMsPerDay;
    const double time = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

// Returns 1 for Sunday through 7 for Saturday. For day 25569, (25575 mod 7) + 1 = 5, which is
// Thursday, 1 January 1970.
int32_t Weekday(int64_t day) { return static_cast<int32_t>(FloorMod(day + 6, 7) + 1); }

// Returns 1 for 1 January, found by subtracting the day number of 1 January of the same civil
// year.
int32_t DayOfYear(int64_t day) { return static_cast<int32_t>(day - DayNumber(CivilOf(day).year, 1, 1) + 1); }

int32_t IsoWeek(int64_t day) {
    // FloorMod(day - 2, 7) is the number of days since the last Monday. An ISO week belongs to the
    // year that contains its Thursday, so the week number counts the Thursdays since 1 January of
    // that year.
    const int64_t monday = day - FloorMod(day - 2, 7);  // day 2, 1 January 1900, was a Monday
    const int64_t thursday = monday + 3;
    const int64_t year = CivilOf(thursday).year;
    return static_cast<int32_t>((thursday - DayNumber(year, 1, 1)) / 7 + 1);
}

// Months are counted on one linear index, year*12 + month-1, and FloorDiv splits the index back
// into a year and month, also for negative results. The day is clamped to the target month, so 31
// January plus one month gives 28 or 29 February. The result is written even when false is
// returned for going beyond kMaxDays.
bool AddMonths(int64_t day, int64_t months, int64_t& result) {
    constexpr int64_t kMaxMonths = 10000000000;  // beyond any calendar date; keeps the sums in range
    if (months > kMaxMonths || months < -kMaxMonths) return false;
    const RCivil c = CivilOf(day);
    const int64_t index = c.year * 12 + (c.month - 1) + months;
    const int64_t year = FloorDiv(index, 12);
    const int32_t month = static_cast<int32_t>(index - year * 12) + 1;
    result = DayNumber(year, month, std::min(c.day, DaysInMonth(year, month)));
    return std::fabs(static_cast<double>(result)) <= kMaxDays;
}

namespace {

locale_t CLocale() {
    // Created on the first call and shared for the rest of the run. If newlocale fails it is null,
    // and FormatIn then returns "".
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

std::string FormatIn(double date, std::string_view format, locale_t locale) {
    int64_t day = 0, ms = 0;
    // The tm fields are filled directly from the day number, with no time zone applied. Invalid
    // input, an empty format or a missing locale gives "".
    if (format.empty() || !locale || !Split(date, day, ms)) return "";
    const RCivil c = CivilOf(day);
    tm t{};
    t.tm_year = static_cast<int>(c.year - 1900);
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = static_cast<int>(ms / 3600000);
    t.tm_min = static_cast<int>(ms / 60000 % 60);
    t.tm_sec = static_cast<int>(ms / 1000 % 60);
    t.tm_wday = Weekday(day) - 1;
    t.tm_yday = DayOfYear(day) - 1;
    const std::string f(format);
    // strftime gives 0 both for an empty result and for a buffer too small.
    for (size_t size = 256; size <= 65536; size *= 4) {
        // The sizes tried are 256, 1024, 4096, 16384 and 65536. A format whose output is really
        // empty, or one that needs more than the last size, ends with "".
        std::string out(size, '\0');
        const size_t n = strftime_l(out.data(), size, f.c_str(), &t, locale);
        if (n > 0) return out.substr(0, n);
    }
    return "";
}

}  // namespace

// Formats with the C locale, so month and day names do not depend on the user's settings.
std::string Format(double date, std::string_view format) { return FormatIn(date, format, CLocale()); }

}  // namespace Dates

namespace {

using Args = RValue*;

// The flat index of the array forms; an index of 32000 or more is reported.
bool FlatIndex(RLanguage& language, const RValue* idx, int32_t count, int32_t& flat) {
    // Indices are rounded to integers. With one index, j is -1, so only i is checked against the
    // limit.
    int64_t i = RoundToInt64(idx[0].real);
    int64_t j = count > 1 ? RoundToInt64(idx[1].real) : -1;
    if (i >= kArrayDimension || j >= kArrayDimension) {
        RuntimeError(language, "Array index >= 32000", false);
        return false;
    }
    // Two indices give i * kArrayDimension + j, so [2, 5] becomes 2*kArrayDimension + 5. Callers
    // return on false, which leaves r unchanged.
    flat = static_cast<int32_t>(count > 1 ? i * kArrayDimension + j : i);
    return true;
}

int32_t Id(RLanguage& language, const RValue& name) { return VariableId(language, name.str.view()); }

bool GlobalGet(RLanguage& language, int32_t id, int32_t flat, RValue& out) {
    // Returns whether the variable exists. uninitialisedAsZero decides how a variable that was
    // never set is read.
    return language.globals.Get(id, flat, out, language.uninitialisedAsZero);
}

void F_variable_global_exists(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RValue v;
    // Only existence matters here, so element 0 is read into a scratch value and the value is
    // discarded.
    r.SetReal(GlobalGet(g.language, Id(g.language, a[0]), 0, v) ? 1 : 0);
}
void F_variable_local_exists(RLibraryCalls& g, CInstance* self, CInstance*, int32_t, RValue& r, Args a) {
    RValue v;
    r.SetReal(ReadOfInstance(g.language, self, Id(g.language, a[0]), 0, v) ? 1 : 0);
}

template <int N>
void F_GlobalRead(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g.language, a + 1, N, flat)) return;
    if (!GlobalGet(g.language, Id(g.language, a[0]), flat, r)) r.SetReal(0);
}
template <int N>
void F_LocalRead(RLibraryCalls& g, CInstance* self, CInstance*, int32_t, RValue& r, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g.language, a + 1, N, flat)) return;
    if (!ReadOfInstance(g.language, self, Id(g.language, a[0]), flat, r)) r.SetReal(0);
}
template <int N>
void F_GlobalWrite(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g.language, a + 1, N, flat)) return;
    g.language.globals.Set(Id(g.language, a[0]), flat, a[N + 1]);
}
template <int N>
void F_LocalWrite(RLibraryCalls& g, CInstance* self, CInstance*, int32_t, RValue&, Args a) {
    int32_t flat = 0;
    if (N > 0 && !FlatIndex(g.language, a + 1, N, flat)) return;
    WriteOfInstance(g.language, self, Id(g.language, a[0]), flat, a[N + 1]);
}

// A real as a debug message: a whole number as an integer, any other in fixed point with
// two decimals, with no limit of significant digits.
std::string DebugMessageReal(double x) {
    // For example, 3 gives "3", 2.5 gives "2.50", and -0.004 prints "-0.00", which is replaced by
    // "0.00". The 400-byte buffer holds "%.0f" of the largest double, which has about 309 digits.
    if (!std::isfinite(x) || x == 0) return RealToString(x);  // also no "-0"
    char text[400];
    std::snprintf(text, sizeof text, std::nearbyint(x) == x ? "%.0f" : "%.2f", x);
    return std::string(text) == "-0.00" ? "0.00" : text;
}

// Also written to standard output, where players and tests read a game's messages: in
// UTF-8, as terminals show text (the debug window keeps the game's own bytes).
void F_show_debug_message(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // Strings keep their bytes. Only the copy for standard output is converted, and the list
    // receives the unconverted text. The flush makes each message appear at once, even when
    // standard output is a pipe.
    const std::string text = a[0].IsString() ? a[0].str.str() : DebugMessageReal(a[0].real);
    const std::string shown = Platform::CodePageToUtf8(text);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (g.debugMessages) g.debugMessages->push_back(text);
}

// ---- Dates and times ----

using namespace Dates;

// The user's short date and long time formats: those of the locale the environment names
// for times (LC_ALL, then LC_TIME, then LANG). The plain C locale has no regional
// conventions, so it, an unknown locale or one without the formats gives ISO 8601 forms.
struct RSystemFormats {
    // The ISO forms are the fallback. locale stays null only until SystemFormats fills it in.
    std::string date = "%Y-%m-%d";
    std::string time = "%H:%M:%S";
    locale_t locale = nullptr;
};

const RSystemFormats& SystemFormats() {
    // Built on the first call, so later changes to the environment are not seen. The first of the
    // three variables that is set and non-empty wins. Names such as "C" or "C.UTF-8" keep the ISO
    // forms with the C locale.
    static const RSystemFormats formats = [] {
        RSystemFormats f;
        f.locale = CLocale();
        std::string name;
        for (const char* var : {"LC_ALL", "LC_TIME", "LANG"}) {
            name = Platform::GetEnv(var).value_or("");
            if (!name.empty()) break;
        }
        if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return f;
        // A locale object of its own: the process-wide locale stays as it is.
        const locale_t user = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        // A name that newlocale cannot load keeps the ISO forms. The user locale, once loaded, is
        // kept for the rest of the run, because formatting goes on using it.
        if (!user) return f;
        const char* d = nl_langinfo_l(D_FMT, user);
        const char* t = nl_langinfo_l(T_FMT, user);
        // An empty or missing format from nl_langinfo_l keeps the ISO default for that part.
        if (d && *d) f.date = d;
        if (t && *t) f.time = t;
        f.locale = user;
        return f;
    }();
    return formats;
}

// Month and day names in the formats follow the user's locale too.
std::string FormatSystem(double date, const std::string& format) {
    return FormatIn(date, format, SystemFormats().locale);
}

// The local date and time now, to the millisecond.
void Now(int64_t& day, int64_t& ms) {
    const Platform::RLocalTime t = Platform::LocalTimeNow();
    // When the local time is unavailable, the result is day 0 at midnight, which gives the real 0.
    if (!t.valid) {
        day = ms = 0;
        return;
    }
    day = DayNumber(t.year, t.month, t.day);
    // The second is clamped to 59, so a leap second does not carry into the next minute.
    ms = ((t.hour * 60LL + t.minute) * 60 + std::min(t.second, 59)) * 1000 + t.millisecond;
}

// current_year .. current_second: a field of the local time now (current_weekday counts
// from 1 for Sunday).
template <int Platform::RLocalTime::*Field, int Offset>
bool GetCurrent(RLibraryCalls&, CInstance*, int32_t, RValue& r) {
    // Field selects a member of the local time, and Offset is added to it. Each read fetches the
    // time afresh, so two variables read in turn can straddle a change of minute or hour.
    r.SetReal(Platform::LocalTimeNow().*Field + Offset);
    return true;
}
// current_time: milliseconds of the high-resolution counter.
bool GetCurrentTime(RLibraryCalls&, CInstance*, int32_t, RValue& r) {
    // The result is cast to uint32_t, so it wraps back to 0 once it passes 2^32 - 1.
    r.SetReal(static_cast<uint32_t>(Platform::PerformanceCounter() / 1000000));
    return true;
}

// A date or time part: rounded, then its low 16 bits as an unsigned number (-1 is 65535).
uint16_t DatePart(const RValue& v) { return static_cast<uint16_t>(static_cast<uint64_t>(RoundToInt64(v.real))); }

bool ValidDate(const RValue* a) {
    const uint16_t y = DatePart(a[0]), m = DatePart(a[1]), d = DatePart(a[2]);
    // The range checks short-circuit, so DaysInMonth is reached only with a month from 1 to 12.
    // For example, 2023-02-29 fails and 2024-02-29 passes.
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}
// 24:00:00 is valid too; created, it is the next day's midnight.
bool ValidTime(const RValue* a) {
    const uint16_t h = DatePart(a[0]), m = DatePart(a[1]), s = DatePart(a[2]);
    // Parts are unsigned, so a negative part, such as -1 read as 65535, fails the limits.
    return (h < 24 && m < 60 && s < 60) || (h == 24 && m == 0 && s == 0);
}
int64_t DateDay(const RValue* a) { return DayNumber(DatePart(a[0]), DatePart(a[1]), DatePart(a[2])); }
// For 24:00:00 this gives exactly one day of milliseconds, which Join carries into the day.
int64_t TimeMs(const RValue* a) { return ((DatePart(a[0]) * 60LL + DatePart(a[1])) * 60 + DatePart(a[2])) * 1000; }

// An amount: the nearest integer, ties to even.
double Amount(const RValue& v) { return std::nearbyint(v.real); }

void F_date_current_datetime(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    int64_t day, ms;
    Now(day, ms);
    r.SetReal(Join(day, ms));
}
void F_date_current_date(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    int64_t day, ms;
    Now(day, ms);
    r.SetReal(static_cast<double>(day));
}
void F_date_current_time(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    int64_t day, ms;
    Now(day, ms);
    r.SetReal(Join(0, ms));
}

void F_date_create_datetime(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // On invalid input r is left as the caller passed it. The time arguments are a[3] to a[5].
    if (ValidDate(a) && ValidTime(a + 3)) r.SetReal(Join(DateDay(a), TimeMs(a + 3)));
}
void F_date_create_date(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    if (ValidDate(a)) r.SetReal(static_cast<double>(DateDay(a)));
}
void F_date_create_time(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    if (ValidTime(a)) r.SetReal(Join(0, TimeMs(a)));
}
void F_date_valid_datetime(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(ValidDate(a) && ValidTime(a + 3) ? 1 : 0);
}
void F_date_valid_date(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) { r.SetReal(ValidDate(a) ? 1 : 0); }
void F_date_valid_time(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) { r.SetReal(ValidTime(a) ? 1 : 0); }

// Calendar months on, keeping the time of day; 0 when the result has no calendar date.
double IncMonths(double date, double months) {
    int64_t day, ms, moved;
    // Months are limited to 1e10 in magnitude before the cast to int64_t, so the cast is in range.
    // NaN fails the check too. Values are already whole through Amount.
    if (!Split(date, day, ms) || !(std::fabs(months) <= 1e10)) return 0;
    if (!AddMonths(day, static_cast<int64_t>(months), moved)) return 0;
    return Join(moved, ms);
}
void F_date_inc_year(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // A year is 12 months, so 29 February 2024 plus one year gives 28 February 2025.
    r.SetReal(IncMonths(a[0].real, 12 * Amount(a[1])));
}
void F_date_inc_month(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(IncMonths(a[0].real, Amount(a[1])));
}
void F_date_inc_week(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) { r.SetReal(a[0].real + 7 * Amount(a[1])); }
void F_date_inc_day(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) { r.SetReal(a[0].real + Amount(a[1])); }
void F_date_inc_hour(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The date is scaled to hours, the amount is added, and the result is scaled back. For
    // example, noon (0.5) plus 6 hours is (12 + 6) / 24 = 0.75.
    r.SetReal((a[0].real * 24 + Amount(a[1])) / 24);
}
void F_date_inc_minute(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal((a[0].real * 1440 + Amount(a[1])) / 1440);
}
void F_date_inc_second(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal((a[0].real * 86400 + Amount(a[1])) / 86400);
}

// The parts of a date-time, after rounding to the millisecond.
struct RParts {
    // day and the clock fields come from Split, and civil comes from CivilOf of that day.
    int64_t day = 0;
    RCivil civil;
    int64_t hour = 0, minute = 0, second = 0;
    // Counts from midnight on 1 January. For example, 2 January at 03:00 gives 3 + 24 = 27, and
    // MinuteOfYear and SecondOfYear build on it the same way.
    int64_t HourOfYear() const { return hour + 24 * (DayOfYear(day) - 1); }
    int64_t MinuteOfYear() const { return minute + 60 * HourOfYear(); }
    int64_t SecondOfYear() const { return second + 60 * MinuteOfYear(); }
};
bool PartsOf(double date, RParts& p) {
    int64_t ms = 0;
    // Fails for NaN and for dates beyond kMaxDays, and the getter then leaves r untouched.
    if (!Split(date, p.day, ms)) return false;
    p.civil = CivilOf(p.day);
    p.hour = ms / 3600000;
    p.minute = ms / 60000 % 60;
    p.second = ms / 1000 % 60;
    return true;
}

// A handler giving one number from the parts of its date; 0 when the value has no date.
template <double (*Get)(const RParts&)>
void F_PartGetter(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    RParts p;
    // Get is a compile-time function pointer, so each date_get_* entry below is its own instance
    // of this template.
    if (PartsOf(a[0].real, p)) r.SetReal(Get(p));
}
double Year(const RParts& p) { return static_cast<double>(p.civil.year); }
double Month(const RParts& p) { return p.civil.month; }
double Day(const RParts& p) { return p.civil.day; }
double Week(const RParts& p) { return IsoWeek(p.day); }
double Hour(const RParts& p) { return static_cast<double>(p.hour); }
double Minute(const RParts& p) { return static_cast<double>(p.minute); }
double Second(const RParts& p) { return static_cast<double>(p.second); }
double WeekdayOf(const RParts& p) { return Weekday(p.day); }
double DayOfYearOf(const RParts& p) { return DayOfYear(p.day); }
double HourOfYear(const RParts& p) { return static_cast<double>(p.HourOfYear()); }
double MinuteOfYear(const RParts& p) { return static_cast<double>(p.MinuteOfYear()); }
double SecondOfYear(const RParts& p) { return static_cast<double>(p.SecondOfYear()); }
double DaysInMonthOf(const RParts& p) { return DaysInMonth(p.civil.year, p.civil.month); }
double DaysInYearOf(const RParts& p) { return IsLeapYear(p.civil.year) ? 366 : 365; }
double LeapYearOf(const RParts& p) { return IsLeapYear(p.civil.year) ? 1 : 0; }

void F_date_year_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // Spans are plain differences divided by fixed averages: 365.25 days per year and 30.4375
    // (365.25/12) days per month. They are not calendar-aware and never negative.
    r.SetReal(std::fabs(a[0].real - a[1].real) / 365.25);
}
void F_date_month_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(std::fabs(a[0].real - a[1].real) / 30.4375);
}
void F_date_week_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(std::fabs(a[0].real - a[1].real) / 7);
}
void F_date_day_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(std::fabs(a[0].real - a[1].real));
}
void F_date_hour_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(std::fabs(a[0].real - a[1].real) * 24);
}
void F_date_minute_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(std::fabs(a[0].real - a[1].real) * 1440);
}
void F_date_second_span(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetReal(std::fabs(a[0].real - a[1].real) * 86400);
}

// Date-times less than one millisecond apart compare as equal.
constexpr double kOneMs = 1.0 / kMsPerDay;
double Sign(double a, double b) { return a < b ? -1 : 1; }
// The fraction as it stands, negative below day 0.
double FractionOf(double x) { return x - std::trunc(x); }

void F_date_compare_datetime(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    const double x = a[0].real, y = a[1].real;
    // Returns -1 when x is earlier, 1 when later, and 0 within a millisecond.
    r.SetReal(std::fabs(x - y) < kOneMs ? 0 : Sign(x, y));
}
void F_date_compare_date(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // trunc drops the fraction toward zero, the same way Split chooses the day. It gives the same
    // day for -0.5 and 0.5.
    const double x = std::trunc(a[0].real), y = std::trunc(a[1].real);
    r.SetReal(x == y ? 0 : Sign(x, y));
}
void F_date_compare_time(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    // The fraction of a negative date is negative, so it compares below every fraction of a
    // positive date.
    const double x = FractionOf(a[0].real), y = FractionOf(a[1].real);
    r.SetReal(std::fabs(x - y) < kOneMs ? 0 : Sign(x, y));
}
void F_date_date_of(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) { r.SetReal(std::trunc(a[0].real)); }
void F_date_time_of(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) { r.SetReal(FractionOf(a[0].real)); }

void F_date_datetime_string(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    int64_t day, ms;
    // Split checks that the value is valid and gives the milliseconds after rounding, so a time
    // within half a millisecond of midnight shows the date alone.
    if (!Split(a[0].real, day, ms)) {
        r.SetString("");
        return;
    }
    // A midnight shows the date alone.
    std::string text = FormatSystem(a[0].real, SystemFormats().date);
    if (ms != 0) text += " " + FormatSystem(a[0].real, SystemFormats().time);
    r.SetString(text);
}
void F_date_date_string(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(FormatSystem(a[0].real, SystemFormats().date));
}
void F_date_time_string(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    r.SetString(FormatSystem(a[0].real, SystemFormats().time));
}

void F_date_is_today(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args a) {
    int64_t day, ms;
    Now(day, ms);
    const double today = static_cast<double>(day);
    // Compares the raw real with today's day number, so any time from today's midnight up to the
    // next midnight counts as today.
    r.SetReal(a[0].real >= today && a[0].real < today + 1 ? 1 : 0);
}

// ---- System ----

// The clipboard of the window system, except in a headless run, which keeps it to itself.
void F_clipboard_has_text(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    // Headless runs pass false and use a clipboard kept inside the process.
    r.SetReal(Platform::ClipboardHasText(!g.graphics.headless) ? 1 : 0);
}
void F_clipboard_get_text(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue& r, Args) {
    r.SetString(Platform::ClipboardGetText(!g.graphics.headless));
}
void F_clipboard_set_text(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    Platform::ClipboardSetText(a[0].str.str(), !g.graphics.headless);
}

// The game window's handle for game code to pass to libraries: one number that stays the
// same for the whole run.
constexpr uint32_t kGameWindowHandle = 1;
// Always 1, whatever window exists.
void F_window_handle(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue& r, Args) { r.SetReal(kGameWindowHandle); }

void F_set_application_title(RLibraryCalls& g, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // A non-string argument leaves the title as it was.
    if (a[0].IsString()) g.graphics.applicationTitle = a[0].str.str();
}

// Without the right to change it the priority stays as it is.
void F_set_program_priority(RLibraryCalls&, CInstance*, CInstance*, int32_t, RValue&, Args a) {
    // The nice value comes from ProgramPriorityNice.
    Platform::SetNiceValue(ProgramPriorityNice(a[0].real));
}

}  // namespace

int32_t ProgramPriorityNice(double priority) {
    // idle, lowest, below normal, normal, above normal, highest, time critical
    static constexpr int32_t kNice[7] = {19, 10, 5, 0, -5, -10, -20};
    const int64_t level = RoundToInt64(priority);
    // The priority is rounded, and -3 to 3 index the table, so -1 gives 5 and 2.6 rounds to 3 and
    // gives -20. Any other level, including NaN, gives 0.
    return level >= -3 && level <= 3 ? kNice[level + 3] : 0;
}

namespace {

// Built-in variables wrapped by Getter. current_time reads the high-resolution counter, while the
// others read the local time.
const RVariableDefinition<RLibraryCalls> kVariables[] = {
    {"current_time", Getter<GetCurrentTime>, {}},
    {"current_year", Getter<GetCurrent<&Platform::RLocalTime::year, 0>>, {}},
    {"current_month", Getter<GetCurrent<&Platform::RLocalTime::month, 0>>, {}},
    {"current_day", Getter<GetCurrent<&Platform::RLocalTime::day, 0>>, {}},
    {"current_weekday", Getter<GetCurrent<&Platform::RLocalTime::weekday, 1>>, {}},
    {"current_hour", Getter<GetCurrent<&Platform::RLocalTime::hour, 0>>, {}},
    {"current_minute", Getter<GetCurrent<&Platform::RLocalTime::minute, 0>>, {}},
    {"current_second", Getter<GetCurrent<&Platform::RLocalTime::second, 0>>, {}},
};

// Each entry gives the name, the handler wrapped by Fn, and the number of arguments. The array
// setters take the name, the indices and then the value.
const RFunctionDefinition<RLibraryCalls> kFunctions[] = {
    {"show_debug_message", Fn<F_show_debug_message>, 1},
    {"variable_global_exists", Fn<F_variable_global_exists>, 1},
    {"variable_global_get", Fn<F_GlobalRead<0>>, 1},
    {"variable_global_array_get", Fn<F_GlobalRead<1>>, 2},
    {"variable_global_array2_get", Fn<F_GlobalRead<2>>, 3},
    {"variable_global_set", Fn<F_GlobalWrite<0>>, 2},
    {"variable_global_array_set", Fn<F_GlobalWrite<1>>, 3},
    {"variable_global_array2_set", Fn<F_GlobalWrite<2>>, 4},
    {"variable_local_exists", Fn<F_variable_local_exists>, 1},
    {"variable_local_get", Fn<F_LocalRead<0>>, 1},
    {"variable_local_array_get", Fn<F_LocalRead<1>>, 2},
    {"variable_local_array2_get", Fn<F_LocalRead<2>>, 3},
    {"variable_local_set", Fn<F_LocalWrite<0>>, 2},
    {"variable_local_array_set", Fn<F_LocalWrite<1>>, 3},
    {"variable_local_array2_set", Fn<F_LocalWrite<2>>, 4},
    {"window_handle", Fn<F_window_handle>, 0},
    {"set_program_priority", Fn<F_set_program_priority>, 1},
    {"set_application_title", Fn<F_set_application_title>, 1},
    {"clipboard_has_text", Fn<F_clipboard_has_text>, 0},
    {"clipboard_set_text", Fn<F_clipboard_set_text>, 1},
    {"clipboard_get_text", Fn<F_clipboard_get_text>, 0},
    {"date_current_datetime", Fn<F_date_current_datetime>, 0},
    {"date_current_date", Fn<F_date_current_date>, 0},
    {"date_current_time", Fn<F_date_current_time>, 0},
    {"date_create_datetime", Fn<F_date_create_datetime>, 6},
    {"date_create_date", Fn<F_date_create_date>, 3},
    {"date_create_time", Fn<F_date_create_time>, 3},
    {"date_valid_datetime", Fn<F_date_valid_datetime>, 6},
    {"date_valid_date", Fn<F_date_valid_date>, 3},
    {"date_valid_time", Fn<F_date_valid_time>, 3},
    {"date_inc_year", Fn<F_date_inc_year>, 2},
    {"date_inc_month", Fn<F_date_inc_month>, 2},
    {"date_inc_week", Fn<F_date_inc_week>, 2},
    {"date_inc_day", Fn<F_date_inc_day>, 2},
    {"date_inc_hour", Fn<F_date_inc_hour>, 2},
    {"date_inc_minute", Fn<F_date_inc_minute>, 2},
    {"date_inc_second", Fn<F_date_inc_second>, 2},
    {"date_get_year", Fn<F_PartGetter<Year>>, 1},
    {"date_get_month", Fn<F_PartGetter<Month>>, 1},
    {"date_get_week", Fn<F_PartGetter<Week>>, 1},
    {"date_get_day", Fn<F_PartGetter<Day>>, 1},
    {"date_get_hour", Fn<F_PartGetter<Hour>>, 1},
    {"date_get_minute", Fn<F_PartGetter<Minute>>, 1},
    {"date_get_second", Fn<F_PartGetter<Second>>, 1},
    {"date_get_weekday", Fn<F_PartGetter<WeekdayOf>>, 1},
    {"date_get_day_of_year", Fn<F_PartGetter<DayOfYearOf>>, 1},
    {"date_get_hour_of_year", Fn<F_PartGetter<HourOfYear>>, 1},
    {"date_get_minute_of_year", Fn<F_PartGetter<MinuteOfYear>>, 1},
    {"date_get_second_of_year", Fn<F_PartGetter<SecondOfYear>>, 1},
    {"date_year_span", Fn<F_date_year_span>, 2},
    {"date_month_span", Fn<F_date_month_span>, 2},
    {"date_week_span", Fn<F_date_week_span>, 2},
    {"date_day_span", Fn<F_date_day_span>, 2},
    {"date_hour_span", Fn<F_date_hour_span>, 2},
    {"date_minute_span", Fn<F_date_minute_span>, 2},
    {"date_second_span", Fn<F_date_second_span>, 2},
    {"date_compare_datetime", Fn<F_date_compare_datetime>, 2},
    {"date_compare_date", Fn<F_date_compare_date>, 2},
    {"date_compare_time", Fn<F_date_compare_time>, 2},
    {"date_date_of", Fn<F_date_date_of>, 1},
    {"date_time_of", Fn<F_date_time_of>, 1},
    {"date_datetime_string", Fn<F_date_datetime_string>, 1},
    {"date_date_string", Fn<F_date_date_string>, 1},
    {"date_time_string", Fn<F_date_time_string>, 1},
    {"date_days_in_month", Fn<F_PartGetter<DaysInMonthOf>>, 1},
    {"date_days_in_year", Fn<F_PartGetter<DaysInYearOf>>, 1},
    {"date_leap_year", Fn<F_PartGetter<LeapYearOf>>, 1},
    {"date_is_today", Fn<F_date_is_today>, 1},
};

}  // namespace

void RegisterMiscFunctions(RLanguage& language, RLibraryCalls& calls) {
    // Both tables must be registered before game code looks these names up.
    RegisterFunctions(language.functions, calls, kFunctions);
    RegisterVariables(language.variables, calls, kVariables);
}
