// Date, time and system functions: calendar edges, the millisecond rule of the splits and
// comparisons, dates before 30 December 1899, text forms, the clipboard and the small
// system functions, called through the function table as game code calls them.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "code/Code_Function.h"
#include "game/Game_State.h"
#include "library/Function_Misc.h"
#include "platform/Platform_Clipboard.h"
#include "TestSupport.h"

namespace {

// One millisecond expressed in days, since a date value counts whole days and carries the time of
// day as its fraction: 86,400 seconds times 1,000 gives 86,400,000 milliseconds per day.
constexpr double kMs = 1.0 / 86400000;

// Each test gets its own game. The helpers call functions by name through the language's function
// table, the same route game code takes, and check what kind of value comes back.
class DatesFixture : public ::testing::Test {
protected:
    RTestGame t;
    // This binds to t.game, which works only because t is declared first; members are initialised
    // in declaration order.
    RGame& game = t.game;

    // SetUp runs before every test body, so the flag is already set when the first builtin is
    // called.
    void SetUp() override { game.graphics.headless = true; }  // the clipboard stays in the process

    // Returns the result unchecked. It is used where the value is ignored or where the test
    // inspects the RValue itself.
    RValue Call(const std::string& name, const std::vector<RValue>& args = {}) {
        return CallBuiltin(game.language, name, args);
    }
    // EXPECT rather than ASSERT: a non-real result is reported, but the test goes on and still
    // reads r.real.
    double Num(const std::string& name, const std::vector<RValue>& args = {}) {
        const RValue r = Call(name, args);
        EXPECT_TRUE(r.IsReal()) << name;
        return r.real;
    }
    // Same pattern as Num, for functions whose result is text; the engine string is copied out
    // with str().
    std::string Text(const std::string& name, const std::vector<RValue>& args = {}) {
        const RValue r = Call(name, args);
        EXPECT_TRUE(r.IsString()) << name;
        return r.str.str();
    }
    // Tables below use these to build their expected values, so the create functions are exercised
    // by almost every test.
    double Date(double y, double m, double d) { return Num("date_create_date", {y, m, d}); }
    double DateTime(double y, double m, double d, double h, double mi, double s) {
        return Num("date_create_datetime", {y, m, d, h, mi, s});
    }
};

// Each of the 53 function names must be present in the table, with the argument count game code
// relies on.
TEST_F(DatesFixture, EveryFunctionIsRegisteredWithItsArgumentCount) {
    const std::vector<std::pair<const char*, int32_t>> expected = {
        {"window_handle", 0}, {"set_program_priority", 1}, {"set_application_title", 1},
        {"clipboard_has_text", 0}, {"clipboard_set_text", 1}, {"clipboard_get_text", 0},
        {"date_current_datetime", 0}, {"date_current_date", 0}, {"date_current_time", 0},
        {"date_create_datetime", 6}, {"date_create_date", 3}, {"date_create_time", 3},
        {"date_valid_datetime", 6}, {"date_valid_date", 3}, {"date_valid_time", 3},
        {"date_inc_year", 2}, {"date_inc_month", 2}, {"date_inc_week", 2}, {"date_inc_day", 2},
        {"date_inc_hour", 2}, {"date_inc_minute", 2}, {"date_inc_second", 2},
        {"date_get_year", 1}, {"date_get_month", 1}, {"date_get_week", 1}, {"date_get_day", 1},
        {"date_get_hour", 1}, {"date_get_minute", 1}, {"date_get_second", 1}, {"date_get_weekday", 1},
        {"date_get_day_of_year", 1}, {"date_get_hour_of_year", 1}, {"date_get_minute_of_year", 1},
        {"date_get_second_of_year", 1}, {"date_year_span", 2}, {"date_month_span", 2},
        {"date_week_span", 2}, {"date_day_span", 2}, {"date_hour_span", 2}, {"date_minute_span", 2},
        {"date_second_span", 2}, {"date_compare_datetime", 2}, {"date_compare_date", 2},
        {"date_compare_time", 2}, {"date_date_of", 1}, {"date_time_of", 1}, {"date_datetime_string", 1},
        {"date_date_string", 1}, {"date_time_string", 1}, {"date_days_in_month", 1},
        {"date_days_in_year", 1}, {"date_leap_year", 1}, {"date_is_today", 1},
    };
    // Guards the list itself, so that adding or dropping a row without updating the count fails.
    EXPECT_EQ(expected.size(), 53u);
    for (const auto& [name, count] : expected) {
        const int32_t id = game.language.functions.Find(name);
        // ASSERT stops here for a missing name, so Entry is never called with a negative id.
        ASSERT_GE(id, 0) << name;
        EXPECT_EQ(game.language.functions.Entry(id).argumentCount, count) << name;
    }
}

TEST_F(DatesFixture, CreateGivesDayNumbersAndZeroWhenInvalid) {
    struct Row {
        double y, m, d, h, mi, s, expected;
    };
    // Day 0 is 30 December 1899, so 1 January 1900 is day 2. Adding January's 31 days and
    // February's 28 gives 61 for 1 March. The rows cover both ends of years 1 to 9999, each month
    // length, and invalid inputs, which all give 0.
    const Row rows[] = {
        {2000, 1, 1, 0, 0, 0, 36526},
        {1899, 12, 30, 0, 0, 0, 0},
        {2000, 1, 1, 12, 0, 0, 36526.5},
        {1900, 1, 1, 0, 0, 0, 2},
        {1900, 3, 1, 0, 0, 0, 61},  // 1900 has no 29 February
        {1, 1, 1, 0, 0, 0, -693593},
        {9999, 12, 31, 0, 0, 0, 2958465},
        {1899, 12, 29, 6, 0, 0, -1.25},  // below day 0 the time counts away from zero
        {2000, 1, 1, 24, 0, 0, 36527},   // 24:00:00 is the next midnight
        {2000, 2, 29, 0, 0, 0, 36585},
        {2001, 2, 29, 0, 0, 0, 0},
        {1900, 2, 29, 0, 0, 0, 0},
        {2100, 2, 29, 0, 0, 0, 0},
        {2000, 13, 1, 0, 0, 0, 0},
        {2000, 4, 31, 0, 0, 0, 0},
        {0, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0},
        {2000, 1, 1, 24, 0, 1, 0},
        {2000, 1, 1, -1, 0, 0, 0},
        {2000.4, 0.6, 1.5, 11.5, 0, 0, 36527.5},  // parts rounded, ties to even: 1.5 -> 2, 11.5 -> 12
        {2000, 1, 2.5, 0, 0, 0, 36527},           // 2.5 -> 2
        {67536, 1, 1, 0, 0, 0, 36526},            // the low 16 bits of the year: 2000
        {2000, 65537, 1, 0, 0, 0, 36526},         // month 65537 is month 1
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.m << "-" << r.d << " " << r.h << ":" << r.mi << ":" << r.s);
        EXPECT_DOUBLE_EQ(DateTime(r.y, r.m, r.d, r.h, r.mi, r.s), r.expected);
        // An expected value of 0 normally marks an invalid date. The 1899 rows are excepted
        // because 30 December 1899 at midnight is valid and still gives 0.
        EXPECT_EQ(Num("date_valid_datetime", {r.y, r.m, r.d, r.h, r.mi, r.s}), r.expected != 0 || r.y == 1899 ? 1 : 0);
        // date_create_date takes only three parts, so it is compared just on the rows whose time
        // is midnight.
        if (r.h == 0 && r.mi == 0 && r.s == 0) {
            EXPECT_EQ(Date(r.y, r.m, r.d), r.expected);
        }
    }
    // 2400 is divisible by 400 and so is a leap year; 1900 is divisible by 100 but not by 400, so
    // it is not.
    EXPECT_EQ(Num("date_valid_date", {2000, 2, 29}), 1);
    EXPECT_EQ(Num("date_valid_date", {2400, 2, 29}), 1);
    EXPECT_EQ(Num("date_valid_date", {1900, 2, 29}), 0);
}

