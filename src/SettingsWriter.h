#pragma once
// Writes settings into the settings file the way an operator would edit it: every other line
// and comment stays, a key already there gets its new value in place, a missing one is added.
// The new file replaces the old one whole (a temporary file beside it, synced, then renamed
// over it), so a failed write leaves the old file as it was.

#include <string>
#include <utility>
#include <vector>

// One setting: its name, and its value as it goes after "name = " (strings already quoted).
using SettingValue = std::pair<std::string, std::string>;

// Returns "" when `path` now holds `values`, else why not, for example
// "cannot write /etc/snowscene.toml: Permission denied".
std::string writeSettingValues(const std::string& path, const std::vector<SettingValue>& values);
