// A recorder with its medium, as everything above the device layer sees it: a drive (PhysDev) or
// the image recorder (VirtDev). One thread uses an object at a time; a volume that mounts a device
// works on a copy of its own.
//
// A recording begins with BeginWriteMode and WrSetSession. It is then either sequential (Write and
// CloseTrack for each track of the layout; closing the last closes the session) or, where
// incrementalLayout() says so, incremental (IncOpenTrack, IncFormat, IncWrite, IncFlush and
// IncCloseTrack for each track, then FinaliseSession). EndWriteMode ends it.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "device/dev_copy.h"
#include "device/dev_desc.h"
#include "device/dev_incremental.h"
#include "device/dev_medium.h"
#include "device/dev_requests.h"
#include "device/dev_session.h"
#include "platform/os.h"
#include "runtime/dev_status.h"

namespace ko {

class ProgressBar;

enum class DevKind : uint8_t { Drive, ImageRecorder };

// Which book type a DVD+R is given for the time of a recording.
enum class BookType : uint8_t { Unchanged = 0, DriveDefault = 1, DvdRom = 2, OfMedium = 3 };

// The switches that a host sets with KoDevSetSpeedAndMode.
struct RecordingOptions {
  bool sessionAtOnce = false;           // WriteOption1
  bool underrunProtection = true;       // WriteOption2
  bool overburn = false;                // WriteOption3; only with sessionAtOnce
  bool compatibleClose = false;         // WriteOption6: CloseType::Disc becomes DiscCompatible
  bool layerBoundaryFromMedium = true;  // WriteOption8 off
  BookType bookType = BookType::Unchanged;
};

// The empty tracks that CheckCompatibility records.
struct TestSession {
  bool dataTrack = false;
  bool xa = false;  // the data track is XA, and a further session may follow
  bool audioTracks = false;
};

class DevObject {
 public:
  DevObject(const DevObject&) = delete;
  DevObject& operator=(const DevObject&) = delete;
  virtual ~DevObject() = default;  // an implementation closes the device in its own

  // ---- The device and its medium

  DevKind kind() const { return kind_; }
  const DevDesc& desc() const { return desc_; }

  // As read by the last successful Open. The address stays the same for the life of the object.
  virtual const DevMedium& medium() const = 0;
  const DevMediumInfo& info() const { return medium().info; }

  // A closed object on the same device, with the same recording options but for wholeDiscTrack.
  virtual DevStatus MakeCopyOfObject(Window window, std::unique_ptr<DevObject>& copy) = 0;
  // Opens the device if need be, and reads the medium again if it is stale. Nearly every other
  // operation begins with it.
  virtual DevStatus Open(Window window) = 0;
  // Ends whatever is going on. The object is closed afterwards, also after a failure.
  virtual DevStatus Close(Window window) = 0;
  // Lets the next Open see what others have done to the medium.
  virtual void Refresh(Window window) = 0;
  // Brings info() up to date.
  DevStatus GetInfo(Window window, bool refresh);

  virtual DevStatus SelectVolume(Window window, uint8_t volume) = 0;
  virtual DevStatus ReselectVolume(Window window) = 0;
  virtual DevStatus GetDevIoParms(Window window, DevIoParms& parms) = 0;
  // Replaces the cache size and adds the flags.
  virtual DevStatus SetDevIoParms(Window window, const DevIoParms& parms) = 0;
  virtual DevStatus Selftest(Window window) = 0;
  virtual DevStatus SetSpeed(Window window, uint8_t factor, bool simulate) = 0;
  // Without an entry only the simulation switch changes.
  virtual DevStatus SetSpeedEx(Window window, const DevSpeedEntry* entry, bool simulate) = 0;
  virtual DevStatus IncReadDefects(Window window, DevDefectsInfo& defects) = 0;

  virtual DevStatus GetCapacity(Window window, uint32_t& capacity) = 0;
  // The sectors that a recording may use with the present options, or kUnknownCapacity.
  uint32_t GetUsableCapacity(Window window);

  virtual DevStatus GetDmdi(Window window, DiscItem item, std::span<uint8_t> buffer, uint32_t parameter1,
                            uint32_t parameter2) = 0;
  virtual DevStatus SetDmdi(Window window, DiscItem item, std::span<const uint8_t> buffer, uint32_t parameter1,
                            uint32_t parameter2) = 0;
  // The recording mode of a DVD-RW; nothing for other media, or when the drive does not tell.
  std::optional<DvdRwMode> GetDvdRwMode(Window window);
  // The sectors of a DVD+RW that are formatted, in whole ECC blocks; nothing when it does not tell.
  std::optional<uint32_t> GetFormattedLength(Window window);

  // ---- Reading. `sectorsRead` is set after a failure too.