TEST_F(DatesFixture, TimesAreFractionsOfADay) {
    struct Row {
        double h, mi, s;
        bool valid;
        double expected;
    };
    // Each time is its share of 86,400 seconds: 18:00 is 64,800/86,400, or 0.75. An invalid time
    // creates 0, the same value as midnight, so only date_valid_time tells the two apart.
    const Row rows[] = {
        {0, 0, 0, true, 0},       {12, 0, 0, true, 0.5},     {18, 0, 0, true, 0.75},
        {23, 59, 59, true, 86399.0 / 86400}, {24, 0, 0, true, 1},  {24, 0, 1, false, 0},
        {-1, 0, 0, false, 0},     {23, 60, 0, false, 0},     {0, 0, 60, false, 0},
        {65560, 0, 0, true, 1},   // 65560 keeps its low 16 bits: 24
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.h << ":" << r.mi << ":" << r.s);
        EXPECT_EQ(Num("date_valid_time", {r.h, r.mi, r.s}), r.valid ? 1 : 0);
        EXPECT_DOUBLE_EQ(Num("date_create_time", {r.h, r.mi, r.s}), r.expected);
    }
}

TEST_F(DatesFixture, IncrementsKeepTheTimeOfDayAndClampMonthEnds) {
    // Adding these fractions to the dates checks that month and year arithmetic carries the time
    // of day across unchanged.
    const double noon = 0.5, quarter = 0.25;
    struct Row {
        const char* fn;
        double date, amount, expected;
    };
    // Month steps clamp the day to the target month's length: 31 January plus one month is 28
    // February in 2001 and 29 February in 2000. From -1.25 (29 December 1899, 06:00), one month
    // lands on 29 January 1900, day 30, so the time becomes +0.25. Amounts are rounded
    // ties-to-even first: 36 hours is 1.5 days, giving 36527.5; -1.5 days becomes -2, giving
    // 36524.
    const Row rows[] = {
        {"date_inc_month", Date(2001, 1, 31) + quarter, 1, Date(2001, 2, 28) + quarter},
        {"date_inc_month", Date(2000, 1, 31), 1, Date(2000, 2, 29)},
        {"date_inc_month", Date(2000, 3, 31), -1, Date(2000, 2, 29)},
        {"date_inc_month", Date(2000, 12, 31), 2, Date(2001, 2, 28)},
        {"date_inc_month", Date(2001, 3, 15) + noon, -13, Date(2000, 2, 15) + noon},
        {"date_inc_month", Date(2000, 11, 30), 14, Date(2002, 1, 30)},
        {"date_inc_month", Date(2000, 5, 31), 0.5, Date(2000, 5, 31)},   // 0.5 -> 0
        {"date_inc_month", Date(2000, 5, 31), 1.5, Date(2000, 7, 31)},   // 1.5 -> 2
        {"date_inc_month", Date(2000, 5, 31), 2.5, Date(2000, 7, 31)},   // 2.5 -> 2
        {"date_inc_month", -1.25, 1, 30.25},                             // 29 Jan 1900, 06:00
        {"date_inc_month", Date(1900, 1, 29) + quarter, -1, -1.25},
        {"date_inc_month", 36526, 1e15, 0},                              // no calendar date
        {"date_inc_year", Date(2000, 2, 29), 1, Date(2001, 2, 28)},
        {"date_inc_year", Date(2000, 2, 29), 4, Date(2004, 2, 29)},
        {"date_inc_year", Date(2000, 2, 29) + noon, -100, Date(1900, 2, 28) + noon},
        {"date_inc_year", Date(2000, 6, 1), 0.5, Date(2000, 6, 1)},      // the amount is rounded first
        {"date_inc_week", 36526, 2, 36540},
        {"date_inc_week", 36526.5, -1, 36519.5},
        {"date_inc_day", 36526.5, 3, 36529.5},
        {"date_inc_day", 36526, -1.5, 36524},
        {"date_inc_hour", 36526, 36, 36527.5},
        {"date_inc_hour", 36526, 0.5, 36526},
        {"date_inc_minute", 36526, 90, (36526.0 * 1440 + 90) / 1440},
        {"date_inc_second", 36526, -1, (36526.0 * 86400 - 1) / 86400},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.fn << "(" << r.date << ", " << r.amount << ")");
        // Each function takes the date first and the amount second.
        EXPECT_DOUBLE_EQ(Num(r.fn, {r.date, r.amount}), r.expected);
    }
}

