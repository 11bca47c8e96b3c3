/*
 * Converts the record of a source disc to and from a flat byte buffer. The layout is a fixed
 * header with one entry per track number, a pack count, the packs, the catalogue block and, in the
 * last two bytes, a check sum over all that precedes it. The catalogue has no fixed place, since
 * it follows a varying number of packs, so both directions go through the parts in the same order.
 * Import verifies the sum before it interprets any field.
 */
#include "device/copy_descriptor.h"

#include <kodeon/cdtext.h>

#include "base/byte_reader.h"
#include "base/crc16.h"
#include "base/endian.h"
#include "runtime/report.h"

namespace ko {
namespace {

// The blocks behind the header. The oldest descriptors have none of the bits, but the first block.
enum class Blocks : uint8_t { Oldest = 0, CdText = 0x1, Catalog = 0x2 };
KO_FLAGS(Blocks);

struct TrackEntry {
  uint8_t mode;
  uint8_t state;
  uint8_t reserved[2];
  Le16 session;
  Le16 number;
  Le32 start;
  Le32 blocks;
};

struct Header {
  Le32 reserved1;
  Le32 mediaType;
  Le32 mediumState;
  Le16 trackCount;
  Le16 sessionCount;
  uint8_t openSession;
  Blocks blocks;
  uint8_t reserved2[2];
  Le32 capacity;
  TrackEntry tracks[KO_MAX_TRACK + 1];
};
// That is 24 bytes of fields and 100 entries of 16 bytes. The pack count follows directly, so
// another size would make descriptors that hosts already keep unreadable.
static_assert(sizeof(Header) == 1624);

struct CatalogBlock {
  char text[16];
};

using PackCount = Le32;
using CheckSum = Le16;

// Without the check sum 1640 bytes remain: 1624 for the header, 4 for the pack count and 12 over.
// Tracks and count therefore fit into any buffer that passes this limit.
constexpr size_t kSmallestSize = 1642;

Header HeaderOf(const CopyDescriptorRecord& record) {
  // The CD-Text bit is set even when there are no packs; the count of 0 then says so.
  Header header{.mediaType = record.mediaType,
                .mediumState = record.mediumState,
                .trackCount = static_cast<uint16_t>(record.trackCount),
                .sessionCount = static_cast<uint16_t>(record.sessionCount),
                .openSession = record.openSession,
                .blocks = record.catalog.empty() ? Blocks::CdText : Blocks::CdText | Blocks::Catalog,
                .capacity = record.capacity};
  // Entries keep their index, which is the track number, so entry 0 is carried along too.
  std::ranges::transform(record.tracks, header.tracks, [](const CopyDescriptorRecord::Track& track) {
    return TrackEntry{.mode = static_cast<uint8_t>(track.mode),
                      .state = static_cast<uint8_t>(track.state),
                      .session = static_cast<uint16_t>(track.session),
                      .number = static_cast<uint16_t>(track.number),
                      .start = track.start,
                      .blocks = track.blocks};
  });
  return header;
}

CopyDescriptorRecord RecordOf(const Header& header) {
  CopyDescriptorRecord record{.mediaType = header.mediaType,
                              .mediumState = header.mediumState,
                              .trackCount = header.trackCount,
                              .sessionCount = header.sessionCount,
                              .openSession = header.openSession != 0,
                              .capacity = header.capacity};
  std::ranges::transform(header.tracks, record.tracks.begin(), [](const TrackEntry& track) {
    return CopyDescriptorRecord::Track{track.mode, track.state, track.session, track.number, track.start, track.blocks};
  });
  return record;
}

}  // namespace

bool ExportCopyDescriptor(const CopyDescriptorRecord& record, MutableBytes buffer) {
  if (buffer.size() < kSmallestSize) {
    ReportInternalError("Bad buffer size in ko_cpy_export_desc()");
    return false;
  }
  const MutableBytes body = buffer.first(buffer.size() - sizeof(CheckSum));
  // The packs go in completely or not at all; if they do not fit, a count of 0 is written.
  const bool packsFit = Contains(body, sizeof(Header) + sizeof(PackCount), record.cdTextPacks.size());
  const Bytes packs = packsFit ? Bytes(record.cdTextPacks) : Bytes();

  ByteVector bytes;
  Append(bytes, HeaderOf(record));
  Append(bytes, PackCount(static_cast<uint32_t>(packs.size() / KO_CDTEXT_PACK_SIZE)));
  AppendBytes(bytes, packs);
  CatalogBlock catalog;
  CopyText(catalog.text, record.catalog);
  // The catalogue gets only the room that the packs have left.
  if (Contains(body, bytes.size(), sizeof(catalog))) Append(bytes, catalog);

  FillBytes(body);
  CopyBytes(body, bytes);
  // The sum covers the unused tail as well and its place depends on the buffer's size, so import
  // needs a buffer of the same length.
  return StoreAt(buffer, body.size(), CheckSum(Crc16(body)));
}

bool ImportCopyDescriptor(Bytes buffer, CopyDescriptorRecord& record) {
  // A refused buffer thus leaves no values of an earlier disc behind.
  record = {};
  if (buffer.size() < kSmallestSize) {
    ReportInternalError("Bad buffer size in ko_cpy_import_desc()");
    return false;
  }
  const Bytes body = buffer.first(buffer.size() - sizeof(CheckSum));
  if (!Crc16Check(body, *LoadAt<CheckSum>(buffer, body.size()))) {
    ReportMessage("Illegal parameter: check sum in copy descriptor is wrong");
    return false;
  }

  ByteReader reader(body);
  const auto header = reader.Read<Header>();
  // Zeros pass the check sum, whose start value is 0, and a medium that was read has at least one track.
  if (header.trackCount == 0) {
    ReportMessage("Illegal parameter: copy descriptor describes no track, so KoDevReadTracks has not filled it");
    return false;
  }
  record = RecordOf(header);
  if (header.blocks == Blocks::Oldest || Has(header.blocks, Blocks::CdText)) {
    // The count is widened before the multiplication, as a 32-bit product would wrap from
    // 238,609,295 packs on.
    AppendBytes(record.cdTextPacks, reader.Take(uint64_t{reader.Read<PackCount>()} * KO_CDTEXT_PACK_SIZE));
  }
  if (Has(header.blocks, Blocks::Catalog)) {
    const auto catalog = reader.Read<CatalogBlock>();
    // At most 15 characters are taken, even if the stored block has no terminator in its last
    // byte.
    record.catalog = TextOf(catalog.text).substr(0, sizeof(catalog.text) - 1);
  }
  return true;
}

}  // namespace ko
