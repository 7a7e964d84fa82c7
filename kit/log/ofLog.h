#pragma once
// The kit's console log: one line per message,
//   "[notice ] module: message"
// notices and warnings on stdout, errors and fatal errors on stderr,
// verbose messages hidden. Safe to call from the main thread; the sound and
// publisher threads log only from places where a blocking write is fine.

#include <sstream>
#include <string>

enum ofLogLevel {
    OF_LOG_VERBOSE,
    OF_LOG_NOTICE,
    OF_LOG_WARNING,
    OF_LOG_ERROR,
    OF_LOG_FATAL_ERROR,
    OF_LOG_SILENT
};

// Messages below this level are dropped. Verbose is hidden by default.
void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();

// Writes one finished line; the streaming classes below end up here.
void ofLogLine(ofLogLevel level, const std::string& module, const std::string& message);

// Streams one message and writes it as one line when the statement ends:
//   ofLogError("ofFmodSoundPlayer") << "loadSound(): could not load \"" << path << "\"";
class ofLog {
public:
    ofLog();
    explicit ofLog(ofLogLevel level);
    ofLog(ofLogLevel level, const std::string& message);
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;
    ~ofLog();

    template <class T>
    ofLog& operator<<(const T& value) {
        stream_ << value;
        return *this;
    }

protected:
    ofLog(ofLogLevel level, std::string module, bool hasMessage);

private:
    ofLogLevel level_;
    std::string module_;
    std::ostringstream stream_;
};

class ofLogVerbose : public ofLog {
public:
    explicit ofLogVerbose(const std::string& module = "") : ofLog(OF_LOG_VERBOSE, module, false) {}
};
class ofLogNotice : public ofLog {
public:
    explicit ofLogNotice(const std::string& module = "") : ofLog(OF_LOG_NOTICE, module, false) {}
};
class ofLogWarning : public ofLog {
public:
    explicit ofLogWarning(const std::string& module = "") : ofLog(OF_LOG_WARNING, module, false) {}
};
class ofLogError : public ofLog {
public:
    explicit ofLogError(const std::string& module = "") : ofLog(OF_LOG_ERROR, module, false) {}
};
class ofLogFatalError : public ofLog {
public:
    explicit ofLogFatalError(const std::string& module = "") : ofLog(OF_LOG_FATAL_ERROR, module, false) {}
};