TEST_F(DatesFixture, PartsOfKnownDates) {
    struct Row {
        double date;
        double year, month, day, hour, minute, second, weekday, dayOfYear, week;
    };
    // Weekday 1 is Sunday and 7 is Saturday. The week is the ISO 8601 week number, so early
    // January can fall in week 52 or 53 and late December in week 1. In the millisecond rows, 0.5
    // − 0.4 ms rounds up to 12:00:00, while 0.5 − 0.6 ms rounds to 11:59:59.999 and shows second
    // 59.
    const Row rows[] = {
        {0, 1899, 12, 30, 0, 0, 0, 7, 364, 52},          // a Saturday
        {1.75, 1899, 12, 31, 18, 0, 0, 1, 365, 52},      // Sunday evening
        {2, 1900, 1, 1, 0, 0, 0, 2, 1, 1},               // a Monday
        {36526.5, 2000, 1, 1, 12, 0, 0, 7, 1, 52},       // in the last ISO week of 1999
        {36526 + 59, 2000, 2, 29, 0, 0, 0, 3, 60, 9},
        {Date(2004, 12, 31), 2004, 12, 31, 0, 0, 0, 6, 366, 53},
        {Date(2005, 1, 2), 2005, 1, 2, 0, 0, 0, 1, 2, 53},
        {Date(2005, 1, 3), 2005, 1, 3, 0, 0, 0, 2, 3, 1},
        {Date(2006, 1, 1), 2006, 1, 1, 0, 0, 0, 1, 1, 52},
        {Date(2007, 12, 31), 2007, 12, 31, 0, 0, 0, 2, 365, 1},  // week 1 of 2008
        {Date(2008, 12, 29), 2008, 12, 29, 0, 0, 0, 2, 364, 1},  // week 1 of 2009
        {Date(2009, 1, 1), 2009, 1, 1, 0, 0, 0, 5, 1, 1},
        {Date(2009, 12, 31), 2009, 12, 31, 0, 0, 0, 5, 365, 53},
        {Date(2010, 1, 3), 2010, 1, 3, 0, 0, 0, 1, 3, 53},
        {Date(2010, 1, 4), 2010, 1, 4, 0, 0, 0, 2, 4, 1},
        {Date(2024, 2, 29) + 0.75, 2024, 2, 29, 18, 0, 0, 5, 60, 9},
        {-693593, 1, 1, 1, 0, 0, 0, 2, 1, 1},            // 1 January of year 1, a Monday
        {2958465, 9999, 12, 31, 0, 0, 0, 6, 365, 52},
        // Before day 0 the day is the value truncated and the time the fraction's size.
        {-1.25, 1899, 12, 29, 6, 0, 0, 6, 363, 52},
        {-0.5, 1899, 12, 30, 12, 0, 0, 7, 364, 52},
        // Times are rounded to the nearest millisecond first.
        {0.5 - 0.4 * kMs, 1899, 12, 30, 12, 0, 0, 7, 364, 52},
        {0.5 - 0.6 * kMs, 1899, 12, 30, 11, 59, 59, 7, 364, 52},
        {36527 - 0.2 * kMs, 2000, 1, 2, 0, 0, 0, 1, 2, 52},
        {DateTime(2000, 3, 1, 12, 34, 56), 2000, 3, 1, 12, 34, 56, 4, 61, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "date " << r.date);
        EXPECT_EQ(Num("date_get_year", {r.date}), r.year);
        EXPECT_EQ(Num("date_get_month", {r.date}), r.month);
        EXPECT_EQ(Num("date_get_day", {r.date}), r.day);
        EXPECT_EQ(Num("date_get_hour", {r.date}), r.hour);
        EXPECT_EQ(Num("date_get_minute", {r.date}), r.minute);
        EXPECT_EQ(Num("date_get_second", {r.date}), r.second);
        EXPECT_EQ(Num("date_get_weekday", {r.date}), r.weekday);
        EXPECT_EQ(Num("date_get_day_of_year", {r.date}), r.dayOfYear);
        EXPECT_EQ(Num("date_get_week", {r.date}), r.week);
        const double hourOfYear = r.hour + 24 * (r.dayOfYear - 1);
        EXPECT_EQ(Num("date_get_hour_of_year", {r.date}), hourOfYear);
        EXPECT_EQ(Num("date_get_minute_of_year", {r.date}), r.minute + 60 * hourOfYear);
        EXPECT_EQ(Num("date_get_second_of_year", {r.date}), r.second + 60 * (r.minute + 60 * hourOfYear));
    }
    EXPECT_EQ(Num("date_get_second_of_year", {DateTime(2000, 3, 1, 12, 34, 56)}), 5229296);
    // Values with no calendar date give 0.
    for (double bad : {std::nan(""), HUGE_VAL, 1e300}) EXPECT_EQ(Num("date_get_year", {bad}), 0);
}