  virtual DevStatus Read(Window window, const SectorReadRequest& request, uint32_t& sectorsRead) = 0;
  // As Read, and tells the user of a failure.
  virtual DevStatus ReadWithMessage(Window window, const SectorReadRequest& request, Quiet quiet,
                                    uint32_t& sectorsRead) = 0;

  // ---- Recording options

  RecordingOptions& options() { return options_; }
  const RecordingOptions& options() const { return options_; }
  bool formatDisc() const { return formatDisc_; }
  bool spareAreas() const { return spareAreas_; }
  bool wholeDiscTrack() const { return wholeDiscTrack_; }
  void SetFormatDisc(bool on);
  void SetSpareAreas(bool on);      // off also switches wholeDiscTrack off
  void SetWholeDiscTrack(bool on);  // on also switches spareAreas on

  // ---- Write mode and sessions

  bool inWriteMode() const { return write_.mode; }
  // The session is written with the Inc operations.
  bool incrementalLayout() const { return write_.incrementalLayout; }
  bool incTrackOpen() const { return write_.incTrackOpen; }
  // An incremental write or seek has not been followed by a synchronising flush.
  bool incWriteUnderWay() const { return write_.incUnderWay; }
  // For a caller that writes incrementally without having set a layout.
  void MarkWrittenDirectly() { write_.incrementalLayout = write_.direct = true; }

  virtual DevStatus BeginWriteMode(Window window) = 0;
  // Closes a track that is still open.
  virtual DevStatus EndWriteMode(Window window) = 0;

  // Applies a layout and answers it as WrGetSession does. On media that are written in place, and
  // where a reserved track is waiting, the object lays the session out for incremental writing;
  // all else goes to SetSession.
  DevStatus WrSetSession(Window window, DevSessionParam& session);
  DevStatus WrGetSession(Window window, DevSessionParam& session);
  // The device's own layout, for sequential writing.
  virtual DevStatus SetSession(Window window, const DevSessionParam& session) = 0;
  virtual DevStatus GetSession(Window window, DevSessionParam& session) = 0;
  // After a session-at-once layout and before the first write.
  virtual DevStatus WrSetSessionLiaRw(Window window, const DevCdTextRequest& text) = 0;
  virtual DevStatus FinaliseSession(Window window, SessionFormat format, CloseType closeType,
                                    std::string_view catalogNumber) = 0;
  // What FinaliseSession would do with the tracks of the open session. A drive closes it with all that it burnt.
  // The last tracks, of which nothing has reached the medium, are left out; the others stay, closed with it.
  struct SessionClosing {
    uint8_t closed = 0;
    bool refused = false;  // a track that stays cannot be closed
  };
  virtual DevStatus PreviewClosing(Window window, SessionClosing& closing);
  virtual DevStatus Erase(Window window, EraseKind kind, uint32_t argument) = 0;
  // Records a session of empty tracks; enters and leaves write mode itself.
  DevStatus CheckCompatibility(Window window, const TestSession& tracks);

  // ---- Sequential writing: a stream of bytes per track. Null data stand for zeros, and seeking
  // writes zeros. Nothing goes beyond the end of the track: compare `written` with `size`.

  virtual DevStatus BeginWrite(Window window) = 0;
  virtual DevStatus Write(Window window, const uint8_t* data, uint32_t size, uint32_t& written) = 0;
  virtual DevStatus Seek(Window window, uint64_t position, uint64_t& reached) = 0;
  virtual DevStatus SeekEnd(Window window) = 0;
  virtual DevStatus CloseTrack(Window window) = 0;
  // Closes the track and gives up the rest of the session.
  virtual DevStatus AbortWrite(Window window) = 0;
  // After a recording was cut off: gives up the track that is being written, sequentially or incrementally, so that
  // nothing of it counts as recorded where the medium allows it. A disc in a drive keeps what was burnt.
  virtual DevStatus AbandonWrite(Window window) { return AbortWrite(window); }
  // Fills a reserved track at once.
  virtual DevStatus WriteTrack(Window window, uint32_t track, std::span<const uint8_t> data) = 0;

  // ---- Incremental writing. `address` names the sector at which to write, or is kNoAddress to go
  // on where the track stands; it comes back as the sector at which the operation began.

