/*
 * Copies each selected track into a file of its own, from the reports that VerifyTracks passes to
 * a callback. Sectors go straight to their final offset, behind a space left for the header, which
 * is written last, when it is known whether the file includes the pre-gap. WriteTrackFile creates
 * the file, adds the reports while showing progress, and then finishes the file, or discards it
 * after a failure.
 */
#include "device/drive/track_files.h"

#include "device/detect/image_file.h"
#include "device/detect/wave_format.h"
#include "platform/progress_bar.h"
#include "runtime/report.h"

namespace ko {
namespace {

struct WaveHeader {
  FormHeader<Le32> riff;
  ChunkHeader<Le32> formatHeader;
  WaveFormat<Le16, Le32> format;
  ChunkHeader<Le32> trackHeader;
  CdtiChunk track;
  ChunkHeader<Le32> data;
};

FourCc Id(std::string_view text) {
  FourCc id;
  CopyBytes(AsMutableBytes(id), TextBytes(text));
  return id;
}

// A RIFF size leaves out the 8 bytes of its own id and size, and stops at UINT32_MAX instead of
// wrapping.
template <class Header>
FormHeader<Le32> RiffHeader(std::string_view form, uint64_t dataSize) {
  return {{Id("RIFF"), Saturate<uint32_t>(sizeof(Header) - sizeof(ChunkHeader<Le32>) + dataSize)}, Id(form)};
}

WaveHeader WaveHeaderOf(const CdtiChunk& track, uint64_t dataSize) {
  constexpr uint16_t kFrameSize = kChannels * kSampleBits / 8;
  return {RiffHeader<WaveHeader>("WAVE", dataSize),
          {Id("fmt "), sizeof(WaveHeader::format)},
          {kPcmFormat, kChannels, kSampleRate, kSampleRate * kFrameSize, kFrameSize, kSampleBits},
          {Id(CdtiChunk::kId), sizeof(track)},
          track,
          {Id("data"), Saturate<uint32_t>(dataSize)}};
}

ImageContainerHeader ContainerHeaderOf(const CdtiChunk& track, uint64_t dataSize) {
  using Header = ImageContainerHeader;
  // A container too large for 32 bits is marked by the form "imgh", since its size fields can then
  // be saturated.
  const bool sizeFits = sizeof(Header) + dataSize <= UINT32_MAX;
  Header header{.riff = RiffHeader<Header>(sizeFits ? "imgd" : "imgh", dataSize),
                .trackHeader = {Id(CdtiChunk::kId), sizeof(track)},
                .track = track,
                .data = {Id("data"), Saturate<uint32_t>(dataSize)}};
  // The unused space is itself a chunk, so that a reader walking the chunks can step over it.
  StoreAt(header.filler, 0, ChunkHeader<Le32>{Id("JUNK"), sizeof(header.filler) - sizeof(ChunkHeader<Le32>)});
  return header;
}

SectorMode SectorModeOf(CopyTrackMode mode) {
  switch (mode) {
    case CopyTrackMode::Audio: return SectorMode::Audio;
    case CopyTrackMode::Mode1: return SectorMode::Mode1;
    case CopyTrackMode::Mode2: return SectorMode::Xa;
    default: return SectorMode::Block2048;
  }
}

// The file of one track. It takes the pre-gap only if that is not silent, since a recorder makes silence by itself.
class TrackFileWriter {
 public:
  // Keeps references to both arguments, so they must outlive the writer.
  TrackFileWriter(const HostPath& path, const DevCopyTrackInfo& track)
      : path_(path), track_(track), mode_(SectorModeOf(track.mode)) {}

  ResultCode Create() { return CheckFile(file_.Create(path_), MsgId::FileCreate, path_); }

  ResultCode Add(const DevReadReport& buffer) {
    // One sector that is not silent brings the whole pre-gap into the file and moves the offsets
    // of all that follows, so the pre-gap must be reported before the track itself. Silent reports
    // ahead of it stay unwritten, but their room is kept.
    if (buffer.firstSector < track_.start && !IsAllZero(buffer.data)) preGapInFile_ = track_.preGap;
    if (buffer.firstSector < track_.start && preGapInFile_ == 0) return ResultCode::Ok;
    // With a start of 1000 and a pre-gap of 150 in the file, sector 900 goes to place 50 and
    // sector 1000 to 150. Adding first keeps the difference from going below zero.
    const uint64_t sector = uint64_t{buffer.firstSector} + preGapInFile_ - track_.start;
    return Put(headerSize() + sector * SectorModeSize(mode_), buffer.data);
  }

