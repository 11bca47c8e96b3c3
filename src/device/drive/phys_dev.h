// The device object of a drive. It keeps the order of the operations and tells the user of failures; the commands are
// the work of the readers and writers beside it. Several objects may be open on one drive.
#pragma once

#include <memory>
#include <optional>

#include "base/function_ref.h"
#include "device/dev_object.h"
#include "device/drive/drive_list.h"
#include "device/drive/packet_writer.h"
#include "device/drive/session_writer.h"

namespace ko {

class PhysDev : public DevObject {
 public:
  explicit PhysDev(std::shared_ptr<ListedDrive> listed);
  ~PhysDev() override;

  const DevMedium& medium() const override { return medium_; }

  // The copy is for a volume, which is laid out for one disc: its Open fails once when it finds another.
  DevStatus MakeCopyOfObject(Window window, std::unique_ptr<DevObject>& copy) override;
  DevStatus Open(Window window) override;
  DevStatus Close(Window window) override;
  void Refresh(Window window) override;
  DevStatus SelectVolume(Window window, uint8_t volume) override;
  DevStatus ReselectVolume(Window window) override;
  DevStatus GetDevIoParms(Window window, DevIoParms& parms) override;
  DevStatus SetDevIoParms(Window window, const DevIoParms& parms) override;
  DevStatus Selftest(Window window) override;
  DevStatus SetSpeed(Window window, uint8_t factor, bool simulate) override;
  DevStatus SetSpeedEx(Window window, const DevSpeedEntry* entry, bool simulate) override;
  DevStatus IncReadDefects(Window window, DevDefectsInfo& defects) override;
  DevStatus GetCapacity(Window window, uint32_t& capacity) override;
  DevStatus GetDmdi(Window window, DiscItem item, MutableBytes buffer, uint32_t parameter1,
                    uint32_t parameter2) override;
  DevStatus SetDmdi(Window window, DiscItem item, Bytes buffer, uint32_t parameter1, uint32_t parameter2) override;
  DevStatus Read(Window window, const SectorReadRequest& request, uint32_t& sectorsRead) override;
  DevStatus ReadWithMessage(Window window, const SectorReadRequest& request, Quiet quiet,
                            uint32_t& sectorsRead) override;

  DevStatus BeginWriteMode(Window window) override;
  DevStatus EndWriteMode(Window window) override;
  DevStatus SetSession(Window window, const DevSessionParam& session) override;
  DevStatus GetSession(Window window, DevSessionParam& session) override;
  DevStatus WrSetSessionLiaRw(Window window, const DevCdTextRequest& text) override;
  DevStatus FinaliseSession(Window window, SessionFormat format, CloseType closeType,
                            std::string_view catalogNumber) override;
  DevStatus Erase(Window window, EraseKind kind, uint32_t argument) override;

  DevStatus BeginWrite(Window window) override;
  DevStatus Write(Window window, const uint8_t* data, uint32_t size, uint32_t& written) override;
  DevStatus Seek(Window window, uint64_t position, uint64_t& reached) override;
  DevStatus SeekEnd(Window window) override;
  DevStatus CloseTrack(Window window) override;
  DevStatus AbortWrite(Window window) override;
  DevStatus WriteTrack(Window window, uint32_t track, Bytes data) override;

  DevStatus IncGetParamOfTrack(Window window, uint32_t track, DevIncParam& param) override;
  DevStatus IncOpenTrack(Window window, uint32_t track) override;
  DevStatus IncGetParam(Window window, DevIncParam& param) override;
  DevStatus IncFormat(Window window, const DevIncFormatRequest& request) override;
  DevStatus IncSetCbParam(Window window, DevIncCallback callback) override;
  DevStatus IncBegin(Window window) override;
  DevStatus IncWrite(Window window, uint32_t& address, const uint8_t* data, uint32_t size, uint32_t& written) override;
  DevStatus IncSeek(Window window, uint32_t& address, uint64_t position, uint64_t& reached) override;
  DevStatus IncSeekEnd(Window window, uint32_t& address) override;
  DevStatus IncFlush(Window window, FlushKind kind) override;
  DevStatus IncCloseTrack(Window window) override;

  ResultCode CopyOpenDev(Window window, const DevCopyOptions* options) override;
  ResultCode CopyChangeOptions(Window window, const DevCopyOptions& options) override;
  ResultCode CopyGetDiscInfo(Window window, DevCopyDiscInfo& disc) override;
  ResultCode CopyGetTrackInfo(Window window, uint32_t track, DevCopyTrackInfo& info) override;
  ResultCode CopyGetPacketInfo(Window window, uint32_t track, DevCopyPacketInfo& packets) override;
  ResultCode CopyGetCdText(Window window, std::vector<uint8_t>& packs) override;
  ResultCode CopyGetUpcIsrcInfo(Window window, uint32_t track, DevUpcIsrcInfo& codes) override;
  ResultCode CopyTracks(Window window, const DevReadTracksParam& param, const HostPath& basePath) override;
  ResultCode VerifyTracks(Window window, const DevReadTracksParam& param, const DevReadCallback& callback) override;
  ResultCode CopyPlayTracks(Window window, const DevPlayTracksParam& param, const DevPlayCallback& callback) override;

 private:
  // How things stood when the medium was last read.
  struct Sighting {
    uint32_t mediumChanges;
    uint32_t recordings;
    ByteVector fingerprint;

    bool operator==(const Sighting&) const = default;
  };

  Drive& drive() const { return listed_->drive; }
  DiscWriter MakeDiscWriter() const { return {mmc_, medium_, options().underrunProtection}; }
  bool IsWriting() const { return session_ || write_.incTrackOpen; }

  DevStatus UpdateMedium(Window window);
  DevStatus SendSpeed(const DevSpeedEntry& entry);
  DevStatus ApplyWriteSpeed(Window window);
  // What every operation that records begins with.
  DevStatus PrepareToRecord(Window window);
  // For the status of a step after which the disc may be another.
  DevStatus AfterChange(DevStatus status);

  void ForgetLayout();
  DevStatus StartSession(Window window);
  DevStatus WriteSequentially(Window window, const uint8_t* data, uint64_t size, uint64_t& written);
  DevStatus EndSequentialStep(DevStatus status);
  DevStatus FillReservedTrack(Window window, uint32_t track, Bytes data);

  DevStatus ChooseTrack(uint32_t& track) const;
  DevStatus CarryOutFormat(Window window, const DevIncFormatRequest& request);
  DevStatus IncSeekTo(Window window, uint32_t& address, uint64_t offset);

  // In the copy session, with the medium up to date.
  ResultCode CheckCopySession(Window window);
  ResultCode CheckCopyTrack(Window window, uint32_t track);
  ResultCode CheckCopyTracks(Window window);

  std::shared_ptr<ListedDrive> listed_;
  Drive::Connection connection_;
  Mmc mmc_;
  DevMedium medium_;
  std::optional<Sighting> sighting_;
  bool mustReread_ = false;
  bool boundToMedium_ = false;
  std::optional<uint32_t> requestedSpeed_;

  std::optional<DevSessionParam> layout_;  // from SetSession
  ByteVector cdText_;
  std::optional<SessionWriter> session_;
  std::optional<PacketWriter> track_;
};

}  // namespace ko
