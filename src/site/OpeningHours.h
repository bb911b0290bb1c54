#pragma once
// Opening hours: the times of day the scene shows, as "HH:MM-HH:MM[,HH:MM-HH:MM...]" in local
// time. A range whose end comes before its start crosses midnight ("22:00-02:00"); 24:00 ends
// a day ("18:00-24:00", "00:00-24:00" all day); ranges may touch or overlap. No ranges (an
// empty text) means always open. Resolution is the minute.

#include <bitset>
#include <optional>
#include <string>

namespace site {

constexpr int kMinutesPerDay = 24 * 60;

// How things stand at a minute of the day.
struct Opening {
    bool open = true;
    // Whether it ever changes: false when open all day.
    bool changes = false;
    int changeMinute = 0;     // minute of the day (0 to 1439) at which it next changes
    int minutesToChange = 0;  // from the minute asked about, 1 to 1440
};

class OpeningHours {
public:
    // Always open.
    OpeningHours() { open_.set(); }

    // Nothing and a line saying what is wrong (without the setting's name) when `text` is not
    // a list of ranges.
    static std::optional<OpeningHours> parse(const std::string& text, std::string& error);

    bool alwaysOpen() const { return open_.all(); }
    Opening at(int minuteOfDay) const;
    // As given; empty when always open.
    const std::string& text() const { return text_; }

    bool operator==(const OpeningHours& other) const { return open_ == other.open_; }
    bool operator!=(const OpeningHours& other) const { return !(*this == other); }

private:
    std::bitset<kMinutesPerDay> open_;
    std::string text_;
};

// "08:05" for a minute of the day.
std::string clockText(int minuteOfDay);

}  // namespace site
