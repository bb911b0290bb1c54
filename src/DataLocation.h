#pragma once
// Where the data folder is when the operator names none: ./data when the working folder has
// one (a checkout), else the folder installed with the program (PREFIX/share/snowscene beside
// PREFIX/bin/snowscene, as the Debian package puts it), so the program runs from any folder.

#include <string>

// `folder` as the options left it; any other folder than the default "data" is the operator's
// and is kept.
std::string resolveDataFolder(const std::string& folder);
