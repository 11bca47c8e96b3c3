/*
 * Builds command lines for ffmpeg and mplex and hands them to RunTool, one argument per element.
 * The two makers return the output path, so that calls can be chained.
 */
#include "platform/text.h"
#include "support/mpeg_streams.h"
#include "support/run_tool.h"

namespace ko::test {

std::string EncodeTestPattern(const std::string& path, int frames, const Arguments& options) {
  const auto input = [](const std::string& source) { return Arguments{"-f", "lavfi", "-i", source}; };
  Arguments command = {"ffmpeg", "-v", "error", "-y"};
  // ffmpeg reads options by position: both inputs come first, then the output options, then the
  // path they apply to. At 25 pictures a second, 50 frames get a tone of 2 seconds.
  for (const Arguments& part :
       {input("testsrc=size=352x288:rate=25"), input(Format("sine=sample_rate=48000:duration=%g", frames / 25.0)),
        Arguments{"-frames:v", std::to_string(frames)}, options, Arguments{path}}) {
    command.insert(command.end(), part.begin(), part.end());
  }
  RunTool(command);
  return path;
}

std::string Multiplex(const std::string& path, int profile, const Arguments& elementaryStreams) {
  Arguments command = {"mplex", "-v", "0", "-f", std::to_string(profile), "-o", path};
  command.insert(command.end(), elementaryStreams.begin(), elementaryStreams.end());
  RunTool(command);
  return path;
}

std::string FramesOf(const std::string& path) {
  // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the rate, which would
  // change the digest.
  return RunTool({"ffmpeg", "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-f", "md5", "-"})
      .out;
}

}  // namespace ko::test
