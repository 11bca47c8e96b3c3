/*
 * Checks that a WAVE or AIFF file holds uncompressed samples in the one accepted format and finds
 * where they lie. The leading identifier selects container and byte order. A walk over the chunks
 * then gathers the format and the place of the samples, and the checks wait until it is done, so
 * the order of the chunks does not matter. Results are written to the caller's AudioFileInfo along
 * the way, so they count only after Ok.
 */
#include "device/detect/audio_file.h"

#include <algorithm>
#include <array>

#include "base/numbers.h"
#include "device/detect/wave_format.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr std::array<uint8_t, 10> kExtendedSampleRate = {0x40, 0x0E, 0xAC, 0x44};  // as an 80-bit float
constexpr uint32_t kSizeOfStreamedChunk = UINT32_MAX;  // left by a writer that could not seek back

struct AiffCommon {
  Be16 channels;
  Be32 frames;
  Be16 sampleBits;
  std::array<uint8_t, 10> sampleRate;
};
static_assert(sizeof(AiffCommon) == 18);

struct AiffSoundHeader {
  Be32 offset;
  Be32 blockSize;
};

struct Chunk {
  FourCc id;
  uint64_t offset;  // of its data
  uint64_t size;    // cut to the form
  bool truncated;   // the file ends before the chunk does
};

// Steps through the chunks of a form, with Size giving the byte order of the lengths. The walk
// ends at the file's end or the form's, whichever comes first: a stated size of 100 plus the 8
// bytes of the form's own chunk header ends it at 108 in a file of 200 bytes.
template <class Size>
class ChunkWalk {
 public:
  ChunkWalk(TrackFile& file, const FormHeader<Size>& header)
      : file_(file), end_(std::min<uint64_t>(file.size(), sizeof header.chunk + uint64_t{header.chunk.size})) {}

  std::optional<Chunk> Next() {
    const uint64_t offset = position_ + sizeof(ChunkHeader<Size>);
    // A chunk header must lie wholly before the end, so a few stray bytes there are not taken for
    // a chunk.
    const auto header = offset <= end_ ? file_.Load<ChunkHeader<Size>>(position_) : std::nullopt;
    if (!header) return std::nullopt;
    const uint64_t size = std::min<uint64_t>(header->size, end_ - offset);
    // Chunks start at even distances, so 5 bytes of data occupy 6. Every step passes at least a
    // header, so the walk ends even if all sizes are 0.
    position_ = offset + RoundUp(size, 2);
    // The comparison is with the file, not the form: a chunk that only overruns its form is cut
    // without being marked. A streamed chunk simply runs to the end.
    return Chunk{header->id, offset, size,
                 header->size != kSizeOfStreamedChunk && offset + header->size > file_.size()};
  }

 private:
  TrackFile& file_;
  uint64_t end_;
  uint64_t position_ = sizeof(FormHeader<Size>);
};

template <Plain T>
std::optional<T> LoadChunk(TrackFile& file, const Chunk& chunk) {
  // Without the size test, a short chunk would be filled up with bytes of the one behind it.
  return chunk.size >= sizeof(T) ? file.Load<T>(chunk.offset) : std::nullopt;
}

ResultCode RefuseMalformed(const TrackFile& file, MsgId id) {
  // A value may be missing because reading failed. That error is returned instead of a message
  // that blames the file's content.
  KO_TRY(file.readResult());
  ReportFileMessage(id, file.path());
  return ResultCode::BadFile;
}

// MP3 is one of these: its frames would have to be decoded first.
ResultCode RefuseOtherKind(const TrackFile& file) {
  KO_TRY(file.readResult());
  ReportFileMessage(MsgId::NotAudioFile, file.path());
  return ResultCode::BadFile;
}

ResultCode RefuseSamples(const TrackFile& file) {
  ReportFileMessage(MsgId::AudioUnsupported, file.path());
  return MapFileError(FileError::NoAddress);
}

ResultCode RefuseCompression(const TrackFile& file, const FourCc& compression) {
  // The code is four characters without a terminator, so its length has to be passed along.
  MsgPrint(MsgSeverity::Error, MsgId::AiffCompressed,
           {file.path(), std::string_view(compression.characters, sizeof compression.characters)});
  return MapFileError(FileError::NoAddress);
}

template <class U16, class U32>
struct WaveFormats {
  WaveFormat<U16, U32> plain;
  std::optional<WaveFormatExtension<U16, U32>> extension;
};

// None when the chunk is too short for its format.
template <class U16, class U32>
std::optional<WaveFormats<U16, U32>> LoadWaveFormat(TrackFile& file, const Chunk& chunk) {
  using Formats = WaveFormats<U16, U32>;
  using Extension = WaveFormatExtension<U16, U32>;
  const auto plain = LoadChunk<WaveFormat<U16, U32>>(file, chunk);
  if (!plain) return std::nullopt;
  if (plain->formatTag != kExtensibleFormat) return Formats{*plain};
  // Both parts must lie inside the chunk, as the load itself knows nothing of the chunk's end.
  if (chunk.size < sizeof *plain + sizeof(Extension)) return std::nullopt;
  const auto extension = file.Load<Extension>(chunk.offset + sizeof *plain);
  if (!extension) return std::nullopt;
  return Formats{*plain, extension};
}

template <class U16, class U32>
bool IsPcm(const WaveFormats<U16, U32>& format) {
  // With an extension, the plain tag only says that there is one; the real coding is in the
  // subformat.
  return format.extension ? format.extension->HasSubFormat(kPcmFormat) : format.plain.formatTag == kPcmFormat;
}

