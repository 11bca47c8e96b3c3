// IsoVolume writes ISO 9660 into a zone. It owns the primary file set and, where asked for, a Joliet file set and an
// El Torito boot record.
#pragma once

#include <kodeon/volume.h>

#include <memory>

#include "filesys/dvd_cgms_info.h"
#include "filesys/iso/sector_data.h"
#include "platform/host_path.h"

namespace ko {

class EtBootRecord;
class IsoFileSet;

class IsoVolume {
 public:
  IsoVolume();
  IsoVolume(const IsoVolume&) = delete;
  IsoVolume& operator=(const IsoVolume&) = delete;
  ~IsoVolume();

  // `zone` must be in a volume and outlive this object. Both answer Busy when their file set exists.
  ResultCode Create(FsVolumeZone& zone, const HostPath& tempDirectory);
  ResultCode CreateSupplFileSet(const HostPath& tempDirectory);
  void Destroy();
  void DestroySupplFileSet();
  // Empties the file sets and drops the boot image.
  void Reset();

  // Null until created.
  FsVolumeZone* zone() const { return zone_; }
  IsoFileSet* primary() const { return primary_.get(); }
  IsoFileSet* joliet() const { return joliet_.get(); }

  const DvdCgmsInfo& cgmsInfo() const { return cgmsInfo_; }
  void SetCgmsInfo(const DvdCgmsInfo& info) { cgmsInfo_ = info; }

  // Replaces an earlier boot image; a failure keeps it.
  ResultCode AddBootImage(const HostPath& path, const koBootImageParam& param);

 private:
  // ECMA-119 8.3
  class IsoSetTerminator final : public IsoVolumeDescriptor {
   public:
    IsoSetTerminator();

   private:
    ResultCode Write(Window window) override;
  };

  FsVolumeZone* zone_ = nullptr;
  DvdCgmsInfo cgmsInfo_;
  IsoSetTerminator terminator_;
  std::unique_ptr<IsoFileSet> primary_;
  std::unique_ptr<IsoFileSet> joliet_;
  std::unique_ptr<EtBootRecord> bootRecord_;
};

}  // namespace ko
