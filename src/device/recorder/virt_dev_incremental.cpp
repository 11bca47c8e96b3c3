// Incremental writing on the image recorder: one open track, written by address and in packets.
#include <algorithm>
#include <utility>

#include "device/recorder/medium_properties.h"
#include "device/recorder/virt_dev.h"
#include "device/session_layout.h"

namespace ko {
namespace {

// The user's sectors in a track of fixed packets, each of which is followed by a link.
uint32_t SectorsInPackets(const ImageTrackInfo& record, LinkSizes link) {
  // The last packet's link lies beyond the recorded size, so one link is added before dividing.
  // With packets of 32, a link of 7 and a size of 188, the extent is 195, which holds 5 units of
  // 39, so 160 sectors belong to the user.
  const uint64_t extent = uint64_t{record.size} + link.link();
  return static_cast<uint32_t>(extent / (record.packetSize + link.link()) * record.packetSize);
}

}  // namespace

// ---- Opening and closing

DevStatus VirtDev::IncGetParamOfTrack(Window /*window*/, uint32_t /*track*/, DevIncParam& /*param*/) {
  // The recorder's media lack MediumCapabilities::TrackQuery.
  return Run(MsgId::DevIncGetParam,
             [&] { return pending_.trackBegun || write_.incTrackOpen ? DevStatus::Busy : DevStatus::BadParameter; });
}

// Selecting the track first sets up pending_, whose current entry BuildIncParam then turns into
// the parameters that the caller sees. A failed selection leaves open_ and the open flag as they
// were.
DevStatus VirtDev::IncOpenTrack(Window /*window*/, uint32_t track) {
  return Run(MsgId::DevIncOpenTrack, [&] {
    if (pending_.trackBegun || write_.incTrackOpen) return DevStatus::Busy;
    KO_TRY(SelectTrackToOpen(track));

    // Clearing must come before SetWriteCode, which stores the code in open_.param.
    open_ = {};
    const WriteCode code = HasDefectManagement() ? WriteCode::ManagedAndVerified : WriteCode::Plain;
    SetWriteCode(code & ~WriteCode::Immediate);
    writer_.SetCallback({});
    // Set after the selection, because StartSession refuses to start a session while an
    // incremental track is open.
    write_.incTrackOpen = true;
    BuildIncParam();
    // AbandonIncrementalTrack goes back to this count, so it has to be taken before the first
    // write.
    if (disc_.info.HasTrack(open_.param.track)) open_.recordedBefore = disc_.records[open_.param.track].recorded;
    return DevStatus::Ok;
  });
}

// A track already on the medium becomes a session of its own with a single entry. A request for
// the next track takes up an invisible track if there is one, then a track that the session in
// hand leaves to the caller, and otherwise the default layout.
DevStatus VirtDev::SelectTrackToOpen(uint32_t track) {
  const DevMediumInfo& info = disc_.info;
  if (track == kNextTrack && disc_.HasInvisibleTrack()) track = info.lastTrack;
  if (track != kNextTrack) {
    if (!info.HasTrack(track) || !disc_.tracks[track].isIncremental() || pending_.underWay)
      return DevStatus::BadParameter;
    const DevTrackEntry& entry = disc_.tracks[track];
    PrepareSession({.number = entry.number, .mode = entry.mode, .length = disc_.records[track].size});
    return DevStatus::Ok;
  }

  if (!info.appendable) return DevStatus::NotWritable;
  if (info.lastTrack >= kMaxTracks || info.freeSectors == 0) return DevStatus::NoSpace;
  // The size test comes first because current may stand behind the last track of the layout.
  const bool waitsForCaller = pending_.current < pending_.layout.tracks.size() &&
                              Has(pending_.track().flags, SessionTrackFlags::OpenedByCaller);
  if (waitsForCaller) return StartSession();
  if (pending_.underWay) return DevStatus::BadParameter;
  PrepareSession();
  return DevStatus::Ok;
}

// Closing with no track open succeeds. After a clean end within a session, NextSessionTrack moves
// on and closes the session behind its last track. After a failure, or outside a session, the
// layout is made anew.
DevStatus VirtDev::IncCloseTrack(Window /*window*/) {
  return Run(MsgId::DevIncCloseTrack, [&] {
    if (!write_.incTrackOpen) return DevStatus::Ok;
    DevStatus status = EndIncrementalTrack();
    if (!Failed(status) && pending_.underWay) {
      status = NextSessionTrack();
    } else {
      PrepareSession();
    }
    // While the session goes on, begun keeps its value, because further tracks belong to the same
    // recording.
    if (!pending_.underWay) write_.begun = false;
    return status;
  });
}

// What was written since the track was opened is given up, as if it had never reached the medium. A new track of which
// nothing is left goes as well.
DevStatus VirtDev::AbandonIncrementalTrack() {
  writer_.Abandon();
  write_.incUnderWay = false;
  if (const uint32_t track = open_.param.track; disc_.info.HasTrack(track)) {
    // The count must be restored before GiveUpCutTracks runs, since that drops a track at the end
    // when its recorded count is 0. The open flag stays set here and is cleared by IncCloseTrack.
    disc_.records[track].recorded = open_.recordedBefore;
    image_.MarkChanged();
  }
  KO_TRY(GiveUpCutTracks());
  return image_.Save();
}

// The flags and the callback are cleared whatever EndTrack returns, so a failure cannot leave the
// track open.
DevStatus VirtDev::EndIncrementalTrack() {
  const DevStatus status = writer_.EndTrack();
  write_.incTrackOpen = write_.incUnderWay = false;
  writer_.SetCallback({});
  return status;
}

// ---- The parameters

bool VirtDev::HasDefectManagement() const { return Has(disc_.info.capabilities, MediumCapabilities::SpareAreas); }

// The parameter shown to the caller and the writer's read-back setting are changed together here,
// so that they agree.
void VirtDev::SetWriteCode(WriteCode code) {
  open_.param.writeCode = code;
  writer_.SetReadBack(Has(code, WriteCode::ReadBack));
}

// Starts from the layout's entry and replaces its values with those of the image's record once the
// track is on the medium. It is also run after a synchronising or failed flush, so that the
// position follows the record again.
void VirtDev::BuildIncParam() {
  const DevMediumInfo& info = disc_.info;
  const DevSessionTrack& entry = pending_.track();
  const LinkSizes link = LinkSizesOf(info.type);
  DevIncParam& param = open_.param;
  // The initialiser reads the old writeCode before the assignment replaces the struct, so the code
  // set on opening survives each rebuild.
  param = {.track = entry.number,
           .mode = entry.mode,
           .sectorSize = SectorModeSize(entry.mode),
           .start = entry.start,
           .length = entry.length,
           .packetSize = kVariablePackets,
           .nextWritable = kNoAddress,
           .blockingFactor = BlockingFactorOf(info),
           .linkSize = link.link(),
           .runOut = DistanceToNextTrack(info.type),
           .writeCode = param.writeCode};
  open_.position = 0;
  if (!info.HasTrack(entry.number)) return;

  const ImageTrackInfo& record = disc_.records[entry.number];
  param.start = disc_.tracks[entry.number].start;
  param.length = record.size;
  if (record.HasFixedPackets()) {
    param.packetSize = record.packetSize;
    // From here on length counts user sectors without links, and addresses within the track are
    // counted the same way.
    param.length = SectorsInPackets(record, link);
    param.blockingFactor = std::max(param.blockingFactor, record.packetSize);
  }
  if (open_.packetsOfEccBlock) param.packetSize = param.blockingFactor;
  param.writtenLength = std::min(record.recorded, param.length);

  // A full track that can be rewritten in place starts over at its first packet instead of going
  // on behind the recorded part.
  if (record.recorded >= param.length && IsRewrittenInPlace()) {
    MoveTo(0);
  } else if (record.recorded <= param.length) {
    MoveTo(uint64_t{record.recorded} * param.sectorSize);
  }
}

bool VirtDev::IsRewrittenInPlace() const {
  return IsErasable() && disc_.records[open_.param.track].HasFixedPackets() && !open_.appendOnly;
}

// The position is in bytes from the start of the track and is capped at its end. The next address
// is that of the sector it falls in: with 2048-byte sectors, a start of 1000 and position 5000,
// nextWritable is 1002. The exact byte position is kept, so a partly filled sector can be
// continued.
void VirtDev::MoveTo(uint64_t position) {
  DevIncParam& param = open_.param;
  open_.position = std::min(position, open_.byteSize());
  const auto sectors = static_cast<uint32_t>(open_.position / param.sectorSize);
  param.nextWritable = param.start + sectors;
  param.freeSectors = param.length - sectors;
}

DevStatus VirtDev::IncGetParam(Window /*window*/, DevIncParam& param) {
  return Run([&] {
    if (!write_.incTrackOpen) return DevStatus::BadParameter;
    param = open_.param;
    return DevStatus::Ok;
  });
}

// The callback can be set between opening and the first write, and again once a synchronising
// flush has ended the writing, which drops the previous one.
DevStatus VirtDev::IncSetCbParam(Window /*window*/, DevIncCallback callback) {
  return Run([&] {
    if (!write_.incTrackOpen) return DevStatus::BadParameter;
    if (write_.incUnderWay) return DevStatus::Busy;
    writer_.SetCallback(std::move(callback));
    return DevStatus::Ok;
  });
}

// ---- Writing

bool VirtDev::TakesIncrementalWrites() const {
  return IsWritable() && (disc_.info.appendable || IsErasable() || IsWriteOnceByAddress(disc_.info.type));
}

DevStatus VirtDev::CheckIncrementalWrite() const {
  if (!write_.incTrackOpen) return DevStatus::BadParameter;
  if (!TakesIncrementalWrites()) return DevStatus::NotWritable;
  return open_.param.nextWritable == kNoAddress ? DevStatus::NoSpace : DevStatus::Ok;
}

// On input kNoAddress means to go on at the present position, and on success the address in use is
// returned. Any other address is a jump, which needs fixed packets and must hit the start of one:
// with a start of 1000 and packets of 32, 1064 is accepted and 1070 refused.
DevStatus VirtDev::GoToAddress(uint32_t& address) {
  KO_TRY(CheckIncrementalWrite());
  const DevIncParam& param = open_.param;
  if (address != kNoAddress && address != param.nextWritable) {
    // This wraps round if address lies below start, which the comparison below catches before the
    // result is used.
    const uint32_t sector = address - param.start;
    if (open_.hasVariablePackets() || address < param.start || sector >= param.length ||
        sector % param.packetSize != 0) {
      return DevStatus::BadParameter;
    }
    // The packet in hand must be filled up before the move, because PadAndFlush measures the
    // padding from the present position.
    KO_TRY(IncSync(FlushKind::Packet));
    MoveTo(uint64_t{sector} * param.sectorSize);
  }
  address = param.nextWritable;
  return DevStatus::Ok;
}

// Input beyond the end of the track is cut off without an error, so callers must look at written.
// Null data is passed for seeking and padding.
DevStatus VirtDev::WriteIncrementally(const uint8_t* data, uint64_t size, uint64_t& written) {
  size = std::min(size, open_.byteSize() - open_.position);
  if (size != 0) {
    const DevIncParam& param = open_.param;
    // The writer is begun anew after a flush that ended it or when the position was moved.
    // Otherwise consecutive writes continue the same run.
    if (!writer_.IsWriting() || writer_.position() != open_.position) {
      KO_TRY(writer_.Begin(param.track, param.nextWritable - param.start));
    }
    write_.incUnderWay = true;
    // Remembered so that a direct recording saves its progress after those writes that raised the
    // count, not after each one.
    const uint32_t recorded = disc_.records[param.track].recorded;
    KO_TRY(writer_.Write(data, size));
    MoveTo(open_.position + size);
    // A direct recording that is cut off must be found again, as on a disc, where what a drive has taken outlives the
    // host.
    if (write_.direct) KO_TRY(writer_.FlushBuffer());
    if (write_.direct && disc_.records[param.track].recorded != recorded) KO_TRY(image_.SaveProgress());
  }
  written = size;
  return DevStatus::Ok;
}

DevStatus VirtDev::IncBegin(Window /*window*/) {
  return Run(MsgId::DevIncWrite, [&] { return CheckIncrementalWrite(); });
}

// Null data makes this a seek and is reported as one. On failure written is 0.
DevStatus VirtDev::IncWrite(Window /*window*/, uint32_t& address, const uint8_t* data, uint32_t size,
                            uint32_t& written) {
  uint64_t count = 0;
  const DevStatus status = Run(data ? MsgId::DevIncWrite : MsgId::DevIncSeek, [&] {
    KO_TRY(GoToAddress(address));
    return WriteIncrementally(data, size, count);
  });
  written = static_cast<uint32_t>(count);
  return status;
}

// The position is in bytes counted from address 0, not from the track. With a start of 1000,
// 2048-byte sectors and 4096 bytes written, present is 2,052,096, and seeking to 2,060,288 writes
// 8192 bytes. Going back is refused, and reached may be lower than asked at the end of the track.
DevStatus VirtDev::IncSeek(Window /*window*/, uint32_t& address, uint64_t position, uint64_t& reached) {
  return Run(MsgId::DevIncSeek, [&] {
    KO_TRY(GoToAddress(address));
    const uint64_t present = uint64_t{open_.param.start} * open_.param.sectorSize + open_.position;
    if (position < present) return DevStatus::BadParameter;
    uint64_t count = 0;
    KO_TRY(WriteIncrementally(nullptr, position - present, count));
    reached = present + count;
    return DevStatus::Ok;
  });
}

DevStatus VirtDev::IncSeekEnd(Window window, uint32_t& address) {
  uint64_t reached = 0;
  // The distance is cut down to what is left of the track by WriteIncrementally.
  return IncSeek(window, address, UINT64_MAX, reached);
}

DevStatus VirtDev::IncHoldRoom(Window /*window*/, uint32_t address, uint32_t sectors) {
  return Run(MsgId::DevIncWrite, [&] {
    KO_TRY(CheckIncrementalWrite());
    const DevIncParam& param = open_.param;
    if (address < param.start || address - param.start >= param.length) return DevStatus::BadParameter;
    const uint32_t first = address - param.start;
    const ImageTrackInfo& record = disc_.records[param.track];
    const uint32_t storedSize = SectorModeSize(disc_.tracks[param.track].mode);
    // The file also holds the stored pre-gap, so that is skipped first: with a pre-gap of 150,
    // first at 10 and 2352 bytes a sector, the offset is 376,320 behind fileOffset. The sum is
    // widened before multiplying so that it cannot overflow 32 bits.
    const uint64_t offset = record.fileOffset + (uint64_t{record.storedPreGap()} + first) * storedSize;
    return image_.file().HoldRoom(offset, uint64_t{std::min(sectors, param.length - first)} * storedSize);
  });
}

// ---- Flushing

DevStatus VirtDev::IncFlush(Window /*window*/, FlushKind kind) {
  return Run(MsgId::DevIncFlush, [&] {
    if (!write_.incTrackOpen || kind > FlushKind::Synchronise) return DevStatus::BadParameter;
    const DevStatus status = IncSync(kind);
    if (!write_.incUnderWay) writer_.SetCallback({});
    return status;
  });
}

// Packet and sector flushes leave the writer running. Synchronising, or any failure, ends it and
// reads the parameters back from the record. The flush error takes precedence over one from ending
// the track.
DevStatus VirtDev::IncSync(FlushKind kind) {
  if (!write_.incUnderWay) return DevStatus::Ok;
  DevStatus status = PadAndFlush(kind);
  if (Failed(status) || kind == FlushKind::Synchronise) {
    status = FirstFailure(status, writer_.EndTrack());
    write_.incUnderWay = false;
    BuildIncParam();
  }
  return status;
}

// Fills up to the unit that the kind asks for. With 2048-byte sectors, packets of 32 and position
// 70,000, a sector flush pads to 35 sectors with 1680 bytes, while a packet flush pads to 64 with
// 61,072. A sector flush leaves the packet open unless it reaches the end of the track.
DevStatus VirtDev::PadAndFlush(FlushKind kind) {
  DevIncParam& param = open_.param;
  if (!writer_.HasUnflushedRun()) return DevStatus::Ok;

  auto sectors = static_cast<uint32_t>(DivideRoundingUp(open_.position, param.sectorSize));
  const bool endsPacket = kind != FlushKind::Sector || sectors == param.length;
  if (endsPacket) {
    // Variable packets are padded to the blocking factor. If what remains is no longer than the
    // link, the packet takes the rest too: at 995 of 1000 sectors with a link of 7, it is extended
    // to 1000.
    const uint32_t unit = open_.hasVariablePackets() ? param.blockingFactor : param.packetSize;
    sectors = static_cast<uint32_t>(std::min<uint64_t>(RoundUp(uint64_t{sectors}, unit), param.length));
    // No further packet would fit behind the link.
    if (open_.hasVariablePackets() && param.length - sectors <= param.linkSize) sectors = param.length;
  }
  uint64_t padding = 0;
  KO_TRY(WriteIncrementally(nullptr, uint64_t{sectors} * param.sectorSize - open_.position, padding));
  if (!endsPacket) return DevStatus::Ok;

  KO_TRY(writer_.FlushTrack());
  // Flushing may have written a link, so the position is taken from the writer. A complete track
  // gets no next address, which makes CheckIncrementalWrite answer NoSpace.
  if (const ImageTrackInfo& record = disc_.records[param.track]; !record.HasFixedPackets()) {
    MoveTo(writer_.position());  // behind the link
    if (record.IsComplete()) param.nextWritable = kNoAddress;
  } else if (param.freeSectors == 0 && IsRewrittenInPlace()) {
    MoveTo(0);
  }
  return DevStatus::Ok;
}

}  // namespace ko
