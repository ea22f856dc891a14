#ifndef PARVEL_TEST_CAPTURESTREAMS_H
#define PARVEL_TEST_CAPTURESTREAMS_H

#include <iostream>
#include <sstream>
#include <string>

// Redirects std::cout or std::cerr into a string for the lifetime of the
// object.
class CaptureStream {
public:
    explicit CaptureStream(std::ostream& stream) : stream_(stream), old_(stream.rdbuf(buffer_.rdbuf())) {}
    ~CaptureStream() { stream_.rdbuf(old_); }
    std::string text() const { return buffer_.str(); }

private:
    std::ostream& stream_;
    std::ostringstream buffer_;
    std::streambuf* old_;
};

#endif
