/*
 * Formats and writes log lines. ofLog objects collect text in a stream, and their destructor hands
 * it to ofLogLine, so a message goes out when the temporary ends at the end of its statement.
 * ofLogLine filters by the atomic level, builds the whole line, and then writes it under a mutex.
 */
#include "ofLog.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

std::atomic<ofLogLevel> currentLevel{OF_LOG_NOTICE};
std::mutex writeMutex;

// Each tag is seven characters wide so that messages line up; silent has no tag.
const char* levelTag(ofLogLevel level) {
    switch (level) {
    case OF_LOG_VERBOSE: return "verbose";
    case OF_LOG_NOTICE: return "notice ";
    case OF_LOG_WARNING: return "warning";
    case OF_LOG_ERROR: return " error ";
    case OF_LOG_FATAL_ERROR: return " fatal ";
    case OF_LOG_SILENT: break;
    }
    return "";
}

}  // namespace

void ofSetLogLevel(ofLogLevel level) { currentLevel = level; }
ofLogLevel ofGetLogLevel() { return currentLevel; }

void ofLogLine(ofLogLevel level, const std::string& module, const std::string& message) {
    // Drops messages below the level and silent itself, so setting the level to silent hides
    // everything.
    if (level < currentLevel.load() || level >= OF_LOG_SILENT) return;
    std::string line = "[";
    line += levelTag(level);
    line += "] ";
    if (!module.empty()) {
        line += module;
        line += ": ";
    }
    line += message;
    line += '\n';
    // One write per line, so lines from two threads never interleave.
    std::lock_guard<std::mutex> lock(writeMutex);
    FILE* out = level >= OF_LOG_ERROR ? stderr : stdout;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

ofLog::ofLog() : ofLog(OF_LOG_NOTICE, "", false) {}
ofLog::ofLog(ofLogLevel level) : ofLog(level, "", false) {}
ofLog::ofLog(ofLogLevel level, const std::string& message) : ofLog(level, "", false) { stream_ << message; }
ofLog::ofLog(ofLogLevel level, std::string module, bool) : level_(level), module_(std::move(module)) {}
ofLog::~ofLog() { ofLogLine(level_, module_, stream_.str()); }
