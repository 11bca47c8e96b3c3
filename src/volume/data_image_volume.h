// A volume made of whole tracks, each a zone of its own that is copied from a file or from another disc. It is also the
// base of the volumes with a file system, which share its way of mounting and laying out but refuse tracks.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "volume/data_volume_base.h"

namespace ko {

class FsVolumeZoneCopy;
class TrackSource;
struct DevSessionTrack;

class DataImageVolume : public DataVolumeBase {
 public:
  ResultCode Create(Window window, const koVolOptionsW& options) override;
  // A disc that is refused does not stay mounted.
  ResultCode MountDev(Window window, DevObject& device) final;
  ResultCode UnmountDev(Window window) override;

  ResultCode AddTrack(Window window, uint32_t number, const HostPath& path, const koTrackParam& param) final;
  ResultCode AddCdTextFromPacks(Window window, const koCdTextPacks& packs) final;
  // Both record session by session, and end unmounted.
  ResultCode WriteTracksToDisc(Window window, const HostPath& basePath, const CopyDescriptorRecord& disc) final;
  ResultCode WriteDiscToDisc(Window window, DevObject& source, const CopyDescriptorRecord& disc,
                             const DevReadTracksParam& param) final;

 protected:
  ResultCode Update(Window window, LayoutFor purpose, SpaceRecord* space) override;

  // The last step of mounting: fits the volume's zones to a disc that its format accepts.
  virtual ResultCode AdoptMedium(Window window) { return ImportRecordedTracks(window); }
  // Puts zones for the tracks of a sequential disc in front of the volume's own.
  ResultCode ImportRecordedTracks(Window window);

 private:
  bool IsTrackVolume() const { return format() == KO_FORMAT_TRACKS_CD || format() == KO_FORMAT_TRACKS; }

  // Mounting
  ResultCode CheckMultiSession(Window window);
  ResultCode CheckSequentialDisc(Window window);
  ResultCode CheckOverwritableDisc(Window window);
  ResultCode LookForRecordedFile(Window window);
  void DeleteRecordedZones();

  // Layout
  ResultCode DescribeSession(DevSessionParam& session) const;
  ResultCode DescribeCdTrack(FsVolumeZone& zone, bool atOnce, DevSessionTrack& track) const;
  ResultCode DescribeBlockTrack(FsVolumeZone& zone, DevSessionTrack& track) const;
  bool RestoreStandardPreGaps(DevSessionParam& session) const;
  ResultCode PlaceDirectories();
  FsVolumeZoneCopy* CopiedTrackOf(const FsVolumeZone& zone) const;

  // Tracks. Number 0 appends.
  ResultCode CheckTakesTracks(ApiId function) const;
  bool TakesTrackMode(uint32_t mode) const;
  ResultCode InsertTrack(uint32_t number, std::unique_ptr<FsVolumeZoneCopy> track);
  ResultCode FindTrackPlace(uint32_t position, FsVolumeZone*& before) const;

  // Copies
  ResultCode CopyDisc(Window window, ApiId function, const CopyDescriptorRecord& disc, const TrackSource& source);
  ResultCode CheckCopySource(const CopyDescriptorRecord& disc) const;
  ResultCode PrepareCopyTarget(Window window, const CopyDescriptorRecord& disc);
  ResultCode CopySessions(Window window, const CopyDescriptorRecord& disc, const TrackSource& source);
  ResultCode RecordCopiedSession(Window window, const CopyDescriptorRecord& disc, uint32_t session, DevObject* source);
  void DeleteAllZones();

  // One less than the number of the first track; 0 when that was appended.
  std::optional<uint32_t> trackNumberBase_;
  // A copy has data tracks behind its first session.
  bool copyNeedsAtOnce_ = false;
};

}  // namespace ko
