// Sessions on the image recorder: their layout, writing their tracks one after the other, and closing them.
#include <algorithm>
#include <utility>

#include "device/cd_layout.h"
#include "device/recorder/medium_properties.h"
#include "device/recorder/virt_dev.h"
#include "device/session_layout.h"
#include "device/status_text.h"
#include "runtime/report.h"

namespace ko {
namespace {

// A track at the end of the open session of which nothing is known to be on the medium: a recording that was killed,
// cancelled or failed left it behind.
bool IsCut(const EmulatedMedium& disc, uint32_t number) {
  // The number is not checked here, so callers first make sure that the track exists. Reserved
  // tracks do not count as cut, even with nothing recorded.
  const DevTrackEntry& track = disc.tracks[number];
  return IsOneOf(track.state, TrackState::Open, TrackState::Invisible, TrackState::Writing) &&
         disc.records[number].recorded == 0;
}

// The number of sessions doubles as the number of the open one, so raising it in CloseSession
// takes all earlier tracks out of this test. HasTrack comes first to guard the index and to end
// loops that count down past the first track.
bool InOpenSession(const EmulatedMedium& disc, uint32_t number) {
  return disc.info.HasTrack(number) && disc.tracks[number].session == disc.info.sessions;
}

// From `last` back to the start of the open session.
DevStatus CheckOpenSessionIsComplete(const EmulatedMedium& disc, uint32_t last) {
  // The highest faulty track decides which error is returned. A session without tracks passes.
  for (uint32_t number = last; InOpenSession(disc, number); --number) {
    const TrackState state = disc.tracks[number].state;
    const ImageTrackInfo& record = disc.records[number];
    if (state == TrackState::Reserved) return kEmptyTrackInSession;
    if (state == TrackState::Invisible || !record.IsComplete() || record.firstWritten != 0) {
      return kIncompleteTrackInSession;
    }
  }
  return DevStatus::Ok;
}

}  // namespace

// ---- The layout

void VirtDev::PrepareSession() {
  // CD-Text is given for the first session, and stays once that has a track.
  if (!disc_.info.hasTracks()) image_.SetCdText({});
  // Replacing the whole struct also resets underWay, trackBegun, byRequest and current, so this
  // serves to drop a session as well as to prepare one.
  pending_ = {.layout = DefaultSession(disc_)};
}

void VirtDev::PrepareSession(const TrackRequest& request) {
  PrepareSession();
  pending_.layout = SingleTrackSession(disc_, request);
  // StartSession refuses a layout that was not asked for, so the default one made above would not
  // do.
  pending_.byRequest = true;
}

DevStatus VirtDev::SetSession(Window /*window*/, const DevSessionParam& session) {
  return Run(MsgId::DevSetSession, [&] {
    if (HasTrackOpen()) return DevStatus::Busy;
    // The layout is stored before the check because CheckAndLayOutSession works on it in place. If
    // it is refused, the default layout takes its place, and an earlier request is lost.
    pending_ = {.layout = session, .byRequest = true};
    const DevStatus status = CheckAndLayOutSession(disc_, pending_.layout);
    if (Failed(status)) PrepareSession();
    return status;
  });
}

DevStatus VirtDev::GetSession(Window /*window*/, DevSessionParam& session) {
  return Run(MsgId::DevGetSession, [&] {
    if (!disc_.info.appendable) return DevStatus::NotWritable;
    session = pending_.layout;
    return DevStatus::Ok;
  });
}

DevStatus VirtDev::WrSetSessionLiaRw(Window /*window*/, const DevCdTextRequest& text) {
  return Run(MsgId::DevSetLeadIn, [&] {
    if (!disc_.info.appendable) return DevStatus::NotWritable;
    KO_TRY(CheckWritableAndIdle());
    // The text belongs to a session written at once, so SetSession must have been called before.
    if (!disc_.HasCdExtension() || !pending_.byRequest || !pending_.layout.atOnce()) return DevStatus::BadParameter;
    // Text for a later session is accepted and ignored, since the first session's text stays.
    if (disc_.info.hasTracks()) return DevStatus::Ok;

    // An incomplete pack at the end is dropped: with packs of 18 bytes, 40 bytes are cut to 36.
    // The bytes are then copied, as text.packs is a view of the caller's memory.
    const Bytes packs = text.packs.first(RoundDown(text.packs.size(), StoredCdText::PackSize(text.sixBitSymbols)));
    if (packs.size() > StoredCdText::kMaxSize) return DevStatus::NoSpace;
    image_.SetCdText({ByteVector(packs.begin(), packs.end()), text.sixBitSymbols});
    return DevStatus::Ok;
  });
}

// ---- Writing

DevStatus VirtDev::StartSession() {
  // The first call checks the medium and the room and marks the session as under way. Later calls,
  // one for each further track, check just that a track is left, so the room is compared once for
  // the whole session.
  if (!pending_.byRequest) return DevStatus::NotWritable;
  if (!pending_.underWay) {
    if (write_.incTrackOpen) return DevStatus::BadParameter;
    if (!IsWritable()) return DevStatus::NotWritable;
    if (pending_.layout.size > pending_.layout.room) return DevStatus::NoSpace;
    pending_.underWay = true;
  }
  return pending_.current < pending_.layout.tracks.size() ? DevStatus::Ok : DevStatus::BadParameter;
}

// Called on the first write to a track, not when the layout is set. StartSession must come first,
// as it makes sure that there is a current track.
DevStatus VirtDev::BeginSequentialTrack() {
  KO_TRY(StartSession());
  const DevSessionTrack& track = pending_.track();
  if (Has(track.flags, SessionTrackFlags::OpenedByCaller)) return DevStatus::BadParameter;

  const DevMediumInfo& info = disc_.info;
  // A track that is already on the medium is written without being added. A new one must follow
  // the last directly, though a blank medium takes any number as its first.
  if (track.number > info.lastTrack) {
    if (info.hasTracks() && track.number != info.lastTrack + 1) {
      ReportInternalError("Illegal track number in VirtDev::WrBegin()");
      return DevStatus::BadParameter;
    }
    const bool incremental = Has(track.flags, SessionTrackFlags::Incremental);
    KO_TRY(image_.AddTrack(track, incremental ? TrackState::Open : TrackState::Writing, !pending_.layout.atOnce()));
  }
  writer_.SetReadBack(false);
  KO_TRY(writer_.Begin(track.number, 0));

  const uint64_t preGap = track.writtenPreGap();
  // The limit covers the gaps as well as the track: a pre-gap of 150, 1000 sectors and no post-gap
  // at 2352 bytes make 2,704,800. As preGap has 64 bits, the whole calculation does too.
  pending_.trackByteSize = (preGap + track.length + track.postGap) * SectorModeSize(track.mode);
  pending_.trackBegun = true;
  return DevStatus::Ok;
}

// Data beyond the end of the track is not taken, and written tells how much was. begun is set
// after the first successful write, whereas trackBegun is already set when that write fails;
// AbandonWrite depends on the difference.
DevStatus VirtDev::WriteSequentially(const uint8_t* data, uint64_t size, uint64_t& written) {
  if (!pending_.trackBegun) KO_TRY(BeginSequentialTrack());
  size = std::min(size, pending_.trackByteSize - writer_.position());
  KO_TRY(writer_.Write(data, size));
  write_.begun = true;
  written = size;
  return DevStatus::Ok;
}

DevStatus VirtDev::BeginWrite(Window /*window*/) {
  return Run([&] { return write_.mode ? DevStatus::Ok : DevStatus::NotWritable; });
}

DevStatus VirtDev::Write(Window /*window*/, const uint8_t* data, uint32_t size, uint32_t& written) {
  uint64_t count = 0;
  const DevStatus status =
      Run(data ? MsgId::DevWrite : MsgId::DevSeek, [&] { return WriteSequentially(data, size, count); });
  written = static_cast<uint32_t>(count);
  return status;
}

// The position counts bytes from the start of the track, pre-gap included. The gap is written with
// null data, so going from 4096 to 10,240 writes 6144 bytes. Seeking back is refused.
DevStatus VirtDev::Seek(Window /*window*/, uint64_t position, uint64_t& reached) {
  return Run(MsgId::DevSeek, [&] {
    const uint64_t present = pending_.trackBegun ? writer_.position() : 0;
    if (position < present) return DevStatus::BadParameter;
    uint64_t count = 0;
    KO_TRY(WriteSequentially(nullptr, position - present, count));
    reached = present + count;
    return DevStatus::Ok;
  });
}

// Fills the rest of the current track, beginning it if need be. The huge distance is cut to what
// remains.
DevStatus VirtDev::SeekEnd(Window window) {
  uint64_t reached = 0;
  return Seek(window, UINT64_MAX, reached);
}

DevStatus VirtDev::CloseTrack(Window /*window*/) {
  return Run(MsgId::DevCloseTrack, [&] { return CloseSequentialTrack(write_.begun); });
}

// Passing false keeps CloseSequentialTrack from moving on to the next track, so the rest of the
// session is dropped.
DevStatus VirtDev::AbortWrite(Window /*window*/) {
  return Run(MsgId::DevCloseTrack, [&] { return write_.begun ? CloseSequentialTrack(false) : DevStatus::Ok; });
}

DevStatus VirtDev::AbandonWrite(Window /*window*/) {
  return Run(MsgId::DevCloseTrack, [&] {
    if (write_.incTrackOpen) return AbandonIncrementalTrack();
    // A track whose first write failed has been begun all the same.
    if (!write_.begun && !pending_.trackBegun) return DevStatus::Ok;
    // Nothing of the track that was cut off counts as recorded.
    if (pending_.trackBegun) {
      writer_.Abandon();
      // This has to happen before the track is closed, because closing replaces pending_ and with
      // it the track number. GiveUpCutTracks then recognises the track by its count of 0.
      disc_.records[pending_.track().number].recorded = 0;
      image_.MarkChanged();
    }
    KO_TRY(CloseSequentialTrack(false));
    KO_TRY(GiveUpCutTracks());
    return image_.Save();
  });
}

DevStatus VirtDev::CloseSequentialTrack(bool written) {
  if (write_.incTrackOpen) return DevStatus::BadParameter;
  if (!pending_.underWay) {
    // With no session under way there is nothing to close, which is an error if the caller has
    // written something.
    if (!written) return DevStatus::Ok;
    return write_.mode ? DevStatus::BadParameter : DevStatus::NotWritable;
  }

  // The mark is cleared in advance and put back below if flushing fails, so that AbandonWrite
  // still finds the track.
  const bool begun = std::exchange(pending_.trackBegun, false);
  if (const DevStatus flushed = writer_.FlushTrack(); Failed(flushed) && begun) {
    // Its last sectors may be missing: the track stays begun, for AbandonWrite to give up.
    writer_.Abandon();
    pending_.trackBegun = true;
    return flushed;
  }
  const DevStatus status = writer_.EndTrack();
  // The session continues if the track was begun, written to and ended without error. In all other
  // cases the remaining tracks of the layout are given up.
  if (begun && written && !Failed(status)) return NextSessionTrack();
  PrepareSession();
  return status;
}

DevStatus VirtDev::NextSessionTrack() {
  if (++pending_.current < pending_.layout.tracks.size()) return DevStatus::Ok;
  // Closing must come before PrepareSession, because the catalogue number is passed as a view into
  // the layout that PrepareSession replaces. IncCloseTrack uses this method too, so both ways of
  // writing finish a session alike.
  const DevStatus status = CloseSession(pending_.layout.closeType, pending_.layout.catalogNumber);
  PrepareSession();
  return status;
}

// Fills a reserved track in a single call. The track is ended even if writing fails, and the first
// of the two errors is returned.
DevStatus VirtDev::WriteTrack(Window /*window*/, uint32_t track, Bytes data) {
  return Run(MsgId::DevWrite, [&] {
    KO_TRY(CheckWritableAndIdle());
    if (!disc_.info.HasTrack(track) || data.empty()) return DevStatus::BadParameter;
    const DevTrackEntry& entry = disc_.tracks[track];
    if (entry.state != TrackState::Reserved || UserDataMode(entry.mode) == SectorMode::None) {
      return DevStatus::BadParameter;
    }

    writer_.SetReadBack(false);
    KO_TRY(writer_.Begin(entry.number, 0));
    const DevStatus written = writer_.Write(data.data(), data.size());
    const DevStatus ended = writer_.EndTrack();
    PrepareSession();
    return FirstFailure(written, ended);
  });
}

// ---- Closing

DevStatus VirtDev::FinaliseSession(Window /*window*/, SessionFormat format, CloseType closeType,
                                   std::string_view catalogNumber) {
  return Run(MsgId::DevFinalise, [&] {
    KO_TRY(CheckWritableAndIdle());
    const DevMediumInfo& info = disc_.info;
    if (!IsKnown(format) || !HasUserArea(info.type)) return DevStatus::BadParameter;
    if (IsCd(info.type) && (catalogNumber.size() > kCatalogNumberLength || !IsDigits(catalogNumber))) {
      return DevStatus::BadParameter;
    }
    // A number that the disc already has is kept, and media other than CDs have none.
    if (!IsCd(info.type) || !disc_.catalogNumber.empty()) catalogNumber = {};
    // Without room for another session the disc is closed for good, though the caller asked for
    // less.
    if (closeType == CloseType::Session && !HasRoomForFurtherSession(info)) closeType = CloseType::Disc;

    // Cut tracks must go first, or CloseSession would refuse the session as incomplete.
    if (closeType != CloseType::None) KO_TRY(GiveUpCutTracks());
    // Asked before closing, because afterwards the tracks no longer belong to the open session.
    const bool hadOpenSession = disc_.HasTrackInOpenSession();
    const DevStatus status = CloseSession(closeType, catalogNumber);
    // A layout made before would put its tracks where the lead-out now lies.
    if (hadOpenSession && closeType != CloseType::None) PrepareSession();
    return status;
  });
}

// Works out what FinaliseSession would meet without changing the disc. If tracks 3 to 5 are in the
// open session and 5 is cut, 5 is skipped, 4 and 3 are checked, and closed becomes 2. The count is
// given even when closing would be refused.
DevStatus VirtDev::PreviewClosing(Window /*window*/, SessionClosing& closing) {
  return Run([&] {
    closing = {};
    if (!disc_.info.appendable) return DevStatus::Ok;
    uint32_t number = disc_.info.lastTrack;
    while (InOpenSession(disc_, number) && IsCut(disc_, number)) --number;
    closing.refused = Failed(CheckOpenSessionIsComplete(disc_, number));
    for (; InOpenSession(disc_, number); --number) ++closing.closed;
    return DevStatus::Ok;
  });
}

// The cut tracks go, so that the session never lists what they were to hold.
DevStatus VirtDev::GiveUpCutTracks() {
  // Tracks are dropped from the end and the loop stops at the first one that is not cut, so a cut
  // track in front of a recorded one stays and the numbering has no holes.
  bool dropped = false;
  for (; disc_.HasTrackInOpenSession() && IsCut(disc_, disc_.info.lastTrack); dropped = true) disc_.DropLastTrack();
  if (dropped) image_.MarkChanged();
  return image_.Save();
}

// Having nothing to close counts as success. The completeness check stands before the first
// change, so a refused session leaves the disc as it was.
DevStatus VirtDev::CloseSession(CloseType closeType, std::string_view catalogNumber) {
  if (closeType == CloseType::None || !disc_.info.appendable || !disc_.HasTrackInOpenSession()) return DevStatus::Ok;
  KO_TRY(CheckOpenSessionIsComplete(disc_, disc_.info.lastTrack));

  if (!catalogNumber.empty()) disc_.catalogNumber = catalogNumber;
  // Closing the session raises the count from, say, 1 to 2, and new tracks then belong to session
  // 2. Closing the disc leaves the count alone and ends appending instead.
  if (closeType == CloseType::Session) {
    ++disc_.info.sessions;
  } else {
    disc_.info.appendable = false;
  }
  image_.MarkChanged();
  return image_.Save();
}

}  // namespace ko