TEST_F(DatesFixture, CreateAndGetRoundTrip) {
    // The years include both ends of the range and 1899, where some days fall before day 0.
    for (double y : {1.0, 1600.0, 1899.0, 1900.0, 1970.0, 2000.0, 2038.0, 9999.0})
        for (double m = 1; m <= 12; ++m)
            for (double d : {1.0, 28.0, 29.0, 30.0, 31.0}) {
                // Combinations such as 30 February are skipped, since creating them would give 0
                // and read back as 30 December 1899.
                if (Num("date_valid_date", {y, m, d}) == 0) continue;
                // A non-midnight time checks that the time parts do not shift the day, including
                // on negative dates.
                const double date = DateTime(y, m, d, 13, 14, 15);
                SCOPED_TRACE(testing::Message() << y << "-" << m << "-" << d << " = " << date);
                EXPECT_EQ(Num("date_get_year", {date}), y);
                EXPECT_EQ(Num("date_get_month", {date}), m);
                EXPECT_EQ(Num("date_get_day", {date}), d);
                EXPECT_EQ(Num("date_get_hour", {date}), 13);
                EXPECT_EQ(Num("date_get_minute", {date}), 14);
                EXPECT_EQ(Num("date_get_second", {date}), 15);
            }
    // Every day of 1896 to 2104 (day 0 and three century years) against the C library's own
    // calendar; day 25569 is 1 January 1970.
    for (double day = Date(1896, 1, 1); day <= Date(2104, 12, 31); ++day) {
        // Seconds since the Unix epoch at 01:00 UTC of that day. gmtime_r then gives the calendar
        // without any local zone offset.
        const time_t seconds = static_cast<time_t>(day - 25569) * 86400 + 3600;
        tm t{};
        ASSERT_TRUE(gmtime_r(&seconds, &t));
        // %V is the ISO 8601 week number, two digits, so eight bytes leave ample room.
        char week[8];
        strftime(week, sizeof week, "%V", &t);
        // Below day 0 the time counts away from zero, so subtracting an hour lands on 01:00 of the
        // same day: day -1 becomes -1.0417, which is 29 December 01:00.
        const double date = day < 0 ? day - 1.0 / 24 : day + 1.0 / 24;  // 01:00 either side of day 0
        // ASSERT stops at the first differing day, so one error does not produce thousands of
        // messages.
        ASSERT_EQ(Num("date_get_year", {date}), t.tm_year + 1900) << day;
        ASSERT_EQ(Num("date_get_month", {date}), t.tm_mon + 1) << day;
        ASSERT_EQ(Num("date_get_day", {date}), t.tm_mday) << day;
        // tm_wday counts from 0 for Sunday, so adding 1 gives the numbering used above.
        ASSERT_EQ(Num("date_get_weekday", {date}), t.tm_wday + 1) << day;
        ASSERT_EQ(Num("date_get_day_of_year", {date}), t.tm_yday + 1) << day;
        ASSERT_EQ(Num("date_get_week", {date}), std::stoi(week)) << day;
    }
}

