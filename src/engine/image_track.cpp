// A track whose sectors come from an image file or an audio file.

#include <algorithm>
#include <utility>

#include "device/subheader.h"
#include "engine/copied_track.h"
#include "runtime/report.h"

namespace ko {

// Resetting again after a failure keeps a refused file from leaving its path or half-adopted
// parameters behind.
ResultCode FsVolumeZoneImage::SetTrackParameters(const HostPath& path, const koTrackParam& param) {
  Reset();
  const ResultCode result = AdoptSource(path, param);
  if (Failed(result)) Reset();
  return result;
}

void FsVolumeZoneImage::Reset() {
  FsVolumeZoneCopy::Reset();
  path_ = {};
  transferOffset_ = transferLength_ = 0;
  conversion_ = {};
}

ResultCode FsVolumeZoneImage::AdoptSource(const HostPath& path, const koTrackParam& param) {
  if (!path.Fits()) return ResultCode::NameTooLong;
  HostFindData file;
  // The size comes from the directory entry, so nothing is opened until Write, which checks for
  // itself what it then finds.
  KO_TRY(MapFileError(DosDirGetFileInformation(path, file)));
  if (file.IsDirectory()) return ResultCode::FileNotFound;
  path_ = path;

  KO_TRY(TakeParameters(param));
  // There is no decoder: the compressed bytes would be recorded as samples.
  if (IsAudioTrack() && param_.Source.Audio.SourceFormat == KO_SOURCE_MP3) {
    return RefuseParameter("Illegal data mode in track parameters");
  }
  // This must come first: it replaces KO_LENGTH_FROM_FILE with the real count and takes the
  // pre-gap out of it.
  KO_TRY(LocateTransfer(file.size));
  KO_TRY(SettleTrackLength());
  // A track of no length would be padded to the shortest that a disc allows, and record nothing of the file.
  if (param_.TrackLength == 0) {
    ReportFileMessage(MsgId::EmptyTrack, path);
    return ResultCode::BadParameter;
  }
  return ResultCode::Ok;
}

// The file counts in elements: frames of audio, sectors of data.
ResultCode FsVolumeZoneImage::LocateTransfer(uint64_t fileSize) {
  const uint32_t elementSize = IsAudioTrack() ? kAudioFrameSize : param_.SectorSize;
  const uint64_t first = IsAudioTrack() ? param_.Source.Audio.StartFrame : param_.Source.Data.StartSector;
  // A reference, so the count settled below goes back into the track parameters.
  uint32_t& count = IsAudioTrack() ? param_.Source.Audio.FrameCount : param_.Source.Data.SectorCount;
  // A pre-gap is given in sectors and turned into elements here: 150 sectors of 2,352 bytes are
  // 88,200 audio frames of 4 bytes, but just 150 elements of a data track.
  const uint64_t preGap = param_.PreGapInFile ? uint64_t{param_.PreGapLength} * param_.SectorSize / elementSize : 0;

  transferOffset_ = param_.DataOffset + (first + preGap) * elementSize;
  // A count given by the host includes a pre-gap held in the file, so a smaller one would wrap
  // around in the subtraction below.
  if (fileSize <= transferOffset_ || (count != KO_LENGTH_FROM_FILE && count < preGap)) {
    return RefuseParameter("Illegal transfer offset specified in track parameters");
  }
  // The division drops an incomplete element at the end: 5,000 bytes left in the file give two
  // sectors of 2,048.
  const uint64_t inFile = (fileSize - transferOffset_) / elementSize;
  const uint64_t wanted = count == KO_LENGTH_FROM_FILE ? inFile : count - preGap;
  // A count equal to the marker would later read as "take it from the file". Everything below the
  // marker fits the 32-bit field.
  if (wanted > inFile || wanted >= KO_LENGTH_FROM_FILE) {
    return RefuseParameter("Illegal transfer length specified in track parameters");
  }
  count = static_cast<uint32_t>(wanted);
  transferLength_ = wanted * elementSize;
  return ResultCode::Ok;
}

ResultCode FsVolumeZoneImage::CheckAndAdoptZoneMode() {
  conversion_ = {};
  KO_TRY(CheckZoneFitsTrack("Incompatible mode in FsVolumeZoneImage::CheckAndAdoptZoneMode()"));
  if (IsAudioTrack()) {
    conversion_.swapBytes = param_.Source.Audio.BigEndianSamples != 0;
    // Channels are swapped unless the host sets KeepChannelOrder, so a field left at zero swaps
    // them.
    conversion_.swapChannels = param_.Source.Audio.KeepChannelOrder == 0;
  } else if (param_.SectorSize == kRawSectorSize) {
    // This and the subheader take effect only where the sector sizes differ; raw sectors for a raw
    // zone go out unchanged.
    conversion_.dropInFront = kSyncAndHeaderSize;
  } else {
    // A Mode 1 sector of 2,336 bytes is all that follows its header: the user data first, then EDC, eight zeros and
    // ECC (ECMA-130 14), so its first 2,048 bytes are taken.
    conversion_.addSubheader = param_.TrackMode == KO_TRACK_MODE_MODE2 && param_.SectorSize == kDataSectorSize;
  }
  return ResultCode::Ok;
}

bool FsVolumeZoneImage::NeedsConversion() const {
  return param_.SectorSize != zone()->sectorSize() || conversion_.swapBytes || conversion_.swapChannels;
}

ResultCode FsVolumeZoneImage::Write(Window window) {
  const uint64_t preGap = uint64_t{PreGapToSend()} * param_.SectorSize;
  // transferOffset_ lies behind the pre-gap, so the file is read from that much earlier. A larger
  // pre-gap would wrap the unsigned offset passed to Seek.
  if (preGap > transferOffset_) {
    return ReportInternalError(NeedsConversion() ? "Inconsistency detected in FsVolumeZoneImage::SendFileConverted()"
                                                 : "Inconsistency detected in FsVolumeZoneImage::SendFileUnchanged()");
  }
  const uint64_t sectors = size() / zone()->sectorSize();
  // The zone may be shorter than the file's part, which is then cut, or longer, which the zeros at
  // the end make up for.
  const uint64_t fromFile = std::min(transferLength_, sectors * param_.SectorSize);

  File file;
  FileVersion opened;
  KO_TRY(CheckFile(file.Open(path_, opened), MsgId::FileOpen, path_));
  // One seek is enough: the pre-gap and the data adjoin in the file, and SendFromFile reads on
  // from where the last call stopped.
  file.Seek(transferOffset_ - preGap);
  KO_TRY(zone()->BeginPreGap(window, PreGapToSend()));
  KO_TRY(SendFromFile(window, file, preGap, &FsVolumeZone::SendRecPreGap));
  KO_TRY(SendFromFile(window, file, fromFile, &FsVolumeZone::SendRecData));
  // What was sent may hold parts of two versions of a file that was written to meanwhile.
  FileVersion read;
  KO_TRY(CheckFile(file.GetVersion(read), MsgId::FileRead, path_));
  if (read != opened) {
    ReportFileMessage(MsgId::SourceRewritten, path_);
    return ResultCode::FileRead;
  }
  Ignore(CheckFile(file.Close(), MsgId::FileClose, path_));

  // A sector begun by the file counts as sent, since SendFromFile has filled it up. With 4,000
  // bytes of audio in a track of 300 sectors, two are sent and 298 zeroed.
  const uint64_t missing = sectors - DivideRoundingUp(fromFile, param_.SectorSize);
  return zone()->SendRecZeros(window, missing * zone()->sectorSize());
}

// Sends the next bytes of the file as whole sectors of the zone.
ResultCode FsVolumeZoneImage::SendFromFile(Window window, File& file, uint64_t length, SendFunction send) {
  const size_t sourceSize = param_.SectorSize;
  const size_t sectorSize = zone()->sectorSize();
  // As many whole sectors as fit the buffer in their larger form, expressed in source bytes. A
  // buffer of 65,536 bytes would take 27 sectors when 2,352 bytes become 2,048.
  const size_t largestPiece = kRecBufferSize / std::max(sourceSize, sectorSize) * sourceSize;

  while (length != 0) {
    MutableBytes space;
    KO_TRY(zone()->GetSendSpace(space));
    MutableBytes piece = space;
    // Unchanged sectors are read straight into the send space; converted ones need a second
    // buffer, as source and target differ in layout.
    if (NeedsConversion()) KO_TRY(zone()->GetReadBuffer(piece));
    piece = piece.first(std::min<uint64_t>(length, largestPiece));
    length -= piece.size();

    size_t count = 0;
    // The length was measured against the file's size beforehand, so a short read means that the
    // file has shrunk and counts as a failure.
    if (const FileError error = file.Read(piece, count); Failed(error) || count != piece.size()) {
      ReportFileMessage(MsgId::FileRead, path_, Raw(error));
      return ResultCode::FileRead;
    }

    const size_t sectors = DivideRoundingUp(count, sourceSize);
    space = space.first(sectors * sectorSize);
    if (NeedsConversion()) {
      for (size_t i = 0; i < sectors; ++i) {
        Convert(Slice(piece, i * sourceSize, sourceSize), space.subspan(i * sectorSize, sectorSize));
      }
    } else {
      FillBytes(space.subspan(count));
    }
    KO_TRY((zone()->*send)(window, space));
  }
  return ResultCode::Ok;
}

void FsVolumeZoneImage::Convert(Bytes source, MutableBytes sector) const {
  size_t filled = conversion_.addSubheader ? CopyBytes(sector, DataSubheader()) : 0;
  filled += CopyBytes(sector.subspan(filled), Slice(source, conversion_.dropInFront));
  FillBytes(sector.subspan(filled));

  // The swaps stop at the copied bytes. These are whole frames, because audio is counted in
  // frames, so i + 3 stays inside them.
  if (conversion_.swapBytes) {
    for (size_t i = 0; i < filled; i += 2) std::swap(sector[i], sector[i + 1]);
  }
  if (conversion_.swapChannels) {
    for (size_t i = 0; i < filled; i += kAudioFrameSize) {
      // Bytes 1 2 3 4 become 3 4 1 2, or 4 3 2 1 when the bytes of each sample were swapped
      // before.
      std::swap(sector[i], sector[i + 2]);
      std::swap(sector[i + 1], sector[i + 3]);
    }
  }
}

}  // namespace ko
