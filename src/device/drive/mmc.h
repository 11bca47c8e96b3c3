// The standard commands (MMC-5) that the library sends to a drive, one function each. They wait for a drive that is
// still busy with earlier work, and send no message.
#pragma once

#include <string>
#include <vector>

#include "device/dev_requests.h"
#include "device/drive/drive.h"
#include "device/drive/mmc_features.h"
#include "device/drive/mmc_records.h"
#include "device/format_capacities.h"
#include "platform/os.h"

namespace ko {

// What a disc is and what it can be formatted to.
struct FormatCapacities {
  CapacityDescriptor current{};
  std::vector<CapacityDescriptor> formats;

  bool IsUnformatted() const;
  // The first of its type, which is the drive's default; null when the disc does not take that format.
  const CapacityDescriptor* Find(FormatType type) const;
};

class Mmc {
 public:
  explicit Mmc(Drive& drive) : drive_(&drive) {}

  Drive& drive() const { return *drive_; }

  // ---- The drive

  DevStatus TestUnitReady();
  // The same, passing over the notices of a change.
  DevStatus ClearNotices();
  // That too, and waits for a disc that is spinning up.
  DevStatus WaitUntilReady(Window window);
  DevStatus Inquiry(InquiryData& data);
  DevStatus GetConfiguration(MmcFeatures& features);
  DevStatus GetCapabilitiesPage(CapabilitiesPage& page);
  DevStatus ReadBufferCapacity(BufferCapacityData& buffer);
  DevStatus MoveTray(bool load);
  DevStatus LockTray(bool locked);

  DevStatus GetWriteSpeeds(std::vector<WriteSpeedDescriptor>& speeds);
  DevStatus SetCdSpeed(const WriteSpeedDescriptor& speed);
  DevStatus SetStreaming(const WriteSpeedDescriptor& speed);

  // ---- The disc. What an answer does not fill is zero.

  DevStatus ReadDiscInformation(DiscInformation& disc);
  // MMC asks this command only of drives that record. Of a closed disc with one session in another drive, the answer
  // is made from the table of contents and READ CAPACITY, with the data mode unknown.
  DevStatus ReadTrackInformation(uint32_t number, TrackInformation& track);
  DevStatus ReadCapacity(CapacityData& capacity);
  DevStatus ReadFormatCapacities(MutableBytes answer);
  DevStatus ReadFormatCapacities(FormatCapacities& capacities);
  // With the header.
  DevStatus ReadToc(TocFormat format, MutableBytes answer);
  // Without the header.
  DevStatus ReadDiscStructure(MediumType type, DiscStructure format, MutableBytes data, uint32_t address = 0,
                              uint8_t layer = 0);
  // Both are empty when the disc has none.
  DevStatus ReadCatalogNumber(std::string& text);
  DevStatus ReadIsrc(uint8_t track, std::string& text);
  // SBC-2 5.12
  DevStatus CountDefects(bool primary, uint32_t& count);

  // ---- Sectors: all of them, or a failure.

  DevStatus Read(uint32_t address, uint32_t count, MutableBytes sectors);
  DevStatus ReadCd(uint32_t address, uint32_t count, CdFields fields, MutableBytes sectors);
  DevStatus ReadSubChannelQ(uint32_t address, SubChannelQ& q);

  // ---- Recording

  DevStatus SetWriteParameters(const WriteParameters& parameters);
  DevStatus SendCueSheet(Bytes sheet);
  DevStatus SendLayerBoundary(uint32_t layer0Blocks);
  DevStatus ReserveTrack(uint32_t blocks);
  DevStatus Write(uint32_t address, uint32_t count, Bytes sectors);
  DevStatus SynchronizeCache();
  DevStatus Close(CloseFunction function, uint32_t track = 0);
  // These two can take an hour, during which the window's messages keep flowing.
  DevStatus Blank(Window window, EraseKind kind, uint32_t address);
  DevStatus FormatUnit(Window window, const CapacityDescriptor& format);

 private:
  enum class Effect { None, AltersDisc };

  DevStatus Run(const ScsiCommand& command, Effect effect, size_t& transferred);
  DevStatus Ask(Bytes cdb, MutableBytes answer);
  DevStatus Fetch(Bytes cdb, MutableBytes sectors);
  DevStatus Tell(Bytes cdb, Bytes data = {});
  DevStatus Alter(Bytes cdb, Bytes data = {});
  DevStatus AlterInBackground(Window window, Bytes cdb, Bytes data = {});
  DevStatus Poll(Window window, uint32_t seconds);
  DevStatus SenseModePage(uint8_t code, ByteVector& page);
  DevStatus ReadSubChannelCode(uint8_t format, uint8_t track, size_t length, std::string& text);
  DevStatus ReadTrackFromToc(uint32_t number, TrackInformation& track);

  Drive* drive_;
};

}  // namespace ko
