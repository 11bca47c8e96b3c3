// The image recorder: a recorder and its disc, emulated in one host file.
//
// It records, erases, formats and reads sectors as a drive does, but it copies, verifies and plays no whole tracks.
// Every operation holds the object's lock, because the verifier reads from a thread of its own.
#pragma once

#include <mutex>
#include <optional>

#include "base/function_ref.h"
#include "device/dev_object.h"
#include "device/recorder/disc_image.h"
#include "device/recorder/track_writer.h"

namespace ko {

struct TrackRequest;

class VirtDev : public DevObject {
 public:
  explicit VirtDev(HostPath path);
  ~VirtDev() override;

  // Makes the image of a blank medium in a new or empty file. Both sizes may be KO_IMAGE_DEFAULT.
  DevStatus MakeFile(MediumType type, uint32_t blockSize, uint32_t capacity);

  // virt_dev.cpp
  const DevMedium& medium() const override { return disc_; }
  DevStatus MakeCopyOfObject(Window window, std::unique_ptr<DevObject>& copy) override;
  DevStatus Open(Window window) override;
  DevStatus Close(Window window) override;
  void Refresh(Window window) override;
  DevStatus Read(Window window, const SectorReadRequest& request, uint32_t& sectorsRead) override;
  DevStatus ReadWithMessage(Window window, const SectorReadRequest& request, Quiet quiet,
                            uint32_t& sectorsRead) override;
  DevStatus BeginWriteMode(Window window) override;
  DevStatus EndWriteMode(Window window) override;
  DevStatus Erase(Window window, EraseKind kind, uint32_t argument) override;

  // virt_dev_queries.cpp
  DevStatus SelectVolume(Window window, uint8_t volume) override;
  DevStatus ReselectVolume(Window window) override { return Open(window); }
  DevStatus GetDevIoParms(Window window, DevIoParms& parms) override;
  DevStatus SetDevIoParms(Window window, const DevIoParms& /*parms*/) override { return Open(window); }
  DevStatus Selftest(Window window) override { return Open(window); }
  DevStatus SetSpeed(Window window, uint8_t /*factor*/, bool /*simulate*/) override { return Open(window); }
  DevStatus SetSpeedEx(Window window, const DevSpeedEntry* /*entry*/, bool /*simulate*/) override {
    return Open(window);
  }
  DevStatus IncReadDefects(Window window, DevDefectsInfo& defects) override;
  DevStatus GetCapacity(Window window, uint32_t& capacity) override;
  DevStatus GetDmdi(Window window, DiscItem item, MutableBytes buffer, uint32_t parameter1,
                    uint32_t parameter2) override;
  DevStatus SetDmdi(Window window, DiscItem item, Bytes buffer, uint32_t parameter1, uint32_t parameter2) override;
  ResultCode CopyOpenDev(Window window, const DevCopyOptions* options) override;
  ResultCode CopyChangeOptions(Window window, const DevCopyOptions& options) override;
  ResultCode CopyGetDiscInfo(Window window, DevCopyDiscInfo& disc) override;
  ResultCode CopyGetTrackInfo(Window window, uint32_t track, DevCopyTrackInfo& info) override;
  ResultCode CopyGetPacketInfo(Window window, uint32_t track, DevCopyPacketInfo& info) override;
  ResultCode CopyGetCdText(Window window, ByteVector& packs) override;
  ResultCode CopyGetUpcIsrcInfo(Window window, uint32_t track, DevUpcIsrcInfo& info) override;
  ResultCode CopyTracks(Window window, const DevReadTracksParam& param, const HostPath& basePath) override;
  ResultCode VerifyTracks(Window window, const DevReadTracksParam& param, const DevReadCallback& callback) override;
  ResultCode CopyPlayTracks(Window window, const DevPlayTracksParam& param, const DevPlayCallback& callback) override;

  // virt_dev_sequential.cpp
  DevStatus SetSession(Window window, const DevSessionParam& session) override;
  DevStatus GetSession(Window window, DevSessionParam& session) override;
  DevStatus WrSetSessionLiaRw(Window window, const DevCdTextRequest& text) override;
  DevStatus FinaliseSession(Window window, SessionFormat format, CloseType closeType,
                            std::string_view catalogNumber) override;
  DevStatus PreviewClosing(Window window, SessionClosing& closing) override;
  DevStatus BeginWrite(Window window) override;
  DevStatus Write(Window window, const uint8_t* data, uint32_t size, uint32_t& written) override;
  DevStatus Seek(Window window, uint64_t position, uint64_t& reached) override;
  DevStatus SeekEnd(Window window) override;
  DevStatus CloseTrack(Window window) override;
  DevStatus AbortWrite(Window window) override;
  DevStatus AbandonWrite(Window window) override;
  DevStatus WriteTrack(Window window, uint32_t track, Bytes data) override;

