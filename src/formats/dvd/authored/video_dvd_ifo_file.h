// What the video manager and a title set have in common: an information file, its backup, and a menu. Each page of the
// menu is a video object, which stays on the screen until the viewer chooses.
#pragma once

#include "formats/dvd/authored/ifo_tables.h"
#include "formats/dvd/authored/video_dvd_pgci.h"
#include "formats/dvd/authored/video_dvd_vobs.h"

namespace ko {

class VideoDvdVolume;

class VideoDvdIfoFile {
 public:
  virtual ~VideoDvdIfoFile() = default;

  // A failure changes nothing.
  ResultCode AddMenuVob(std::unique_ptr<VideoDvdVob> object);
  bool HasMenu() const { return !menuObjects_.empty(); }

  uint32_t GetFirstSector() const { return ifo_.GetSectorAddress(); }

 protected:
  VideoDvdIfoFile(VideoDvdVolume& volume, dvd::MenuKind menuKind);

  const VideoDvdVolume& volume() const { return volume_; }
  VideoDvdVobs& menuObjects() { return menuObjects_; }
  const VideoDvdVobs& menuObjects() const { return menuObjects_; }

  // `titleObjects` is null for the video manager.
  ResultCode CreateFiles(uint32_t titleSet, VideoDvdVobs* titleObjects);

  // The size depends only on what has been authored; the addresses in it are right once the layout is complete.
  virtual ResultCode BuildIfo(ByteVector& file) const = 0;

  // Pieces of that. Those about the menu are zero when there is none.
  dvd::IfoHeader MakeHeader(std::string_view identifier, const dvd::IfoBuilder& whole) const;
  uint32_t RelativeSectorOf(const VideoDvdVobs& objects) const;
  uint32_t AddMenuPgciUt(dvd::IfoBuilder& builder) const;
  static dvd::AddressTables AddAddressTables(dvd::IfoBuilder& builder, const VideoDvdVobs& objects,
                                             const std::string& ofWhat);
  dvd::StreamAttributes GetMenuAttributes() const;

 private:
  // The IFO file or its backup: the same bytes in two places.
  class Copy final : public VideoDvdFile {
   public:
    Copy(BaseAvDvdVolume& volume, const VideoDvdIfoFile& owner) : VideoDvdFile(volume), owner_(owner) {}

   private:
    ResultCode Place(Window window) override;
    ResultCode Write(Window window) override;

    const VideoDvdIfoFile& owner_;
  };

  ByteVector BuildLanguageUnit() const;

  VideoDvdVolume& volume_;
  Copy ifo_;
  Copy backup_;
  VideoDvdVobs menuObjects_;
  VideoDvdPgci menu_;
};

}  // namespace ko
