/*
 * Turns opening-hours text into one bit per minute of the day and answers questions from those
 * bits. Parsing sets the bits range by range, so touching or overlapping ranges merge by
 * themselves, and one bad range gives up the whole text with a message. Asking about a minute
 * reads its bit and scans forward, past midnight if need be, to the first bit that differs.
 */
#include "OpeningHours.h"

#include <cctype>
#include <cstdio>

namespace site {
namespace {

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// "H:MM" or "HH:MM", 00:00 to 24:00, as minutes from midnight; -1 when it is not a time.
int minuteOf(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 2) return -1;
    const std::string hours = text.substr(0, colon), minutes = text.substr(colon + 1);
    if (!allDigits(hours) || !allDigits(minutes) || minutes.size() != 2) return -1;
    // Both strings hold one or two digits by now, so stoi can neither throw nor overflow.
    const int h = std::stoi(hours), m = std::stoi(minutes);
    if (m > 59 || h > 24 || (h == 24 && m != 0)) return -1;
    return h * 60 + m;
}

}  // namespace

std::optional<OpeningHours> OpeningHours::parse(const std::string& text, std::string& error) {
    OpeningHours hours;
    hours.text_ = trimmed(text);
    if (hours.text_.empty()) return hours;
    // The constructor starts with each minute open; real ranges must start from none.
    hours.open_.reset();
    size_t start = 0;
    for (;;) {
        const size_t comma = hours.text_.find(',', start);
        const std::string range = trimmed(hours.text_.substr(start, comma - start));
        const size_t dash = range.find('-');
        const int from = dash == std::string::npos ? -1 : minuteOf(trimmed(range.substr(0, dash)));
        const int to = dash == std::string::npos ? -1 : minuteOf(trimmed(range.substr(dash + 1)));
        if (from < 0 || to < 0 || from == kMinutesPerDay) {
            error = "\"" + range + "\" is not a range of times HH:MM-HH:MM (00:00 to 24:00)";
            return std::nullopt;
        }
        if (from == to) {
            error = "\"" + range + "\" opens and closes at the same time";
            return std::nullopt;
        }
        for (int m = from; m != to; m = (m + 1) % kMinutesPerDay) {
            hours.open_.set(static_cast<size_t>(m));
            // m wraps from 1439 to 0 and never equals 1440, so an end of 24:00 needs its own stop.
            // 22:00-02:00 sets 1320 to 1439, then 0 to 119.
            if (to == kMinutesPerDay && m == kMinutesPerDay - 1) break;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return hours;
}

Opening OpeningHours::at(int minuteOfDay) const {
    Opening opening;
    const size_t now = static_cast<size_t>(minuteOfDay % kMinutesPerDay);
    opening.open = open_[now];
    // With 08:00-18:00, minute 1079 is open and 1080 closed, so asking at 1079 gives changeMinute
    // 1080 and minutesToChange 1.
    for (int ahead = 1; ahead <= kMinutesPerDay; ++ahead) {
        const size_t minute = (now + static_cast<size_t>(ahead)) % kMinutesPerDay;
        if (open_[minute] != opening.open) {
            opening.changes = true;
            opening.changeMinute = static_cast<int>(minute);
            opening.minutesToChange = ahead;
            break;
        }
    }
    return opening;
}

std::string clockText(int minuteOfDay) {
    char text[8];
    // Adding a day brings negative minutes into range: -1 becomes 1439, shown as 23:59.
    const int m = ((minuteOfDay % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    std::snprintf(text, sizeof(text), "%02d:%02d", m / 60, m % 60);
    return text;
}

}  // namespace site
