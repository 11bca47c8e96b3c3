/*
 * Takes in prepared files and copies them to the disc almost unchanged. OpenPreparedSectors finds
 * where the Mode 2 sectors lie in a file and whether they end in a run-out; the result becomes the
 * source of a stream file. Place then fixes the size, and for segment items the position, and
 * Write opens the path again, copies the sectors through a SectorWriter and fills up with empty
 * ones. Control files take a similar path as plain bytes.
 */
#include "formats/vcd/raw_files.h"

#include <algorithm>
#include <array>

#include "base/riff.h"
#include "formats/mpeg/stream_reader.h"
#include "formats/vcd/control_records.h"
#include "formats/vcd/raw_volume.h"
#include "formats/vcd/sector_writer.h"
#include "runtime/report.h"

namespace ko {
namespace {

constexpr uint32_t kSectorsPerRead = 112;

ResultCode RefuseSectors() { return mpeg::RefuseStream("File does not contain a supported MPEG stream"); }
ResultCode RefuseRiff() { return mpeg::RefuseStream("RIFF file does not contain a supported CDXA chunk"); }

// Rounds down, so a partial sector at the end is left out: 7,100 bytes in sectors of 2,336 give 3
// sectors, and the last 92 bytes are ignored.
void SetExtent(PreparedSectors& sectors, uint64_t offset, uint64_t size, uint32_t sectorSize) {
  sectors.offset = offset;
  sectors.sectorSize = sectorSize;
  sectors.dataSectors = static_cast<uint32_t>(size / sectorSize);
}

// Walks the chunks up to the first one named "data". Positions have 64 bits, so a chunk size near
// 4 GiB leads past the end and to a refusal instead of wrapping round.
ResultCode FindRiffSectors(SourceFile& file, const FormHeader<Le32>& header, PreparedSectors& sectors) {
  const uint64_t end = sizeof header.chunk + uint64_t{header.chunk.size};
  if (header.form != "CDXA" || end > file.size()) return RefuseRiff();

  ChunkHeader<Le32> chunk;
  for (uint64_t position = sizeof header; position + sizeof chunk <= end;
       position += RoundUp<uint64_t>(chunk.size, 2)) {
    KO_TRY(file.ReadExactly(position, AsMutableBytes(chunk)));
    // The loop header adds the contents, padded to an even length, so a chunk of 5 bytes moves on
    // by 8 + 6 in all.
    position += sizeof chunk;
    if (chunk.id == "data") {
      // A data chunk that claims more than the form has left is cut at the end of the form.
      SetExtent(sectors, position, std::min<uint64_t>(chunk.size, end - position), kRawSectorSize);
      return ResultCode::Ok;
    }
  }
  return RefuseRiff();
}

ResultCode FindSectors(SourceFile& file, PreparedSectors& sectors) {
  FormHeader<Le32> start;
  if (file.size() < sizeof start || file.size() > UINT32_MAX) return RefuseSectors();
  KO_TRY(file.ReadExactly(0, AsMutableBytes(start)));
  if (start.chunk.id == "RIFF") return FindRiffSectors(file, start, sectors);

  // Bare sectors start with two equal copies of the 4-byte subheader. A sync pattern starts 00 FF
  // FF FF and goes on with FF FF FF FF, so it does not pass for such a pair.
  const SubheaderPair subheaders = *LoadAt<SubheaderPair>(AsBytes(start));
  if (subheaders.first == subheaders.copy) {
    SetExtent(sectors, 0, file.size(), kMode2SectorSize);
  } else if (StartsWith(AsBytes(start), kSyncPattern)) {
    SetExtent(sectors, 0, file.size(), kRawSectorSize);
  } else {
    return RefuseSectors();
  }
  return ResultCode::Ok;
}

// A track that was read from a disc may end with its run-out, whose place depends on how the new disc is recorded.
ResultCode LeaveOutEmptyEnd(SourceFile& file, PreparedSectors& sectors) {
  if (sectors.dataSectors < kCdRunOut) return ResultCode::Ok;
  // This is the end of the first of the last kCdRunOut sectors. Counting back kMode2SectorSize
  // from there reaches the subheader in both sector sizes, since sync pattern and header come
  // before it.
  const uint64_t endOfFirst = sectors.offset + uint64_t{sectors.dataSectors - kCdRunOut + 1} * sectors.sectorSize;
  SubheaderPair pair;
  KO_TRY(file.ReadExactly(endOfFirst - kMode2SectorSize, AsMutableBytes(pair)));

  constexpr Submode kContents = Submode::EndOfRecord | Submode::Video | Submode::Audio | Submode::Data;
  if (pair.first.submode == pair.copy.submode && !Has(pair.first.submode, kContents) && pair.first.coding == 0 &&
      pair.copy.coding == 0) {
    // The sectors only change sides, so total() stays the same.
    sectors.dataSectors -= kCdRunOut;
    sectors.emptySectors = kCdRunOut;
  }
  return ResultCode::Ok;
}

}  // namespace

ResultCode OpenPreparedData(const HostPath& path, PreparedData& data) {
  SourceFile file;
  KO_TRY(file.Open(path));
  data = {path, file.size(), ByteVector(kDataSectorSize)};
  return file.ReadExactly(0, Slice(MutableBytes(data.firstSector), 0, data.size));
}

ResultCode OpenPreparedSectors(const HostPath& path, PreparedSectors& sectors) {
  SourceFile file;
  KO_TRY(file.Open(path));
  sectors = {.path = path};
  KO_TRY(FindSectors(file, sectors));
  return LeaveOutEmptyEnd(file, sectors);
}

ResultCode VideoCdRawDataFile::Place(Window) {
  if (source_.size == 0) return PlaceWithSize(0);
  switch (code()) {
    case VideoCdFileCode::Info:
    case VideoCdFileCode::Entries: return PlaceWithSize(kDataSectorSize);
    case VideoCdFileCode::Lot: return PlaceWithSize(kListOffsetTableSize);
    default: return PlaceWithSize(source_.size);
  }
}

ResultCode VideoCdRawDataFile::Write(Window window) {
  SourceFile file;
  KO_TRY(file.Open(source_.path));
  return SendSectors(window, [&](uint64_t position, MutableBytes data) {
    // Past the end of the source the subtraction below would wrap round. This happens when Place
    // gave the file a fixed size that is larger than its source.
    if (position >= source_.size) return ResultCode::Ok;
    return file.ReadExactly(position, Slice(data, 0, source_.size - position));
  });
}

ResultCode VideoCdRawStream::Place(Window) {
  SetSectorCount(sectors());
  return ResultCode::Ok;
}

ResultCode VideoCdRawStream::Write(Window window) {
  SectorWriter writer(window, *zone());
  if (source_.dataSectors != 0) KO_TRY(CopySectors(writer));
  // Each override of sectors() returns at least dataSectors, which keeps this difference from
  // going below zero. A title without a source has no data sectors and is written from empty ones
  // alone.
  KO_TRY(writer.PutEmpty(RearSubheader(format(), fileNumber_), sectors() - source_.dataSectors));
  return writer.Flush();
}

ResultCode VideoCdRawStream::CopySectors(SectorWriter& writer) const {
  SourceFile file;
  KO_TRY(file.Open(source_.path));
  const size_t stride = source_.sectorSize;
  ByteVector piece;
  for (uint32_t done = 0; done < source_.dataSectors; done += kSectorsPerRead) {
    // The last piece may be shorter: 250 sectors are read as 112, 112 and 26.
    piece.resize(std::min(kSectorsPerRead, source_.dataSectors - done) * stride);
    KO_TRY(file.ReadExactly(source_.offset + done * stride, piece));
    for (Bytes rest = piece; !rest.empty(); rest = rest.subspan(stride)) {
      MutableBytes sector;
      KO_TRY(writer.Next(sector));
      // Taking the last 2,336 bytes drops the sync pattern and header of a 2,352-byte sector and
      // leaves a bare one whole.
      CopyBytes(sector, rest.first(stride).last(kMode2SectorSize));
      SetFileNumber(sector);
    }
  }
  return ResultCode::Ok;
}

// On a Super Video CD only the MPEG sectors belong to the file.
void VideoCdRawStream::SetFileNumber(MutableBytes sector) const {
  SubheaderPair pair = *LoadAt<SubheaderPair>(sector);
  const bool isMpeg =
      ko::Has(pair.first.submode, Submode::RealTime) && ko::Has(pair.first.submode, Submode::Video | Submode::Audio);
  // Both copies get the same number, as the two halves of the pair have to agree.
  pair.first.fileNumber = pair.copy.fileNumber = isMpeg || !format().IsSuperVideoCd() ? fileNumber_ : 0;
  StoreAt(sector, 0, pair);
}

VideoCdRawAvFile::VideoCdRawAvFile(VideoCdBaseVolume& volume, uint32_t title)
    : VideoCdRawStream(volume, volume.videoCdFormat().FileNumberOfTitle(title)), title_(title) {}

uint32_t VideoCdRawAvFile::sectors() const {
  // With a set length, the empty sectors found at the end of the source give way first; data
  // sectors are never cut.
  return trackLength_ != 0 ? std::max(trackLength_, source().dataSectors)
                           : std::max(kMinTrackSectors, source().total());
}

VideoCdRawSegmentFile::VideoCdRawSegmentFile(VideoCdRawVolume& volume, uint32_t item)
    : VideoCdRawStream(volume, kSegmentFileNumber), disc_(volume), item_(item) {}

uint32_t VideoCdRawSegmentFile::sectors() const { return RoundUp(source().total(), kSegmentSectors); }

ResultCode VideoCdRawSegmentFile::Place(Window window) {
  if (const uint32_t area = disc_.GetSegmentAreaStart(); area != 0) {
    // Items count from 1, so item 1 lies at the start of the area. Files are placed in ascending
    // order and can only move forward: an offset already beyond the place means that something
    // before it is too long.
    const uint64_t place = uint64_t{area + (item_ - 1) * kSegmentSectors} * kMode2SectorSize;
    if (offset() > place) {
      return ReportFailure("Unable to place Segment Play Item Area at address specified in INFO",
                           ResultCode::BadRequest);
    }
    SetOffset(place);
  }
  return VideoCdRawStream::Place(window);
}

}  // namespace ko