TEST_F(DatesFixture, MonthAndYearLengths) {
    struct Row {
        double y, m, daysInMonth, daysInYear, leap;
    };
    const Row rows[] = {
        {2000, 2, 29, 366, 1}, {1900, 2, 28, 365, 0}, {2001, 2, 28, 365, 0}, {2004, 2, 29, 366, 1},
        {2100, 2, 28, 365, 0}, {2400, 2, 29, 366, 1}, {2001, 4, 30, 365, 0}, {2001, 12, 31, 365, 0},
        {2001, 1, 31, 365, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.m);
        // Noon is added so that the lengths come from the date's calendar day regardless of the
        // time fraction.
        const double date = Date(r.y, r.m, 1) + 0.5;
        EXPECT_EQ(Num("date_days_in_month", {date}), r.daysInMonth);
        EXPECT_EQ(Num("date_days_in_year", {date}), r.daysInYear);
        EXPECT_EQ(Num("date_leap_year", {date}), r.leap);
    }
}

TEST_F(DatesFixture, SpansAreAbsoluteAndScaled) {
    struct Row {
        const char* fn;
        double a, b, expected;
    };
    // A span is the plain absolute difference of the two values, scaled to the unit: 0.75 days is
    // 18 hours, 365.25 days is one year, and 30.4375 days (365.25 / 12) is one month. Across day 0
    // this stays arithmetic: -1.25 to 1.25 gives 2.5.
    const Row rows[] = {
        {"date_day_span", 36526.75, 36526, 0.75},  {"date_day_span", 36526, 36526.75, 0.75},
        {"date_hour_span", 36526.75, 36526, 18},   {"date_hour_span", 36526, 36526.75, 18},
        {"date_minute_span", 36526.5, 36526, 720}, {"date_second_span", 36526, 36526.5, 43200},
        {"date_week_span", 36540, 36526, 2},       {"date_year_span", 36526 + 365.25, 36526, 1},
        {"date_month_span", 36526, 36526 + 30.4375, 1}, {"date_day_span", -1.25, 1.25, 2.5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.fn << "(" << r.a << ", " << r.b << ")");
        EXPECT_DOUBLE_EQ(Num(r.fn, {r.a, r.b}), r.expected);
    }
}

