// Opening hours as an option, where the settings file is when none is named, and the settings
// read again as on SIGHUP: an edited file applies, a bad one changes nothing.

#include "Settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Exercises parseSettings, defaultSettingsFile, reloadSettings and settingsNeedingRestart on small
// files written to a temporary folder. The helper here turns a list of arguments into argc and
// argv, fills the caller's Settings and keeps the first line of the error output. An empty status
// means the program may start, and a number is the exit status. Cases that depend on the default
// file set the environment before they parse, since the lookup reads variables such as
// XDG_CONFIG_HOME at that moment.
std::optional<int> parse(std::vector<std::string> args, Settings& settings, std::string& err) {
    args.insert(args.begin(), "snowscene");
    std::vector<const char*> argv;
    // The pointers lead into the strings of args, so args must not change from here until
    // parseSettings returns. That is why the program name goes in first.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, errors;
    std::optional<int> status = parseSettings(static_cast<int>(argv.size()), argv.data(), settings, out, errors);
    // Without a newline find gives npos, and substr then keeps the whole text, so an empty error
    // output gives an empty err.
    err = errors.str().substr(0, errors.str().find('\n'));
    return status;
}

// The environment that says where the default file is, set for one case and put back after.
class Environment {
public:
    void set(const char* name, const std::string& value) {
        // The old value has to be noted before setenv replaces it.
        remember(name);
        setenv(name, value.c_str(), 1);
    }
    void unset(const char* name) {
        remember(name);
        unsetenv(name);
    }
    ~Environment() {
        for (const auto& [name, value] : saved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

private:
    void remember(const char* name) {
        const char* value = std::getenv(name);
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        // nullopt keeps a variable that was not set apart from one set to empty text.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(Hours, AreReadFromOptionAndFileAndBadOnesRefusedWithOneLine) {
    TempFolder dir{"hours-test"};
    Environment env;
    env.set("XDG_CONFIG_HOME", dir.path("config"));
    Settings settings;
    std::string err;
    ASSERT_FALSE(parse({"--hours", "08:00-18:00,20:00-02:00"}, settings, err)) << err;
    EXPECT_EQ(settings.hours.text(), "08:00-18:00,20:00-02:00");
    // The time is given in minutes after midnight: 19 * 60 is 19:00, in the gap between closing at
    // 18:00 and opening again at 20:00.
    EXPECT_FALSE(settings.hours.at(19 * 60).open);
    EXPECT_TRUE(Settings().hours.alwaysOpen()) << "always open unless told";

    EXPECT_EQ(parse({"--hours", "8-18"}, settings, err), 2);
    EXPECT_EQ(err, "snowscene: --hours: must be HH:MM-HH:MM, several separated by commas: \"8-18\" is not a range "
                   "of times HH:MM-HH:MM (00:00 to 24:00)");
    // The first range is good and only the second is bad, so one bad range is enough to refuse the
    // list. The message names the option although the value came from a file.
    dir.write("bad.toml", "hours = \"10:00-12:00,12:00-12:00\"\n");
    EXPECT_EQ(parse({"--settings", dir.path("bad.toml")}, settings, err), 2);
    EXPECT_EQ(err, "snowscene: --hours: must be HH:MM-HH:MM, several separated by commas: \"12:00-12:00\" opens and "
                   "closes at the same time");
}

TEST(DefaultSettingsFile, IsTheUnitsStateFolderElseTheUsersConfig) {
    Environment env;
    env.set("STATE_DIRECTORY", "/var/lib/snowscene:/var/lib/other");
    env.set("XDG_CONFIG_HOME", "/home/ann/.cfg");
    env.set("HOME", "/home/ann");
    // Of the folders separated by colons the first is taken, and the file lies directly in it.
    // Under the user's config folder a snowscene folder comes in between.
    EXPECT_EQ(defaultSettingsFile(), "/var/lib/snowscene/settings.ini");
    env.unset("STATE_DIRECTORY");
    EXPECT_EQ(defaultSettingsFile(), "/home/ann/.cfg/snowscene/settings.ini");
    // A relative path is passed over as if the variable were not set, so the result falls back to
    // .config under HOME.
    env.set("XDG_CONFIG_HOME", "relative/is/ignored");
    EXPECT_EQ(defaultSettingsFile(), "/home/ann/.config/snowscene/settings.ini");
    env.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(defaultSettingsFile(), "/home/ann/.config/snowscene/settings.ini");
    env.unset("HOME");
    EXPECT_EQ(defaultSettingsFile(), "");
}

TEST(DefaultSettingsFile, IsReadWhenItExistsAndANamedFileWins) {
    TempFolder dir{"default-settings-test"};
    Environment env;
    // STATE_DIRECTORY goes before XDG_CONFIG_HOME, so if it were set the file written below would
    // not be found.
    env.unset("STATE_DIRECTORY");
    env.set("XDG_CONFIG_HOME", dir.path("config"));
    const std::string defaultFile = dir.path("config") + "/snowscene/settings.ini";
    Settings settings;
    std::string err;
    // A missing default file is no error, and its path is still recorded in settingsFile.
    ASSERT_FALSE(parse({}, settings, err)) << "no default file yet: " << err;
    EXPECT_EQ(settings.settingsFile, defaultFile) << "where the set-up view writes";

    dir.makeFolder("config");
    dir.makeFolder("config/snowscene");
    dir.write("config/snowscene/settings.ini", "debug = true\nhours = \"09:00-17:00\"\n");
    Settings fromDefault;
    ASSERT_FALSE(parse({}, fromDefault, err)) << err;
    EXPECT_TRUE(fromDefault.debug);
    EXPECT_EQ(fromDefault.hours.text(), "09:00-17:00");
    EXPECT_EQ(fromDefault.settingsFile, defaultFile);

    dir.write("named.toml", "stats = true\n");
    Settings fromNamed;
    ASSERT_FALSE(parse({"--settings", dir.path("named.toml")}, fromNamed, err)) << err;
    EXPECT_TRUE(fromNamed.stats);
    EXPECT_FALSE(fromNamed.debug) << "the default file is not read beside a named one";
    EXPECT_EQ(fromNamed.settingsFile, dir.path("named.toml"));
}

TEST(Reload, AppliesTheEditedFileWithTheCommandLineWinningAndKeepsAllOnABadValue) {
    TempFolder dir{"reload-test"};
    Environment env;
    env.set("XDG_CONFIG_HOME", dir.path("config"));
    const std::string file = dir.path("site.toml");
    dir.write("site.toml", "hours = \"08:00-18:00\"\nstats = false\n");
    // The program name is left out: parse adds it, and reloadSettings takes the list without it.
    const std::vector<std::string> commandLine{"--settings", file, "--stats", "--windowed"};
    Settings running;
    std::string err;
    std::vector<std::string> args = commandLine;
    ASSERT_FALSE(parse(args, running, err)) << err;

    dir.write("site.toml", "hours = \"10:00-14:00\"\nstats = false\ndebug = true\n");
    Settings reloaded = running;
    std::string error;
    ASSERT_TRUE(reloadSettings(commandLine, reloaded, error)) << error;
    EXPECT_EQ(reloaded.hours.text(), "10:00-14:00");
    EXPECT_TRUE(reloaded.debug);
    EXPECT_TRUE(reloaded.stats) << "the command line still wins over the file";
    EXPECT_TRUE(reloaded.windowed);
    EXPECT_EQ(settingsNeedingRestart(running, reloaded), "");

    // The last two files begin with good hours, so the fault is met only after a value that could
    // have been applied.
    const struct {
        const char* file;
        const char* named;  // what the line must name
    } bad[] = {
        {"hours = \"25:00-26:00\"\n", "hours"},
        {"hours = \"10:00-14:00\"\nvolume = 9\n", "volume"},
        {"hours = \"10:00-14:00\"\nhurs = \"10:00-12:00\"\n", "hurs"},
    };
    for (const auto& c : bad) {
        dir.write("site.toml", c.file);
        Settings kept = reloaded;
        error.clear();
        EXPECT_FALSE(reloadSettings(commandLine, kept, error)) << c.file;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(kept.hours.text(), "10:00-14:00") << "the running settings stay";
        // None of the bad files mentions debug, so applying one even in part from the defaults
        // would turn it off here.
        EXPECT_TRUE(kept.debug);
    }

    dir.write("site.toml", "camera = \"virtual\"\nsize = \"640x480\"\n");
    Settings restarted = reloaded;
    ASSERT_TRUE(reloadSettings(commandLine, restarted, error)) << error;
    // The names come in a fixed order and not in that of the file, which has camera first. The
    // hours and debug changed too but need no restart, so they are not listed.
    EXPECT_EQ(settingsNeedingRestart(reloaded, restarted), "size, camera");
    EXPECT_TRUE(restarted.hours.alwaysOpen()) << "a setting taken out of the file goes back to its default";
}

}  // namespace
