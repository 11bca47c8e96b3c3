// MPEG streams made and decoded by ffmpeg and mplex. For tests in *_posix_test.cpp.
#pragma once

#include <string>
#include <vector>

namespace ko::test {

using Arguments = std::vector<std::string>;

// Encodes a PAL test pattern of 352 x 288 and a tone with ffmpeg's output options. Returns the path.
std::string EncodeTestPattern(const std::string& path, int frames, const Arguments& options);

// With one of mplex's profiles: 1 for Video CD, 4 for Super Video CD. Returns the path.
std::string Multiplex(const std::string& path, int profile, const Arguments& elementaryStreams);

// A digest of all decoded pictures.
std::string FramesOf(const std::string& path);

}  // namespace ko::test
