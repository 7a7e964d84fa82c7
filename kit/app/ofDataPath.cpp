/*
 * Resolves data paths against a folder found once from /proc/self/exe, unless setDataFolder has
 * set an override, which wins while it is non-empty.
 */
#include "ofDataPath.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

namespace {
std::string overrideFolder;

std::string executableFolder() {
    char buffer[PATH_MAX];
    // Leaves one byte for the terminator, which readlink does not write; if the link cannot be
    // read, the folder is the working directory.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "./";
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path().string() + "/";
}
}  // namespace

namespace of::kit {
std::string dataFolder() {
    if (!overrideFolder.empty()) return overrideFolder;
    static const std::string folder = executableFolder() + "data/";
    return folder;
}
void setDataFolder(const std::string& folder) {
    overrideFolder = folder;
    if (!overrideFolder.empty() && overrideFolder.back() != '/') overrideFolder += '/';
}
}  // namespace of::kit

std::string ofToDataPath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    return of::kit::dataFolder() + path;
}
