// An emulated medium together with the file that holds it: loads and saves the table of contents, and reads sectors.
//
// Several objects, in several processes, may have one image open. Only one of them can write; the others notice its
// work by the time in the table of contents, and wait a little when they meet a block that is being written.
#pragma once

#include "device/dev_requests.h"
#include "device/recorder/emulated_medium.h"
#include "device/recorder/image_file.h"

namespace ko {

class DiscImage {
 public:
  explicit DiscImage(HostPath path) : file_(std::move(path)) {}

  ImageFile& file() { return file_; }
  const ImageFile& file() const { return file_; }
  EmulatedMedium& medium() { return medium_; }
  const EmulatedMedium& medium() const { return medium_; }

  // Writes the image of a blank medium and closes it again. Leaves no file behind when that fails.
  DevStatus Create(MediumType type, uint16_t blockSize, uint32_t capacity);
  // Closes the file and forgets the medium.
  DevStatus Close();

  // Of a file that is open.
  DevStatus Load();
  // Whether the file holds another table of contents than the one that was loaded or saved last.
  bool HasChangedOnDisk();

  // Makes the medium blank. With `dropSectors` the file gives back their space at once.
  DevStatus SetUpMedium(MediumType type, uint32_t capacity, bool dropSectors);
  DevStatus AddTrack(const DevSessionTrack& entry, TrackState state, bool runOut);
  void SetCdText(StoredCdText text);

  // For whoever changes the medium. Until Save succeeds, the file is not read back.
  void MarkChanged() { changed_ = true; }
  bool hasUnsavedChanges() const { return changed_; }
  // Brings the medium's figures and file systems up to date, writes the table of contents if it has changed, and
  // commits all that was written.
  DevStatus Save();
  // Lets the file tell how far a track is written, should the process end now. Cheap: it does not wait for the disk,
  // and leaves the second copy of the table of contents as the last Save wrote it.
  DevStatus SaveProgress();

  // What could not be read is filled with a pattern.
  DevStatus ReadSectors(const SectorReadRequest& request, uint32_t& sectorsRead);

 private:
  DevStatus ReadTocSlot(size_t copy, ByteVector& slot);
  DevStatus LoadCdExtension();
  DevStatus DropCdExtension();
  DevStatus WriteTocToFile();
  DevStatus WriteFirstToc(ByteVector& block);
  void DetectFileSystems();
  void RenewDeviceId();

  // Both take what they read off the front of the request.
  DevStatus ReadFromTrack(SectorReadRequest& request);
  DevStatus ReadUserData(uint64_t offset, SectorMode mode, uint32_t count, SectorReadRequest& request);
  DevStatus ReadStored(uint64_t offset, uint32_t sectorSize, MutableBytes buffer, uint32_t& sectorsRead);

  ImageFile file_;
  EmulatedMedium medium_;
  size_t loadedCopy_ = 0;
  bool changed_ = false;
  bool cdExtensionChanged_ = false;
  // A CD extension block whose seal holds, the last one written or checked: the same block is not digested again.
  ByteVector sealedCdExt_;
};

}  // namespace ko