template <class U16, class U32>
ResultCode imgd_eval_wave(TrackFile& file, AudioFileInfo& info) {
  const auto header = file.Load<FormHeader<U32>>(0);
  if (!header || header->form != "WAVE") return RefuseMalformed(file, MsgId::WaveMalformed);

  std::optional<WaveFormats<U16, U32>> format;
  std::optional<Chunk> data;
  for (ChunkWalk<U32> walk(file, *header); const auto chunk = walk.Next();) {
    // The first usable format counts. A chunk that is too short leaves it empty, so a later one
    // can still supply it.
    if (chunk->id == "fmt " && !format) {
      format = LoadWaveFormat<U16, U32>(file, *chunk);
    } else if (chunk->id == "data" && !data) {
      data = chunk;
    } else if (chunk->id == CdtiChunk::kId && chunk->size <= sizeof(CdtiChunk)) {
      const bool repeated = info.track.has_value();
      // Only the exact size is accepted: a larger chunk has failed the condition above and is
      // passed over, while a smaller one does not load. The test for repetition comes before this
      // assignment, which would hide it.
      info.track = LoadChunk<CdtiChunk>(file, *chunk);
      if (repeated || !info.track) return RefuseMalformed(file, MsgId::WaveMalformed);
    }
  }
  if (!format || !data || data->truncated) return RefuseMalformed(file, MsgId::WaveMalformed);
  if (!IsPcm(*format) || format->plain.channels != kChannels || format->plain.sampleRate != kSampleRate ||
      format->plain.sampleBits != kSampleBits) {
    return RefuseSamples(file);
  }
  info.dataOffset = data->offset;
  // An incomplete frame at the end is left out. Chunk sizes have 32 bits in the file, so the
  // quotient fits.
  info.frames = static_cast<uint32_t>(data->size / kAudioFrameSize);
  return ResultCode::Ok;
}

// An AIFF-C file names the coding of its samples behind the common fields.
std::optional<FourCc> LoadCompression(TrackFile& file, const Chunk& common) {
  // The code follows 18 bytes of common fields, so the chunk needs at least 22.
  if (common.size < sizeof(AiffCommon) + sizeof(FourCc)) return std::nullopt;
  return file.Load<FourCc>(common.offset + sizeof(AiffCommon));
}

ResultCode imgd_eval_aiff(TrackFile& file, AudioFileInfo& info) {
  const auto header = file.Load<FormHeader<Be32>>(0);
  const bool compressible = header && header->form == "AIFC";
  if (!header || (header->form != "AIFF" && !compressible)) return RefuseMalformed(file, MsgId::AiffMalformed);

  std::optional<AiffCommon> common;
  std::optional<FourCc> compression;
  std::optional<uint64_t> dataOffset;
  for (ChunkWalk<Be32> walk(file, *header); const auto chunk = walk.Next();) {
    if (chunk->id == "COMM" && !common) {
      common = LoadChunk<AiffCommon>(file, *chunk);
      if (compressible) compression = LoadCompression(file, *chunk);
    } else if (chunk->id == "SSND" && !dataOffset) {
      const auto sound = LoadChunk<AiffSoundHeader>(file, *chunk);
      // The samples start behind this header and the offset it states: with chunk data at 54 and
      // an offset of 0, at 62.
      if (sound) dataOffset = chunk->offset + sizeof *sound + sound->offset;
    }
  }
  // A plain AIFF form never loads a compression code and an AIFF-C form must have one, so the
  // inequality means that it is missing.
  if (!common || !dataOffset || compression.has_value() != compressible) {
    return RefuseMalformed(file, MsgId::AiffMalformed);
  }
  if (compression) {
    // Two's complement samples, as in AIFF itself, or the same with the bytes of each sample swapped.
    if (*compression != "NONE" && *compression != "twos" && *compression != "sowt") {
      return RefuseCompression(file, *compression);
    }
    // The caller has preset big-endian order, which also holds for plain AIFF; only "sowt" turns
    // it off.
    info.bigEndian = *compression != "sowt";
  }
  // The rate is compared byte by byte, so no other encoding of the same number would match.
  if (common->channels != kChannels || common->sampleBits != kSampleBits || common->sampleRate != kExtendedSampleRate) {
    return RefuseSamples(file);
  }
  // Without frames there is nothing to locate, and the data offset in info is left alone.
  if (common->frames == 0) return ResultCode::Ok;
  // The length comes from the common chunk and not from the sound chunk's size, so it must be held
  // against the file. The 64-bit product cannot wrap.
  if (*dataOffset + uint64_t{common->frames} * kAudioFrameSize > file.size()) {
    return RefuseMalformed(file, MsgId::AiffMalformed);
  }
  info.dataOffset = *dataOffset;
  info.frames = common->frames;
  return ResultCode::Ok;
}

}  // namespace

ResultCode imgd_eval_audio_file(TrackFile& file, AudioFileInfo& info) {
  const auto id = file.Load<FourCc>(0);
  // A file no longer than the form header has no room for a chunk.
  if (!id || file.size() <= sizeof(FormHeader<Le32>)) return RefuseOtherKind(file);
  if (*id == "RIFF") return imgd_eval_wave<Le16, Le32>(file, info);

  // This must precede the calls, because imgd_eval_aiff may change it again.
  info.bigEndian = true;
  if (*id == "RIFX") return imgd_eval_wave<Be16, Be32>(file, info);
  if (*id == "FORM") return imgd_eval_aiff(file, info);
  return RefuseOtherKind(file);
}

}  // namespace ko