  ResultCode Finish() {
    CdtiChunk chunk{.mode = mode_,
                    .control = static_cast<CdtiControl>(track_.control),
                    .flags = preGapInFile_ != 0 ? CdtiFlags::PreGapInFile : CdtiFlags{},
                    .minimumLength = CdtiChunk::kNoMinimum,
                    .preGap = track_.preGap,
                    .postGap = track_.postGap};
    CopyText(chunk.isrc, track_.isrc);
    // A WAVE file holds its post-gap, an image does not.
    const uint32_t postGapInFile = IsAudio(mode_) ? track_.postGap : 0;
    const uint64_t size = (uint64_t{preGapInFile_} + track_.length + postGapInFile) * SectorModeSize(mode_);
    // Sets the full length, including sectors that Add has skipped or never got.
    KO_TRY(CheckFile(file_.SetSize(headerSize() + size), MsgId::FileWrite, path_));
    KO_TRY(IsAudio(mode_) ? Put(0, AsBytes(WaveHeaderOf(chunk, size)))
                          : Put(0, AsBytes(ContainerHeaderOf(chunk, size))));
    return CheckFile(file_.Close(), MsgId::FileClose, path_);
  }

  void Discard() {
    Ignore(file_.Close());
    Ignore(DosDeleteFile(path_));
  }

 private:
  size_t headerSize() const { return IsAudio(mode_) ? sizeof(WaveHeader) : sizeof(ImageContainerHeader); }

  ResultCode Put(uint64_t offset, Bytes bytes) {
    return CheckFile(file_.WriteAt(offset, bytes), MsgId::FileWrite, path_);
  }

  const HostPath& path_;
  const DevCopyTrackInfo& track_;
  SectorMode mode_;
  File file_;
  uint32_t preGapInFile_ = 0;
};

ResultCode WriteTrackFile(Window window, DevObject& source, DevReadTracksParam param, uint8_t number,
                          const HostPath& basePath) {
  DevCopyTrackInfo track;
  KO_TRY(source.CopyGetTrackInfo(window, number, track));
  const HostPath path = TrackFilePath(basePath, number, track.mode == CopyTrackMode::Audio);
  if (!path.Fits()) return ResultCode::NameTooLong;
  TrackFileWriter file(path, track);
  // From here on a failure has to reach Discard, or a partial file would remain.
  KO_TRY(file.Create());

  ProgressBar bar(BarKind::Reading);
  bar.SetText1(Format("Reading track %u", number));
  bar.SetText2(MsgTruncate(path));
  bar.SetRange(track.length);
  ResultCode written = ResultCode::Ok;
  // `param` is a copy, so the caller's selection stays as it was.
  param.selection = TrackSelection::Only(number);
  ResultCode result = source.VerifyTracks(window, param, [&](const DevReadReport& buffer) {
    if (Failed(buffer.status)) {
      MsgPrint(param.ignoreReadErrors ? MsgSeverity::Warning : MsgSeverity::Error, MsgId::DeviceError,
               {Format("Reading sector %u of track %u", buffer.firstSector, number), buffer.errorText});
    }
    // The callback can return only an answer, so the reason is kept in `written` and joins the
    // result below, even if the stop itself should count as success.
    if (Failed(written = file.Add(buffer))) return DevReadAnswer::Stop;
    bar.SetPos(Remainder(buffer.firstSector + buffer.sectors, track.start));
    PumpWindowMessages(window);
    return bar.HasBeenCancelled() ? DevReadAnswer::Cancel : DevReadAnswer::Continue;
  });

  result = FirstFailure(result, written);
  if (!Failed(result)) result = file.Finish();
  if (Failed(result)) file.Discard();
  return result;
}

}  // namespace

ResultCode WriteTrackFiles(Window window, DevObject& source, const DevReadTracksParam& param,
                           const HostPath& basePath) {
  // Wider than a track number, so counting past 255 cannot wrap. The first failure ends the loop
  // and leaves the files of the tracks before it.
  for (uint32_t number = source.info().firstTrack; source.info().HasTrack(number); ++number) {
    const auto track = static_cast<uint8_t>(number);
    if (param.selection.Contains(track)) KO_TRY(WriteTrackFile(window, source, param, track, basePath));
  }
  return ResultCode::Ok;
}

}  // namespace ko
