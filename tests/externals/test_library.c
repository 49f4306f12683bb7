/* A native library for the tests of external calls: functions of 0, 1, 4, 5 and 16
   arguments mixing reals and strings, returning both kinds. Built by the tests only. */
#include <stdio.h>
#include <string.h>

double tl_answer(void) { return 42.0; }

double tl_twice(double x) { return 2.0 * x; }

const char* tl_greet(const char* name) {
    static char buffer[512];
    snprintf(buffer, sizeof buffer, "Hello, %s!", name);
    return buffer;
}

double tl_length(const char* text) { return (double)strlen(text); }

/* Four arguments of both kinds: a * 1000 + length of s + b, and t appended for the string form. */
double tl_mix(double a, const char* s, double b, const char* t) { return a * 1000 + (double)strlen(s) + b + (double)strlen(t) * 0.5; }

const char* tl_join(const char* a, const char* b, double n, const char* c) {
    static char buffer[512];
    snprintf(buffer, sizeof buffer, "%s-%s-%g-%s", a, b, n, c);
    return buffer;
}

double tl_sum5(double a, double b, double c, double d, double e) { return a + b + c + d + e; }

const char* tl_text5(double a, double b, double c, double d, double e) {
    static char buffer[128];
    snprintf(buffer, sizeof buffer, "%g|%g|%g|%g|%g", a, b, c, d, e);
    return buffer;
}

double tl_weighted16(double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8, double a9,
                     double a10, double a11, double a12, double a13, double a14, double a15, double a16) {
    return a1 * 1 + a2 * 2 + a3 * 3 + a4 * 4 + a5 * 5 + a6 * 6 + a7 * 7 + a8 * 8 + a9 * 9 + a10 * 10 + a11 * 11 +
           a12 * 12 + a13 * 13 + a14 * 14 + a15 * 15 + a16 * 16;
}

const char* tl_nothing(void) { return NULL; }

static double counter = 0;
double tl_count(void) { return counter += 1; }
