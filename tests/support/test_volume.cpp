/*
 * Gives a one-zone volume its way into an image file and back. LayOutImage() and WriteImage()
 * derive a session from the zones to be recorded and hand it to Update(), which has to come before
 * Write(). ReadSectors() serves reads from the file that ReadFrom() named.
 */
#include "support/test_volume.h"

#include "engine/image_medium.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {

TestVolume::TestVolume(ZoneMode mode) {
  EXPECT_OK(zone_.AdoptZoneMode(mode));
  EXPECT_OK(InsertZone(zone_));
}

ResultCode TestVolume::ReadSectors(Window, const SectorReadRequest& request, uint32_t* sectorsRead) {
  if (imagePath_.empty()) return ResultCode::NotMounted;
  const ByteVector bytes =
      ReadFileBytes(imagePath_, uint64_t{request.sector} * kDataSectorSize, uint64_t{request.count} * kDataSectorSize);
  // A file that ends early gives a short count: 5,000 bytes for a request of three sectors make
  // two whole ones, and the result is Medium.
  const auto count = static_cast<uint32_t>(CopyBytes(request.buffer, bytes) / kDataSectorSize);
  if (sectorsRead) *sectorsRead = count;
  return count == request.count ? ResultCode::Ok : ResultCode::Medium;
}

DevSessionParam SessionFor(const FsVolume& volume) {
  DevSessionParam session;
  for (const FsVolumeZone* zone = volume.GetFirstZoneToRecord(); zone; zone = volume.GetNextZone(*zone)) {
    session.tracks.emplace_back().mode = zone->mode();
  }
  return session;
}

ResultCode LayOutImage(FsVolume& volume, const koImageOptions& options, SpaceRecord* space) {
  FsVolumeIsoImage image;
  KO_TRY(image.Mount(nullptr, options));
  DevSessionParam session = SessionFor(volume);
  return volume.Update(nullptr, &image, session, LayoutFor::Query, space);
}

ResultCode WriteImage(FsVolume& volume, const std::string& path, const koImageOptions& options, bool layoutOnly) {
  const HostPath hostPath = ToHostPath(path);
  FsVolumeIsoImage image;
  KO_TRY(image.Mount(&hostPath, options));
  DevSessionParam session = SessionFor(volume);
  KO_TRY(volume.Update(nullptr, &image, session, LayoutFor::Writing, nullptr));
  if (layoutOnly) return image.Close(nullptr);
  const ResultCode written = image.Publish(volume.Write(nullptr, &image));
  // Close() is evaluated as an argument, so it runs after a failed write too.
  return FirstFailure(written, image.Close(nullptr));
}

}  // namespace ko::test