TEST_F(DatesFixture, ComparisonsUseTheMillisecondAndTruncation) {
    struct Row {
        const char* fn;
        double a, b, expected;
    };
    // date_compare_datetime rounds to the millisecond, so values half a millisecond apart
    // (1/172,800,000 days) compare equal, while a full millisecond differs. date_compare_date
    // truncates toward zero, so -0.5 and 0.5 both become day 0. date_compare_time compares the
    // signed fraction, so -1.25 and -2.25 both have -0.25.
    const Row rows[] = {
        {"date_compare_datetime", 36526, 36526 + 1.0 / 172800000, 0},
        {"date_compare_datetime", 36526 + 1.0 / 172800000, 36526, 0},
        {"date_compare_datetime", 36526, 36526.001, -1},
        {"date_compare_datetime", 36526.001, 36526, 1},
        {"date_compare_datetime", 0, kMs, -1},  // exactly one millisecond apart: different
        {"date_compare_datetime", -1.25, -1.5, 1},
        {"date_compare_date", 36526.9, 36526.1, 0},
        {"date_compare_date", 36526.9, 36527.1, -1},
        {"date_compare_date", 36527.1, 36526.9, 1},
        {"date_compare_date", -0.5, 0.5, 0},    // both truncate to 0
        {"date_compare_date", -1.5, -0.5, -1},
        {"date_compare_time", 36526.25, 36527.25, 0},
        {"date_compare_time", 36526.25, 36526.5, -1},
        {"date_compare_time", 36530.75, 36526.5, 1},
        {"date_compare_time", -1.25, -2.25, 0},
        {"date_compare_time", -1.25, 0.25, -1},  // the fraction as it stands: -0.25 < 0.25
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.fn << "(" << r.a << ", " << r.b << ")");
        EXPECT_EQ(Num(r.fn, {r.a, r.b}), r.expected);
    }
    // date_date_of truncates toward zero and date_time_of keeps the signed remainder, so -1.25
    // splits into -1 and -0.25.
    EXPECT_EQ(Num("date_date_of", {36526.75}), 36526);
    EXPECT_EQ(Num("date_time_of", {36526.75}), 0.75);
    EXPECT_EQ(Num("date_date_of", {-1.25}), -1);
    EXPECT_EQ(Num("date_time_of", {-1.25}), -0.25);
}