  // virt_dev_incremental.cpp
  DevStatus IncGetParamOfTrack(Window window, uint32_t track, DevIncParam& param) override;
  DevStatus IncOpenTrack(Window window, uint32_t track) override;
  DevStatus IncGetParam(Window window, DevIncParam& param) override;
  DevStatus IncSetCbParam(Window window, DevIncCallback callback) override;
  DevStatus IncBegin(Window window) override;
  DevStatus IncWrite(Window window, uint32_t& address, const uint8_t* data, uint32_t size, uint32_t& written) override;
  DevStatus IncSeek(Window window, uint32_t& address, uint64_t position, uint64_t& reached) override;
  DevStatus IncSeekEnd(Window window, uint32_t& address) override;
  DevStatus IncFlush(Window window, FlushKind kind) override;
  DevStatus IncCloseTrack(Window window) override;
  DevStatus IncHoldRoom(Window window, uint32_t address, uint32_t sectors) override;

  // virt_dev_format.cpp
  DevStatus IncFormat(Window window, const DevIncFormatRequest& given) override;

 private:
  using Work = FunctionRef<DevStatus()>;

  // The session that the next writes go to.
  struct PendingSession {
    DevSessionParam layout;
    size_t current = 0;       // its track whose turn it is
    bool byRequest = false;   // else it is the default that stands in for one
    bool underWay = false;    // it is being written track by track
    bool trackBegun = false;  // the current track has been begun sequentially
    uint64_t trackByteSize = 0;

    DevSessionTrack& track() { return layout.tracks[current]; }
  };

  // The track that is open for incremental writing; it is the pending session's current one.
  struct OpenTrack {
    DevIncParam param;
    uint64_t position = 0;        // in bytes from its start
    bool appendOnly = false;      // asked to treat its fixed packets as variable ones
    uint32_t recordedBefore = 0;  // when it was opened
    bool packetsOfEccBlock = false;

    uint64_t byteSize() const { return uint64_t{param.length} * param.sectorSize; }
    bool hasVariablePackets() const { return param.packetSize == kVariablePackets; }
  };

  // The frame of every operation: the lock and a current medium. With a title it reports a failure.
  DevStatus Run(Work work);
  DevStatus Run(MsgId title, Work work);
  DevStatus MakeCurrent();
  DevStatus Reload();
  DevStatus Reset();

  bool IsWritable() const { return write_.mode && !disc_.info.writeProtected; }
  bool IsErasable() const { return Has(disc_.info.capabilities, MediumCapabilities::Erasable); }
  bool HasTrackOpen() const { return pending_.underWay || write_.incTrackOpen; }
  bool IsInMidWrite() const { return pending_.underWay || write_.incUnderWay; }
  DevStatus CheckWritableAndIdle() const;
  DevStatus EndWriting();
  DevStatus Blank(EraseKind kind);

  ResultCode InCopySession(Work work);
  DevStatus RefuseTrackQuery(uint32_t track) const;
  void AdoptCopyOptions(const DevCopyOptions& options);

  void PrepareSession();
  void PrepareSession(const TrackRequest& request);
  DevStatus StartSession();
  DevStatus BeginSequentialTrack();
  DevStatus WriteSequentially(const uint8_t* data, uint64_t size, uint64_t& written);
  DevStatus CloseSequentialTrack(bool written);
  DevStatus NextSessionTrack();
  DevStatus CloseSession(CloseType closeType, std::string_view catalogNumber);
  DevStatus GiveUpCutTracks();

  DevStatus SelectTrackToOpen(uint32_t track);
  void BuildIncParam();
  void SetWriteCode(WriteCode code);
  bool HasDefectManagement() const;
  bool IsRewrittenInPlace() const;
  bool TakesIncrementalWrites() const;
  DevStatus CheckIncrementalWrite() const;
  void MoveTo(uint64_t position);
  DevStatus GoToAddress(uint32_t& address);
  DevStatus WriteIncrementally(const uint8_t* data, uint64_t size, uint64_t& written);
  DevStatus IncSync(FlushKind kind);
  DevStatus PadAndFlush(FlushKind kind);
  DevStatus EndIncrementalTrack();
  DevStatus AbandonIncrementalTrack();

  bool SuitsMedium(FormatAction action) const;
  DevStatus CompleteFormatRequest(DevIncFormatRequest& request);
  DevStatus FitSizeToMedium(DevIncFormatRequest& request);
  DevStatus CarryOutFormat(const DevIncFormatRequest& request);
  DevStatus AddEmptyTrack(const DevIncFormatRequest& request, TrackState state);
  DevStatus CompleteOpenTrack();
  DevStatus FormatForOverwriting(const DevIncFormatRequest& request);
  DevStatus FormatToSize(const DevIncFormatRequest& request, uint32_t capacity);
  DevStatus ChangeTrackParameters(const DevIncFormatRequest& request);
  void TakeWriteCode(WriteCode requested);

  std::recursive_mutex mutex_;
  DiscImage image_;
  EmulatedMedium& disc_ = image_.medium();
  TrackWriter writer_{image_};
  bool lookForChanges_ = false;
  PendingSession pending_;
  OpenTrack open_;
};

}  // namespace ko
