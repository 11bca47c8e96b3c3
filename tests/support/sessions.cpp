/*
 * Puts together the host calls that tests of multi-session discs and direct recordings share. A
 * volume is filled or given a session, mounted on the recorder and then written. Helpers that
 * return a status pass a failure on, while those that return a volume or a structure report it to
 * GoogleTest. RecordSection begins a recording, feeds it through WriteInPieces and ends it.
 */
#include "support/sessions.h"

#include "base/file_time.h"
#include "base/sector.h"
#include "support/message_log.h"

namespace ko::test {

ResultCode AddTree(const Volume& volume, const SourceTree& tree, const TempDir& sources) {
  tree.WriteTo(sources.path());
  return volume.AddContents(sources.path());
}

ResultCode RecordFirstSession(const Recorder& recorder, const koVolOptions& options, const SourceTree& tree) {
  // Declared before the volume, so the source files outlast it and are still there during Write.
  const TempDir sources;
  const Volume volume(options);
  KO_TRY(AddTree(volume, tree, sources));
  KO_TRY(volume.Mount(recorder));
  return volume.Write(KO_CLOSE_SESSION);
}

Volume ContinueSession(const Recorder& recorder, uint32_t format) {
  Volume volume(OptionsFor(format));
  EXPECT_OK(volume.Mount(recorder));
  EXPECT_OK(volume.AddSession());
  return volume;
}

void RecordImage(const Recorder& recorder, const std::string& image) {
  const Volume tracks(OptionsFor(KO_FORMAT_TRACKS));
  ASSERT_OK(tracks.AddTrack(image, KO_TRACK_MODE_BLOCK_2048));
  ASSERT_OK(tracks.Mount(recorder));
  ASSERT_OK(tracks.Write(KO_CLOSE_SESSION));
}

Volume ExpectSessionRefused(const Recorder& recorder, ResultCode result, const std::string& message) {
  const MessageLog log;
  Volume volume(OptionsFor(KO_FORMAT_SESSION));
  EXPECT_OK(volume.Mount(recorder));
  EXPECT_EQ(volume.AddSession(), result);
  EXPECT_TRUE(log.Contains(message)) << log.text();
  EXPECT_EQ(log.messages().size(), 1u) << log.text();
  return volume;
}

koDirectRecParam DataFileParam(uint64_t headReserve, uint64_t tailReserve) {
  return {sizeof(koDirectRecParam), KO_FILE_DATA, headReserve, tailReserve};
}

ResultCode WriteInPieces(KoRecHandle* recording, Bytes sectors, uint32_t pieceSectors) {
  // From 1 the sizes go on with 7, 49, 40 (343 % 101) and 78. As 101 is prime and no count is a
  // multiple of it, the count never becomes 0, which would loop forever.
  for (size_t count = pieceSectors != 0 ? pieceSectors : 1; !sectors.empty();
       count = pieceSectors != 0 ? pieceSectors : count * 7 % 101) {
    const Bytes piece = Slice(sectors, 0, count * kDataSectorSize);
    KO_TRY(Call(KoVolDirectRecWrite, recording, piece.data(), static_cast<uint32_t>(piece.size() / kDataSectorSize)));
    sectors = sectors.subspan(piece.size());
  }
  return ResultCode::Ok;
}

ResultCode RecordSection(const Volume& volume, Bytes sectors, const koDirectRecParam& param) {
  KoResult result = KO_OK;
  KoRecHandle* const recording = KoVolDirectRecBegin(nullptr, &result, volume.handle(), &param);
  if (!recording) return static_cast<ResultCode>(result);
  const ResultCode written = WriteInPieces(recording, sectors);
  // The recording is ended even after a failed write, so that its handle is not left open.
  return FirstFailure(written, Call(KoVolDirectRecEnd, recording));
}

koDirectRecInfo RetrieveSection(const Volume& volume, uint32_t section) {
  auto info = Sized<koDirectRecInfo>();
  EXPECT_OK(volume.Call(KoVolTitleDirectRecRetrieveFileSection, section, &info));
  return info;
}

ResultCode AddRecordedFile(const Volume& volume, const char* name, uint64_t size, int32_t action) {
  auto object = Sized<koAddObject>();
  object.pName = name;
  object.Action = action;
  auto info = Sized<koObjectInfo>();
  info.Size = size;
  info.CreationTime = info.LastAccessTime = info.LastWriteTime = ToKoFileTime(kUnixEpoch);
  // Without a size the whole structure is left out, times included.
  return volume.Call(KoVolAddDirectRecFileSub, &object, size != 0 ? &info : nullptr);
}

}  // namespace ko::test