TEST_F(DatesFixture, CurrentDateAndTimeAreLocalAndConsistent) {
    // Retried in the unlikely case that midnight passes between the calls.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The date is read again after the other two calls. If it changed, midnight passed and the
        // attempt is repeated. If all three attempts see a change, the test ends without checking
        // anything.
        const double today = Num("date_current_date");
        const double now = Num("date_current_datetime");
        const double time = Num("date_current_time");
        if (Num("date_current_date") != today) continue;
        EXPECT_EQ(today, std::trunc(today));
        EXPECT_EQ(std::trunc(now), today);
        EXPECT_GE(time, 0);
        EXPECT_LT(time, 1);
        // The three reads are taken moments apart, so the datetime's fraction should match the
        // separate time to within one second.
        EXPECT_NEAR(now - today, time, 1.0 / 86400);  // within a second
        EXPECT_EQ(Num("date_is_today", {now}), 1);
        EXPECT_EQ(Num("date_is_today", {today}), 1);
        EXPECT_EQ(Num("date_is_today", {today + 1}), 0);
        // Subtracting 0.001 from a midnight gives a moment late on the previous day.
        EXPECT_EQ(Num("date_is_today", {today - 0.001}), 0);
        EXPECT_GT(today, Date(2020, 1, 1));
        return;
    }
}

TEST_F(DatesFixture, TextForms) {
    struct Row {
        double date;
        const char* format;
        const char* expected;
    };
    // The format codes are the familiar strftime ones. The millisecond row shows that text uses
    // the same rounding as the getters, carrying to the next day. A value with no calendar date,
    // or an empty format, gives empty text.
    const Row rows[] = {
        {36526.5, "%Y-%m-%d %H:%M:%S", "2000-01-01 12:00:00"},
        {36526.5, "%d/%m/%y %a %j", "01/01/00 Sat 001"},
        {-1.25, "%Y-%m-%d %H:%M:%S %A", "1899-12-29 06:00:00 Friday"},
        {DateTime(2024, 2, 29, 23, 59, 59), "%b %e %T", "Feb 29 23:59:59"},
        {36527 - 0.2 * kMs, "%F %T", "2000-01-02 00:00:00"},
        {1e300, "%Y", ""},
        {36526, "", ""},
    };
    // Dates::Format is called directly rather than through the function table.
    for (const Row& r : rows) EXPECT_EQ(Dates::Format(r.date, r.format), r.expected) << r.format;

    // A midnight shows the date alone; other times the date, a space and the time.
    const double midnight = Date(2000, 1, 1), evening = DateTime(2000, 1, 1, 18, 30, 5);
    EXPECT_EQ(Text("date_datetime_string", {midnight}), Text("date_date_string", {midnight}));
    EXPECT_EQ(Text("date_datetime_string", {evening}),
              Text("date_date_string", {evening}) + " " + Text("date_time_string", {evening}));
    EXPECT_EQ(Text("date_date_string", {midnight}), Text("date_date_string", {evening}));
    // Dates a day apart must differ in text, so the date string depends on the day.
    EXPECT_NE(Text("date_date_string", {midnight}), Text("date_date_string", {midnight + 1}));
    EXPECT_NE(Text("date_time_string", {midnight}), Text("date_time_string", {evening}));
    EXPECT_FALSE(Text("date_time_string", {evening}).empty());
    // NaN has no calendar date, so its text is empty.
    EXPECT_EQ(Text("date_date_string", {std::nan("")}), "");
}

