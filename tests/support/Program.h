#pragma once
// The real program, as the end-to-end tests start it: the build's binary, or
// a copy of it without the data folder.

#include <filesystem>
#include <string>

#include "TempFolder.h"

namespace testsupport {

inline const std::string kBinary = std::string(TEST_BIN_DIR) + "/visualizer";

// A copy of the program in a folder of its own without the data folder: it plays nothing.
class CopyWithoutData {
public:
    CopyWithoutData() : binary_(dir_.file("visualizer")) { std::filesystem::copy_file(kBinary, binary_); }
    const std::string& binary() const { return binary_; }
    // Where the copy looks for its data, with the trailing slash.
    std::string dataFolder() const { return dir_.path() + "/data/"; }

private:
    TempFolder dir_;
    std::string binary_;
};

}  // namespace testsupport
