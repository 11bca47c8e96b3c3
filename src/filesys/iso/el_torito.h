// What makes a volume bootable (El Torito 1.0): the boot record among the volume descriptors, the boot catalog that it
// points to, and the one image that the catalog names.
#pragma once

#include <kodeon/volume.h>

#include <cstdint>

#include "filesys/iso/sector_data.h"
#include "platform/host_path.h"

namespace ko {

// A host file, streamed into the zone. It lies right behind the catalog, unless it would push UDF's descriptors beyond
// their anchor; then it lies behind the anchor. Each of the two places has an item, and one of them stays empty.
class EtBootImage {
 public:
  EtBootImage();

  // Examines the file.
  ResultCode SetImage(const HostPath& path, const koBootImageParam& param);
  ResultCode AddTo(FsVolumeZone& zone);

  const koBootImageParam& param() const { return param_; }
  uint32_t GetBlockAddress() const;

 private:
  class Site final : public FsVolumeZoneData {
   public:
    Site(EtBootImage& image, DataPriority priority);

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override;

    EtBootImage& image_;
  };

  HostPath path_;
  uint64_t size_ = 0;
  SourceErrors errors_ = SourceErrors::Fail;
  koBootImageParam param_{};
  Site early_;
  Site late_;
  const Site* chosen_ = &early_;
};

class EtBootCatalog final : public IsoSectorData {
 public:
  explicit EtBootCatalog(const EtBootImage& image);

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;

  const EtBootImage& image_;
};

class EtBootRecord final : public IsoVolumeDescriptor {
 public:
  EtBootRecord();

  // Examines the image and puts all three into the zone.
  ResultCode Create(FsVolumeZone& zone, const HostPath& path, const koBootImageParam& param);

 private:
  ResultCode Write(Window window) override;

  EtBootImage image_;
  EtBootCatalog catalog_{image_};
};

}  // namespace ko