TEST_F(DatesFixture, ClipboardRoundTrip) {
    // The clipboard is process-local here because SetUp made graphics headless.
    Call("clipboard_set_text", {RValue::Str("first")});
    EXPECT_EQ(Num("clipboard_has_text"), 1);
    EXPECT_EQ(Text("clipboard_get_text"), "first");
    Call("clipboard_set_text", {RValue::Str("line 1\r\nline 2")});
    EXPECT_EQ(Text("clipboard_get_text"), "line 1\r\nline 2");
    // clipboard_set_text returns the real 0.
    EXPECT_EQ(Num("clipboard_set_text", {RValue::Str("x")}), 0);
    // A real's text is empty: the clipboard then holds no text.
    Call("clipboard_set_text", {RValue(5.0)});
    EXPECT_EQ(Num("clipboard_has_text"), 0);
    EXPECT_EQ(Text("clipboard_get_text"), "");
    // The platform functions, called directly, read back the same text as the builtins.
    Platform::ClipboardSetText("direct", false);
    EXPECT_TRUE(Platform::ClipboardHasText(false));
    EXPECT_EQ(Platform::ClipboardGetText(false), "direct");
}

TEST_F(DatesFixture, WindowHandleTitleAndPriority) {
    // The handle must be a whole number above 0 that fits in an unsigned 32-bit value, and stay
    // the same between calls.
    const double handle = Num("window_handle");
    EXPECT_GT(handle, 0);
    EXPECT_LE(handle, 4294967295.0);
    EXPECT_EQ(handle, std::trunc(handle));
    EXPECT_EQ(Num("window_handle"), handle);

    // Starting from a known title lets the test see the change.
    game.graphics.applicationTitle = "before";
    EXPECT_EQ(Num("set_application_title", {RValue::Str("My Game")}), 0);
    EXPECT_EQ(game.graphics.applicationTitle, "My Game");
    // A real argument leaves the title as it was, whereas for the clipboard a real clears the
    // text.
    Call("set_application_title", {RValue(3.0)});
    EXPECT_EQ(game.graphics.applicationTitle, "My Game");

    struct Row {
        double priority;
        int32_t nice;
    };
    // Priorities -3 to 3 map to fixed nice values. Fractions are rounded ties-to-even first: 2.5
    // becomes 2 (nice -10), -2.5 becomes -2 (nice 10), and 3.5 becomes 4, which is out of range
    // and so gives 0.
    const Row rows[] = {{-3, 19}, {-2, 10}, {-1, 5},  {0, 0},    {1, -5},    {2, -10},
                        {3, -20}, {7, 0},   {-4, 0},  {2.5, -10}, {3.5, 0},  {-2.5, 10}};
    for (const Row& r : rows) EXPECT_EQ(ProgramPriorityNice(r.priority), r.nice) << r.priority;
    // Outside -3 to 3 acts as normal, which an ordinary process is already at.
    errno = 0;
    // Only a process that starts at niceness 0 is checked to stay there. Under any other starting
    // niceness, the call's return value is the only check.
    const int before = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(Num("set_program_priority", {7}), 0);
    if (before == 0) {
        EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
    }
}

}  // namespace
