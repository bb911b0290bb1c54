// Fitting the scene to its site, headless: opening hours as the operator writes them (and the
// ones refused), whether the scene is open at a minute and until when, and the status line.

#include "OpeningHours.h"
#include "SceneStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reads characters 0-1 as the hour and 3-4 as the minute, so "07:59" gives 7 * 60 + 59 = 479. The
// text must be five characters with a zero-padded hour.
int at(const char* clock) { return std::stoi(std::string(clock, 2)) * 60 + std::stoi(std::string(clock + 3, 2)); }

// A refused text is recorded as a failure with the parser's reason. EXPECT_TRUE lets the function
// run on, so the fallback avoids dereferencing an empty optional.
site::OpeningHours hours(const std::string& text) {
    std::string error;
    std::optional<site::OpeningHours> parsed = site::OpeningHours::parse(text, error);
    EXPECT_TRUE(parsed) << text << ": " << error;
    return parsed ? *parsed : site::OpeningHours();
}

// The times in now and until are read by at() and need two-digit hours. The hours text goes to the
// parser as an operator might type it, such as " 9:00 - 17:30 ".
struct OpeningCase {
    const char* hours;
    const char* now;
    bool open;
    const char* until;  // "" when it never changes
};

TEST(OpeningHours, OpenOrClosedAndUntilWhen) {
    const OpeningCase cases[] = {
        {"08:00-18:00", "07:59", false, "08:00"},
        {"08:00-18:00", "08:00", true, "18:00"},
        {"08:00-18:00", "17:59", true, "18:00"},
        {"08:00-18:00", "18:00", false, "08:00"},  // closed at the end's minute, until tomorrow
        {"08:00-18:00", "23:30", false, "08:00"},
        // Crossing midnight, either side of it.
        {"22:00-02:00", "23:00", true, "02:00"},
        {"22:00-02:00", "01:59", true, "02:00"},
        {"22:00-02:00", "02:00", false, "22:00"},
        {"22:00-02:00", "12:00", false, "22:00"},
        // Several ranges: closed between them until the next, whichever comes next.
        {"10:00-12:00,14:00-16:00", "13:00", false, "14:00"},
        {"10:00-12:00,14:00-16:00", "17:00", false, "10:00"},
        {"14:00-16:00,10:00-12:00", "11:00", true, "12:00"},
        // Touching and overlapping ranges are one opening.
        {"08:00-12:00,12:00-18:00", "09:00", true, "18:00"},
        {"08:00-13:00,12:00-18:00", "09:00", true, "18:00"},
        {"18:00-24:00,00:00-06:00", "23:00", true, "06:00"},
        // The whole day, however written: open and never closing.
        {"00:00-24:00", "03:00", true, ""},
        {"", "03:00", true, ""},
        {"00:00-12:00,12:00-24:00", "15:00", true, ""},
        // Open all but a minute: the minute is the only change.
        {"12:01-12:00", "12:00", false, "12:01"},
        {"12:01-12:00", "12:01", true, "12:00"},
        {" 9:00 - 17:30 ", "17:29", true, "17:30"},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + " at " + c.now);
        // The outer at() is the member that answers for a minute of the day; the inner one is the
        // helper above that turns the clock text into that minute.
        const site::Opening opening = hours(c.hours).at(at(c.now));
        EXPECT_EQ(opening.open, c.open);
        EXPECT_EQ(opening.changes, *c.until != '\0');
        // An empty until cannot go through at(), so the time of the change is compared only when
        // there is one.
        if (opening.changes) {
            EXPECT_EQ(site::clockText(opening.changeMinute), c.until);
            // The wait must lead to the same clock time, also past midnight: from 23:00 to 06:00
            // is 420 minutes, and (1380 + 420) % 1440 = 360, which is 06:00.
            EXPECT_EQ((at(c.now) + opening.minutesToChange) % site::kMinutesPerDay, at(c.until));
        }
    }
}

TEST(OpeningHours, RefusesWhatIsNotARangeOfTimes) {
    const char* refused[] = {"8-18",        "08:00",       "08:00-",      "-18:00",      "08:00-18:60",
                             "25:00-26:00", "24:00-08:00", "08:00-24:01", "8:0-18:00",   "08:00-18:00,",
                             "08:00-18:00;20:00-22:00",    "ab:cd-ef:gh", "08:00-09:00-10:00",
                             "09:00-09:00", "+8:00-18:00", "08:00-18:00,,10:00-11:00"};
    for (const char* text : refused) {
        // A fresh string for each text, so a message left by the previous refusal cannot satisfy
        // the check.
        std::string error;
        EXPECT_FALSE(site::OpeningHours::parse(text, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // The message must fit on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    // The first range is good and the second is not, so the message has to quote the second.
    site::OpeningHours::parse("10:00-12:00,25:00-26:00", error);
    EXPECT_NE(error.find("25:00-26:00"), std::string::npos) << "names the range at fault: " << error;
    // Equal start and end get a message of their own; a whole day is written 00:00-24:00 or left
    // empty instead.
    site::OpeningHours::parse("09:00-09:00", error);
    EXPECT_NE(error.find("same time"), std::string::npos) << error;
}

TEST(SceneStatus, SaysHowTheSceneStands) {
    // One status is changed step by step below, so each expected text differs from the one before
    // by the fields just set. It starts out open without being told.
    site::SceneStatus open;
    open.until = "18:00";
    open.camera = "PrimeSense/SensorV2";
    open.cameraDelivering = true;
    // Shown with one decimal, so 29.94 reads 29.9.
    open.framesPerSecond = 29.94;
    open.users = 2;
    EXPECT_EQ(site::statusText(open), "Open until 18:00; camera PrimeSense/SensorV2 at 29.9 fps, 2 users in view; "
                                      "last reconnect never");
    open.users = 1;
    // With no closing time the text is plain "Open", without "until".
    open.until.clear();
    open.lastReconnect = "2026-12-18 07:12";
    EXPECT_EQ(site::statusText(open),
              "Open; camera PrimeSense/SensorV2 at 29.9 fps, 1 user in view; last reconnect 2026-12-18 07:12");
    // The rate and the user count are still set but must vanish from the text while no frames
    // come.
    open.cameraDelivering = false;
    EXPECT_EQ(site::statusText(open), "Open; camera PrimeSense/SensorV2: no frames, reopening; last reconnect "
                                      "2026-12-18 07:12");
    // With no camera name there has been no camera to reopen, so the wording changes to "no frames
    // yet".
    open.camera.clear();
    EXPECT_EQ(site::statusText(open), "Open; camera: no frames yet; last reconnect 2026-12-18 07:12");

    site::SceneStatus closed;
    closed.open = false;
    closed.until = "08:00";
    // The name is set on purpose: while closed the text says "camera off" and leaves it out.
    closed.camera = "PrimeSense/SensorV2";
    EXPECT_EQ(site::statusText(closed), "Closed until 08:00; camera off; last reconnect never");
}

}  // namespace