  virtual DevStatus IncGetParamOfTrack(Window window, uint32_t track, DevIncParam& param) = 0;
  // The first open track that takes more data; NoSpace when there is none.
  DevStatus FindWritableTrack(Window window, DevIncParam& param);
  virtual DevStatus IncOpenTrack(Window window, uint32_t track) = 0;
  virtual DevStatus IncGetParam(Window window, DevIncParam& param) = 0;
  virtual DevStatus IncFormat(Window window, const DevIncFormatRequest& request) = 0;
  DevStatus IncFormatCode(Window window, WriteCode code);
  // The callback lasts until the write under way ends.
  virtual DevStatus IncSetCbParam(Window window, DevIncCallback callback) = 0;
  virtual DevStatus IncBegin(Window window) = 0;
  virtual DevStatus IncWrite(Window window, uint32_t& address, const uint8_t* data, uint32_t size,
                             uint32_t& written) = 0;
  // Positions count bytes from the start of the medium.
  virtual DevStatus IncSeek(Window window, uint32_t& address, uint64_t position, uint64_t& reached) = 0;
  virtual DevStatus IncSeekEnd(Window window, uint32_t& address) = 0;
  virtual DevStatus IncFlush(Window window, FlushKind kind) = 0;
  virtual DevStatus IncCloseTrack(Window window) = 0;
  // Makes sure that rewriting these sectors of the open track cannot fail for want of room, where the medium lies in a
  // host file: a full disk is then met here. A drive has its room.
  virtual DevStatus IncHoldRoom(Window /*window*/, uint32_t /*address*/, uint32_t /*sectors*/) { return DevStatus::Ok; }

  // ---- Whole tracks, between CopyOpenDev and CopyCloseDev; outside, the device is not ready.

  const DevCopyOptions& copyOptions() const { return copy_.options; }
  DevReadTracksParam InitReadTracksParam() const;
  DevPlayTracksParam InitPlayTracksParam() const;

  // Without options the object's own are used.
  virtual ResultCode CopyOpenDev(Window window, const DevCopyOptions* options) = 0;
  virtual ResultCode CopyChangeOptions(Window window, const DevCopyOptions& options) = 0;
  virtual ResultCode CopyGetDiscInfo(Window window, DevCopyDiscInfo& disc) = 0;
  virtual ResultCode CopyGetTrackInfo(Window window, uint32_t track, DevCopyTrackInfo& info) = 0;
  virtual ResultCode CopyGetPacketInfo(Window window, uint32_t track, DevCopyPacketInfo& info) = 0;
  // Packs of 18 bytes; none when the disc has no CD-Text.
  virtual ResultCode CopyGetCdText(Window window, std::vector<uint8_t>& packs) = 0;
  virtual ResultCode CopyGetUpcIsrcInfo(Window window, uint32_t track, DevUpcIsrcInfo& info) = 0;
  // Reads tracks into files whose names begin with `basePath`.
  virtual ResultCode CopyTracks(Window window, const DevReadTracksParam& param, const HostPath& basePath) = 0;
  virtual ResultCode VerifyTracks(Window window, const DevReadTracksParam& param, const DevReadCallback& callback) = 0;
  virtual ResultCode CopyPlayTracks(Window window, const DevPlayTracksParam& param,
                                    const DevPlayCallback& callback) = 0;
  virtual ResultCode CopyCloseDev(Window window);

 protected:
  struct WriteState {
    bool mode = false;
    bool begun = false;  // a sequential write or seek has succeeded
    bool incrementalLayout = false;
    bool direct = false;
    bool incTrackOpen = false;
    bool incUnderWay = false;
  };

  struct CopyState {
    bool open = false;
    DevCopyOptions options;
  };

  DevObject(DevKind kind, DevDesc desc);

  // For MakeCopyOfObject.
  void TakeOptionsFrom(const DevObject& original);
  // Back to a closed device: stale and out of write mode. The options and the copy session stay.
  void ResetCommonState();
  // To be called whenever the medium has been read again, since it may be another one. Clears `stale_`.
  void OnMediumRead();
  // Erases the media that have no command for it (IsErasedByOverwriting).
  DevStatus EraseWithProgress(Window window, EraseKind kind);
  // With the option compatibleClose applied.
  CloseType EffectiveCloseType(CloseType requested) const;

  bool stale_ = true;  // the next Open must read the medium again
  WriteState write_;
  CopyState copy_;

 private:
  enum class Layout : uint8_t { ByDevice, WholeDisc, WholeMedium, ReservedTrack };

  void ResetOwnSession();
  Layout ChooseLayout(size_t tracks) const;
  DevStatus ApplyLayout(Window window, Layout layout, DevSessionParam& session);
  uint32_t ComputeUsableCapacity(Window window);
  DevStatus PrepareTrackForErasing(Window window, DevIncParam& track);
  DevStatus ClearOpenTrack(Window window, EraseKind kind, uint32_t sectors, ProgressBar& bar);

  DevKind kind_;
  DevDesc desc_;
  RecordingOptions options_;
  bool formatDisc_ = false;
  bool spareAreas_ = true;
  bool wholeDiscTrack_ = false;
  std::optional<uint32_t> usableCapacity_;
  DevSessionParam ownSession_;  // the layout for incremental writing
};

// DVD+RW, DVD-RAM, BD-RE and their like.
bool IsErasedByOverwriting(MediumType type);

}  // namespace ko
