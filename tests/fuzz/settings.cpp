// The settings files: the user's, which takes the registry's place, and the one beside the program. A piece is a line
// of one of them, by the lowest bit of its key; the variant says whether the settings are only checked.
#include "runtime/settings.h"
#include "fuzz/target.h"

namespace ko::test {
namespace {

constexpr uint32_t kProgramsFile = 1;

void RunSettings(const Input& input) {
  ByteVector files[2];
  for (const Piece& piece : input.pieces) {
    ByteVector& file = files[piece.key % 2];
    AppendBytes(file, piece.bytes);
    file.push_back('\n');
  }
  // The fuzz targets' XDG_CONFIG_HOME.
  Scratch().Write("orvel-kodeon/settings.ini", files[0]);
  Scratch().Write("program.ini", files[kProgramsFile]);
  [[maybe_unused]] const Settings settings = ReadSettings(Scratch().Host("program.ini"), input.variant % 2 != 0);
}

Input Lines(uint32_t variant, std::initializer_list<std::pair<uint32_t, std::string_view>> lines) {
  Input input{variant};
  for (const auto& [file, line] : lines) input.pieces.push_back({file, {line.begin(), line.end()}});
  return input;
}

Inputs SettingsSeeds() {
  return {Lines(0, {{0, "; mine"},
                    {0, "[logging]"},
                    {0, " keeplogfile = 0x1"},
                    {0, "LogFileInUtf8=yes"},
                    {1, "[Logging]\r"},
                    {1, "KeepLogFile=0\r"},
                    {1, "[Parameters]\r"},
                    {1, "SpeedFiltering=7\r"}}),
          Lines(1, {{0, "\xEF\xBB\xBF[Parameters]"},
                    {0, "\tSpeedFiltering\t=\t-1"},
                    {0, "[ Logging ]"},
                    {0, "DisplayDebugMessages=0x"},
                    {0, "="},
                    {1, "[LOGGING"},
                    {1, "displaydiscinfo=4294967296"},
                    {1, "[]"},
                    {1, "ReportFinalisation =0x0000000000000001"}})};
}

const Target kSettings("settings", RunSettings, SettingsSeeds);

}  // namespace
}  // namespace ko::test
