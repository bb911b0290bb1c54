/*
 * Converts metres, zones and corners between settings text and values. Parsing is strict about
 * form but not about sense: a zone of 2,0,1,1 is accepted here, and it is checkSite that refuses
 * it. The caller's value is written only on success, so a failed parse leaves it as it was.
 * Formatting rounds to fixed decimals and strips needless zeros.
 */
#include "SiteText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace site {

namespace {

// A finite decimal number with nothing around it.
bool parseNumber(const std::string& text, double& value) {
    // strtod skips leading space, and for empty text it gives 0 with end at the terminator, so
    // both must be turned away first.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// `count` numbers separated by `separator`, nothing else.
bool parseList(const std::string& text, char separator, size_t count, std::vector<double>& values) {
    values.clear();
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        double v = 0;
        // A trailing separator leaves an empty last item, which parseNumber refuses.
        if (!parseNumber(text.substr(start, end - start), v)) return false;
        values.push_back(v);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return values.size() == count;
}

std::string formatNumber(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // Only zeros after a point may be stripped, or 10 would become 1. With 4 decimals, 0.5 goes
    // from 0.5000 to 0.5, and 1 from 1.0000 to 1.
    if (s.find('.') != std::string::npos) {
        s.erase(s.find_last_not_of('0') + 1);
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative such as -0.00001 rounds to -0.0000 and is stripped to -0.
    if (s == "-0") s = "0";
    return s;
}

// A step of 0.0001 is about 0.2 pixels in a window 1920 wide.
constexpr int kFractionDecimals = 4;

}  // namespace

bool parseMetres(const std::string& text, double& value) { return parseNumber(text, value); }

bool parseZone(const std::string& text, Zone& value) {
    std::vector<double> v;
    if (!parseList(text, ',', 4, v)) return false;
    value = {v[0], v[1], v[2], v[3]};
    return true;
}

bool parseCorners(const std::string& text, Quad& value) {
    // Runs of spaces between the pairs are one separator.
    std::vector<std::string> pairs;
    size_t start = text.find_first_not_of(' ');
    while (start != std::string::npos) {
        size_t end = text.find(' ', start);
        pairs.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(' ', end);
    }
    if (pairs.size() != 4) return false;
    Quad q;
    for (size_t i = 0; i < 4; ++i) {
        std::vector<double> v;
        if (!parseList(pairs[i], ',', 2, v)) return false;
        q[i] = {v[0], v[1]};
    }
    value = q;
    return true;
}

std::string formatMetres(double value) { return formatNumber(value, 3); }

std::string formatZone(const Zone& z) {
    return formatNumber(z.left, kFractionDecimals) + "," + formatNumber(z.top, kFractionDecimals) + "," +
           formatNumber(z.right, kFractionDecimals) + "," + formatNumber(z.bottom, kFractionDecimals);
}

std::string formatCorners(const Quad& q) {
    std::string text;
    for (const Point& p : q) {
        if (!text.empty()) text += ' ';
        text += formatNumber(p.x, kFractionDecimals) + "," + formatNumber(p.y, kFractionDecimals);
    }
    return text;
}

}  // namespace site
