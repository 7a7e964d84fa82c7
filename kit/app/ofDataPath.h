#pragma once
// The data folder: "data/" beside the executable, found from the executable's
// own path, not from the working directory.

#include <string>

// A relative path is resolved against the data folder; an absolute one is kept.
std::string ofToDataPath(const std::string& path);

namespace of::kit {
// The data folder with a trailing slash. Tests may point it elsewhere.
std::string dataFolder();
void setDataFolder(const std::string& folder);
}  // namespace of::kit
