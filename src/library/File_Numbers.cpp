/*
 * Converts reals to and from the two text forms game files use. TextFileReal and ReadTextFileReal
 * handle the text-file form: a leading space, the sign, the integer part and an optional six-digit
 * fraction. IniTextToReal and IniRealText handle the INI form, which may carry an exponent. Each
 * function works on its own, and no state is shared between them.
 */
#include "library/File_Numbers.h"

#include <cmath>
#include <cstdio>

std::string TextFileReal(double x) {
    std::string out = " ";
    // The sign is written apart from the digits, so that the magnitude can be split into a whole
    // part and a fraction without rounding across them.
    if (x < 0) out += '-';
    const double magnitude = std::fabs(x);
    const double whole = std::trunc(magnitude);
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", whole);
    out += buf;
    // The fraction is scaled to millionths and rounded down. For 2.5, f is 500000 and the text is
    // " 2.500000"; for 3, f is 0 and no fraction is written.
    const double f = std::floor((magnitude - whole) * 1000000.0);
    if (f != 0) {
        std::snprintf(buf, sizeof buf, ".%06d", static_cast<int>(f));
        out += buf;
    }
    return out;
}

double ReadTextFileReal(const std::function<int()>& peek, const std::function<void()>& next) {
    double v = 0, p = 1, s = 1;
    for (int c = peek(); c >= 0 && c != '\r' && c != '\n'; c = peek()) {
        next();
        // The test is on v, not on whether a digit was seen, so after leading zeros a space or a
        // "-" is still taken as leading.
        if ((c == ' ' || c == '\t') && v == 0) continue;
        if (c == '-' && v == 0) s = -s;
        else if (c >= '0' && c <= '9') {
            const int d = c - '0';
            // p stays 1 until a "." or "," is read. After "2.5" the trace is v=2, then p=10, then
            // v=2.5 and p=100.
            if (p == 1) v = 10 * v + d;
            else v += d / p, p *= 10;
        } else if (c == '.' || c == ',') p *= 10;
        else break;
    }
    return s * v;
}

double IniTextToReal(const std::string& text) {
    double m = 0, w = 1, s = 1;
    int e = 0, t = 1;
    bool fraction = false, exponent = false;
    for (char c : text) {
        if (c == '.' || c == ',') {
            if (fraction || exponent) break;
            fraction = true;
        } else if (c == 'E' || c == 'e') {
            if (exponent) break;
            exponent = true;
        } else if (c == '-') {
            if (exponent) t = -t;
            else s = -s;
        } else if (c >= '0' && c <= '9') {
            const int d = c - '0';
            // The sign of an exponent and of a mantissa comes from any "-" seen after an "E", or
            // before one. "1.5E-3" gives m=1.5, t=-1 and e=3, which is 0.0015.
            if (exponent) e = e < 100000 ? 10 * e + d : e;  // far beyond any double already
            else if (fraction) w /= 10, m += d * w;
            else m = 10 * m + d;
        } else {
            break;
        }
    }
    return s * m * std::pow(10.0, t * e);
}

std::string IniRealText(double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", x);
    // "1E+20" and "1E-05" become "1E20" and "1E-5": a "+" would end the number when read.
    std::string s = buf, out;
    const size_t e = s.find('E');
    if (e == std::string::npos) return s;
    out = s.substr(0, e + 1);
    size_t i = e + 1;
    if (s[i] == '+') ++i;
    else if (s[i] == '-') out += '-', ++i;
    while (i + 1 < s.size() && s[i] == '0') ++i;
    return out + s.substr(i);
}
