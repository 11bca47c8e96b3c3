/*
 * Searches a piece for numbers worth overwriting and reads or writes them through their mask and
 * shift. FindLengthFields runs each finder over the same piece, whatever it holds, so the finders
 * tell their structures by the bytes or by the place in the file that `key` gives. They append to
 * one vector and may add a field that reaches beyond the piece; the last step of FindLengthFields
 * drops those. LoadField and StoreField rely on that, since they take the offset as it is.
 */
#include "fuzz/length_fields.h"

#include <algorithm>
#include <climits>
#include <string_view>

#include "base/endian.h"
#include "base/sector.h"
#include "device/detect/track_chunk.h"
#include "device/recorder/image_format.h"
#include "filesys/iso/structures.h"
#include "filesys/udf/descriptors.h"
#include "formats/dvd/ifo_structures.h"
#include "formats/dvd/prepared/audio_structures.h"
#include "formats/mpeg/program_stream.h"
#include "formats/mpeg/start_code.h"
#include "fuzz/kernel_reply.h"

namespace ko::test {
namespace {

using Fields = std::vector<LengthField>;

// Stops at 0 where a subtraction would wrap: Room(10, 14) is 0, not 4294967292.
uint32_t Room(size_t size, size_t from) { return static_cast<uint32_t>(size > from ? size - from : 0); }

// A pack, a system header or a packet at the head of the piece, as the stream targets cut their streams.
void FindMpegFields(Bytes piece, Fields& fields) {
  using namespace mpeg;
  // The byte whose low three bits count the stuffing bytes behind an MPEG-2 pack header.
  constexpr size_t kMpeg2PackStuffing = 13;
  constexpr uint8_t kMpeg2PesMarker = 0b10;
  if (!BeginsWithStartCode(piece) || piece.size() < kPacketHeaderSize) return;
  const uint8_t code = piece[kPrefixSize];
  if (code == kPackCode) {
    // The bits 01 behind the start code mark an MPEG-2 pack; an MPEG-1 pack has 0010 there and no
    // stuffing count.
    if (piece.size() > kMpeg2PackStuffing && piece[kStartCodeSize] >> 6 == 0b01) {
      fields.push_back({kMpeg2PackStuffing, FieldWidth::U8, Room(piece.size(), kMpeg2PackStuffing + 1), 0b111});
    }
    return;
  }
  // Codes below the system header's, such as those of pictures and slices, have no length behind
  // them.
  if (code < kSystemHeaderCode) return;
  // The length counts what follows it, so a packet that fills a piece of 2048 bytes has 2042
  // behind its 6-byte header. The full mask is written out only to reach `countsRest`.
  fields.push_back({kStartCodeSize, FieldWidth::Be16, Room(piece.size(), kPacketHeaderSize), UINT16_MAX, true});
  // A system header too short for its own fields, or for the stream bound behind them.
  if (code == kSystemHeaderCode) {
    fields.push_back({kStartCodeSize, FieldWidth::Be16, kSystemHeaderFieldsSize, UINT16_MAX, true});
  }
  // An MPEG-2 packet other than padding and the like goes on with the bits 10; the last byte of
  // that fixed header counts the optional bytes behind it.
  if (piece.size() >= kMpeg2PesHeaderSize && piece[kPacketHeaderSize] >> 6 == kMpeg2PesMarker) {
    fields.push_back({kMpeg2PesHeaderSize - 1, FieldWidth::U8, Room(piece.size(), kMpeg2PesHeaderSize)});
  }
}

// ECMA-119 9.1: a record whose volume sequence number is 1 in both byte orders, with an identifier that fits.
void FindIsoRecords(uint32_t key, Bytes piece, Fields& fields) {
  // Records vary in length and a piece may begin in the middle of one, so every byte is tried as a
  // start.
  for (size_t at = 0; at + sizeof(DirectoryRecord) <= piece.size(); ++at) {
    // The size is given because the text holds zero bytes: without it the view would end after the
    // first byte.
    constexpr std::string_view kFirstVolume("\1\0\0\1", 4);  // both byte orders
    if (!StartsWith(piece.subspan(at + offsetof(DirectoryRecord, volumeSequenceNumber)), kFirstVolume)) continue;
    // The loop's condition leaves a whole fixed part behind `at`, which this unchecked dereference
    // needs.
    const auto record = *LoadAt<DirectoryRecord>(piece.subspan(at));
    // Weeds out chance matches: with a fixed part of 33 bytes, an identifier of 12 needs a length
    // of at least 45. A record whose planted identifier length no longer fits is not found again
    // either.
    if (record.length < sizeof(DirectoryRecord) + record.identifierLength) {
      continue;
    }
    // What is left of the sector from the record's first byte: with a key of 2048 and `at` 100,
    // 1948 bytes. The key must be counted in, as a piece need not begin where a sector does.
    const uint32_t inSector = kDataSectorSize - (key + at) % kDataSectorSize;
    fields.push_back({at + offsetof(DirectoryRecord, identifierLength), FieldWidth::U8,
                      Room(record.length, sizeof(DirectoryRecord))});
    fields.push_back({at, FieldWidth::U8, inSector});
    fields.push_back({at + offsetof(DirectoryRecord, extendedAttributeLength), FieldWidth::U8, record.length});
  }
}

// Each descriptor begins with its extent's length, so the fields lie `step` bytes apart: an area
// of 24 bytes at 200 with a step of 8 gives 200, 208 and 216. The mask leaves out the extent's
// type, kept in the bits above the length, so planting does not change it.
void FindAllocationDescriptors(Bytes piece, size_t at, size_t size, uint32_t step, uint32_t fileLength,
                               Fields& fields) {
  // The size comes from the piece and may claim more than it holds, hence the lesser end.
  for (size_t end = std::min(at + size, piece.size()); at + sizeof(Le32) <= end; at += step) {
    fields.push_back({at, FieldWidth::Le32, fileLength, kExtentLengthLimit - 1});
  }
}

// Serves both kinds of file entry, whose common tail lies at a different offset in each.
template <class Entry>
void FindFileEntryFields(Bytes piece, size_t at, uint32_t inSector, Fields& fields) {
  const auto entry = LoadAt<Entry>(piece.subspan(at));
  if (!entry) return;
  const size_t tail = at + offsetof(Entry, tail);
  const uint32_t room = Room(inSector, sizeof(Entry));
  fields.push_back({tail + offsetof(FileEntryTail, extendedAttributesLength), FieldWidth::Le32, room});
  // The descriptors follow the attributes and get what these leave: of a room of 1872 bytes,
  // attributes of 100 leave 1772.
  fields.push_back({tail + offsetof(FileEntryTail, allocationDescriptorsLength), FieldWidth::Le32,
                    Room(room, entry->tail.extendedAttributesLength)});
  // The low three bits tell how the file's extents are described: 0 by short descriptors, 1 by
  // long ones. Other kinds, such as data kept in the entry itself, get a step of 0.
  const auto kind = static_cast<uint16_t>(entry->head.icbTag.flagBits) & 0b111;
  const uint32_t step = kind == 0 ? sizeof(ShortAdField) : kind == 1 ? sizeof(LongAdField) : 0;
  // With a step of 0 the loop in FindAllocationDescriptors would never advance.
  if (step != 0) {
    FindAllocationDescriptors(piece, at + sizeof(Entry) + entry->tail.extendedAttributesLength,
                              entry->tail.allocationDescriptorsLength, step,
                              static_cast<uint32_t>(entry->head.informationLength), fields);
  }
}

// ECMA-167 4/7.2: a tag whose checksum holds, at a place where a descriptor may begin.
void FindUdfDescriptors(uint32_t key, Bytes piece, Fields& fields) {
  // Counted from the piece's start, so tags are met only if the piece itself begins at a multiple
  // of four in the file; SparseInput cuts at multiples of 64.
  constexpr size_t kAlignment = 4;
  constexpr uint8_t kVersions[] = {2, 3};
  for (size_t at = 0; at + sizeof(TAG) <= piece.size(); at += kAlignment) {
    // A quick look at the version first: most places hold no tag.
    if (std::ranges::find(kVersions, piece[at + offsetof(TAG, descriptorVersion)]) == std::end(kVersions)) continue;
    const TAG tag = TAG::Read(piece.subspan(at));
    if (tag.IsEmpty() || !tag.HasKnownVersion()) continue;
    const uint32_t inSector = kDataSectorSize - (key + at) % kDataSectorSize;
    // The CRC covers bytes behind the tag, so for a tag of 16 bytes at a sector's start the bound
    // is 2032.
    fields.push_back({at + offsetof(TAG, crcLength), FieldWidth::Le16, Room(inSector, sizeof(TAG))});
    // Only the tag is known to lie in the piece here. Fields of a descriptor that is cut short are
    // added all the same, and FindLengthFields removes them.
    switch (tag.id()) {
      case TagId::LogicalVolume:
        fields.push_back({at + offsetof(LogicalVolumeDescriptor, mapTableLength), FieldWidth::Le32,
                          Room(inSector, sizeof(LogicalVolumeDescriptor))});
        break;
      case TagId::FileIdentifier:
        fields.push_back({at + offsetof(FileIdentifierDescriptor, identifierLength), FieldWidth::U8,
                          Room(inSector, sizeof(FileIdentifierDescriptor))});
        fields.push_back({at + offsetof(FileIdentifierDescriptor, implementationUseLength), FieldWidth::Le16,
                          Room(inSector, sizeof(FileIdentifierDescriptor))});
        break;
      case TagId::AllocationExtent:
        fields.push_back({at + offsetof(AllocationExtentDescriptor, allocationDescriptorsLength), FieldWidth::Le32,
                          Room(inSector, sizeof(AllocationExtentDescriptor))});
        break;
      case TagId::FileEntry: FindFileEntryFields<FileEntry>(piece, at, inSector, fields); break;
      case TagId::ExtendedFileEntry: FindFileEntryFields<ExtendedFileEntry>(piece, at, inSector, fields); break;
      default: break;
    }
  }
}

// The recorder's file: the tracks that its table of contents counts, and the CD-Text packs of its CD extension, in
// whichever piece of the sparse file holds them.
void FindRecorderFields(uint32_t key, Bytes piece, Fields& fields) {
  // Takes an offset in the file and keeps it if it falls into this piece: 8195 becomes 3 in a
  // piece with key 8192. The comparison with `key` comes first because the unsigned difference
  // would wrap.
  const auto add = [&](uint64_t at, FieldWidth width, uint32_t bound) {
    if (at >= key && at - key < piece.size()) fields.push_back({static_cast<size_t>(at - key), width, bound});
  };
  for (const uint64_t toc : kTocOffsets) {
    add(toc + offsetof(TocBlock, firstTrack), FieldWidth::U8, kMaxTracks);
    add(toc + offsetof(TocBlock, lastTrack), FieldWidth::U8, kMaxTracks);
  }
  // A count of packs, not of bytes: the bound is how many the block's array has room for.
  add(kCdExtOffset + offsetof(CdExtBlock, packCount), FieldWidth::Le32,
      static_cast<uint32_t>(sizeof(CdExtBlock::packs) / StoredCdText::PackSize(false)));
}

// The chunks of a RIFF WAVE or an AIFF file, found by the identifiers that the readers look for, and the index count of
// a track chunk.
void FindChunks(Bytes piece, Fields& fields) {
  constexpr std::string_view kLittleEndian[] = {"RIFF", "fmt ", "data", "LIST", "cdti"};
  constexpr std::string_view kBigEndian[] = {"FORM", "COMM", "SSND"};
  constexpr size_t kHeaderSize = 8;
  // The first letter of each identifier in both lists, to pass over most bytes quickly. An
  // identifier added above is found only if its first letter is here too.
  constexpr std::string_view kFirstLetters = "RfdLcFCS";
  for (size_t at = 0; at + kHeaderSize <= piece.size(); ++at) {
    if (kFirstLetters.find(static_cast<char>(piece[at])) == kFirstLetters.npos) continue;
    const std::string_view id = AsText(piece.subspan(at, sizeof(Le32)));
    // What follows the chunk's identifier and length: 80 bytes for a chunk at 12 in a piece of
    // 100.
    const uint32_t room = Room(piece.size(), at + kHeaderSize);
    if (std::ranges::find(kLittleEndian, id) != std::end(kLittleEndian)) {
      fields.push_back({at + sizeof(Le32), FieldWidth::Le32, room});
    } else if (std::ranges::find(kBigEndian, id) != std::end(kBigEndian)) {
      fields.push_back({at + sizeof(Le32), FieldWidth::Be32, room});
    }
    // Not an alternative to the branches above: a track chunk gives both its length and its index
    // count.
    if (id == CdtiChunk::kId) {
      fields.push_back({at + kHeaderSize + offsetof(CdtiChunk, indexCount), FieldWidth::U8, KO_MAX_TRACK_INDEXES});
    }
  }
}

// The head of an information file, which the prepared DVD target keeps in one piece: the sectors at which its
// management table places its tables and objects, the words from offset 192 on, near and beyond the file's end.
void FindIfoAddresses(Bytes piece, Fields& fields) {
  constexpr size_t kFirstAddress = offsetof(dvd::ManagerTable, menuObjects);
  constexpr size_t kHeadSize = 256;
  constexpr std::string_view kKinds[] = {"DVDVIDEO-", "HVDVD-VMG", "STANDARD-VTS", "DVDAUDIO"};
  const auto header = LoadAt<dvd::IfoHeader>(piece);
  // The size is checked for the loop below, which dereferences each word up to kHeadSize
  // unchecked.
  if (!header || piece.size() < kHeadSize) return;
  const std::string_view id(header->identifier, sizeof(header->identifier));
  // Compared by their beginnings, so that "DVDVIDEO-" stands for the manager and the title sets
  // alike.
  if (std::ranges::none_of(kKinds, [&](std::string_view kind) { return id.starts_with(kind); })) return;
  // Sectors count from 0, so a last sector of 15 gives 16, the first address behind the file.
  const uint32_t sectors = header->lastSectorOfIfo.value() + 1;
  for (size_t at = kFirstAddress; at + sizeof(Be32) <= kHeadSize; at += sizeof(Be32)) {
    // A zero stands for a table that is absent, and is left so.
    if (LoadAt<Be32>(piece, at)->value() != 0) fields.push_back({at, FieldWidth::Be32, sectors});
  }
}

// A table of title pointers at the head of a piece, as the prepared DVD target cuts its information files: the count
// and the end address, which must agree.
void FindIfoTables(Bytes piece, Fields& fields) {
  constexpr uint16_t kMostTitles = 99;
  // The play pointers of a simple audio manager, as many as its table holds.
  if (StartsWith(piece, dvd::kPlayPointersIdentifier)) {
    fields.push_back({offsetof(dvd::PlayPointerTable, count), FieldWidth::Be16, dvd::kMaxPlayPointers});
  }
  const auto count = LoadAt<Be16>(piece);
  if (!count || count->value() == 0 || count->value() > kMostTitles) return;
  const unsigned titles = count->value();
  if (const auto header = LoadAt<dvd::TableHeader>(piece); header && header->reserved.value() == 0) {
    // The end address tells which kind of entry the table has. It names the last byte, hence the 1
    // taken off: behind a header of 8 bytes, three entries of 12 end at 43.
    for (const size_t entry : {sizeof(dvd::TitlePointer), sizeof(dvd::HdTitlePointer)}) {
      const uint32_t end = sizeof(dvd::TableHeader) + titles * entry - 1;
      if (header->endAddress.value() != end) continue;
      fields.push_back({offsetof(dvd::TableHeader, count), FieldWidth::Be16, titles});
      // The same count with its partner. Planted through the field above, a new count contradicts
      // the old end; through this one PlantLength rewrites the end too, so that a reader that
      // compares them goes on to the entries.
      fields.push_back({.offset = offsetof(dvd::TableHeader, count),
                        .width = FieldWidth::Be16,
                        .bound = titles,
                        .end = TableEnd{offsetof(dvd::TableHeader, endAddress), FieldWidth::Be32,
                                        sizeof(dvd::TableHeader), static_cast<uint32_t>(entry)}});
      fields.push_back({offsetof(dvd::TableHeader, endAddress), FieldWidth::Be32, end});
    }
  }
  // The audio table has a 16-bit end address. It too must match exactly, as a first number from 1
  // to 99 alone proves little.
  if (const auto header = LoadAt<dvd::AudioTitlePointersHeader>(piece)) {
    const uint32_t end = sizeof(*header) + titles * sizeof(dvd::AudioTitlePointer) - 1;
    if (header->endAddress.value() == end) {
      fields.push_back({offsetof(dvd::AudioTitlePointersHeader, count), FieldWidth::Be16, titles});
      fields.push_back({.offset = offsetof(dvd::AudioTitlePointersHeader, count),
                        .width = FieldWidth::Be16,
                        .bound = titles,
                        .end = TableEnd{offsetof(dvd::AudioTitlePointersHeader, endAddress), FieldWidth::Be16,
                                        sizeof(*header), sizeof(dvd::AudioTitlePointer)}});
      fields.push_back({offsetof(dvd::AudioTitlePointersHeader, endAddress), FieldWidth::Be16, end});
    }
  }
}

// A drive's reply, whose first field gives the length of the rest (MMC-6 6.8, 6.9, 6.22), and the page of a MODE
// SENSE (10) reply behind its header (SPC-4 7.5.5).
void FindReplyFields(Bytes piece, Fields& fields) {
  constexpr size_t kModeHeaderSize = 8;
  constexpr size_t kBlockDescriptorsLength = 6;
  constexpr size_t kPageHeaderSize = 2;
  const auto shortLength = LoadAt<Be16>(piece);
  const auto longLength = LoadAt<Be32>(piece);
  // Only a length that counts exactly the rest is taken: 8 in a reply of 12 bytes, or 10 for the
  // 16-bit form below. Once another value is planted, the reply no longer matches.
  if (longLength && longLength->value() + sizeof(Be32) == piece.size()) {
    fields.push_back({0, FieldWidth::Be32, Room(piece.size(), sizeof(Be32))});
  }
  if (!shortLength || shortLength->value() + sizeof(Be16) != piece.size()) return;
  fields.push_back({0, FieldWidth::Be16, Room(piece.size(), sizeof(Be16))});
  const auto descriptors = LoadAt<Be16>(piece, kBlockDescriptorsLength);
  // Any reply with a 16-bit length gets here, so the number at offset 6 may be something else; the
  // page's header must still fit behind it.
  if (!descriptors || piece.size() < kModeHeaderSize + descriptors->value() + kPageHeaderSize) return;
  // With 8 bytes of block descriptors the page begins at 16 and its length is the byte at 17.
  const size_t page = kModeHeaderSize + descriptors->value();
  fields.push_back({page + 1, FieldWidth::U8, Room(piece.size(), page + kPageHeaderSize)});
}

// A drive's reply as the sg_io target keeps it, behind the kernel's report and the sense.
void FindKernelReplyFields(Bytes piece, Fields& fields) {
  const auto report = LoadAt<KernelReply>(piece);
  if (!report) return;
  const size_t at = sizeof(KernelReply) + report->senseLength;
  if (at >= piece.size()) return;
  const size_t before = fields.size();
  FindReplyFields(piece.subspan(at), fields);
  FindReplyIndexes(piece.subspan(at), fields);
  // Both finders count from the start of the data, so what they added, and only that, is moved to
  // offsets in the piece. With a report of 16 bytes and a sense of 18, offset 0 becomes 34.
  for (auto field = fields.begin() + static_cast<ptrdiff_t>(before); field != fields.end(); ++field) {
    field->offset += at;
    if (field->end) field->end->offset += at;
  }
}

}  // namespace

// Counts stored bytes: Both16 takes four, as its 16-bit number is there twice.
size_t WidthOf(const LengthField& field) {
  switch (field.width) {
    case FieldWidth::U8: return 1;
    case FieldWidth::Le16:
    case FieldWidth::Be16: return 2;
    case FieldWidth::Both16:
    case FieldWidth::Le32:
    case FieldWidth::Be32: return 4;
  }
  return 0;
}

void FindLengthFields(uint32_t key, Bytes piece, std::vector<LengthField>& fields) {
  // Earlier entries must stay as they are: PlantLength collects the fields of several pieces in
  // one vector and pairs them with their pieces by index.
  const size_t before = fields.size();
  FindMpegFields(piece, fields);
  FindIsoRecords(key, piece, fields);
  FindUdfDescriptors(key, piece, fields);
  FindRecorderFields(key, piece, fields);
  FindChunks(piece, fields);
  FindIfoAddresses(piece, fields);
  FindIfoTables(piece, fields);
  FindReplyFields(piece, fields);
  FindKernelReplyFields(piece, fields);
  FindIndexFields(key, piece, fields);
  // A structure that the piece cuts short keeps only the fields it holds.
  const auto cut =
      std::remove_if(fields.begin() + static_cast<ptrdiff_t>(before), fields.end(),
                     [&](const LengthField& field) { return field.offset + WidthOf(field) > piece.size(); });
  fields.erase(cut, fields.end());
}

namespace {

// The stored number before mask and shift. Too few bytes give 0, except for U8, which needs at
// least one.
uint32_t LoadWhole(Bytes at, FieldWidth width) {
  switch (width) {
    case FieldWidth::U8: return at[0];
    case FieldWidth::Le16: return LoadAt<Le16>(at).value_or(Le16());
    case FieldWidth::Be16: return LoadAt<Be16>(at).value_or(Be16()).value();
    case FieldWidth::Le32: return LoadAt<Le32>(at).value_or(Le32());
    case FieldWidth::Be32: return LoadAt<Be32>(at).value_or(Be32()).value();
    case FieldWidth::Both16: return LoadAt<Both16>(at).value_or(Both16()).value();
  }
  return 0;
}

}  // namespace

// With the mask 0b111000 and a shift of 3, a stored 46 (0b101110) gives 5.
uint32_t LoadField(Bytes piece, const LengthField& field) {
  return (LoadWhole(piece.subspan(field.offset), field.width) & field.mask) >> field.shift;
}

uint32_t LargestOf(const LengthField& field) {
  const size_t bits = CHAR_BIT * WidthOf(field);
  // Shifting a 32-bit number by 32 is undefined, so full width is a case of its own.
  const uint32_t all = bits >= 32 ? UINT32_MAX : (uint32_t{1} << bits) - 1;
  return (all & field.mask) >> field.shift;
}

void StoreField(MutableBytes piece, const LengthField& field, uint32_t value) {
  const uint32_t mask = field.mask;
  // Bits outside the mask keep their old values: 2 stored into the 46 above makes 22. A value too
  // large loses its high bits, 9 becoming 1 there, which is why PlantLength reads the field back
  // before it uses the result.
  value = (LoadWhole(piece.subspan(field.offset), field.width) & ~mask) | ((value << field.shift) & mask);
  switch (field.width) {
    case FieldWidth::U8: StoreAt(piece, field.offset, static_cast<uint8_t>(value)); break;
    case FieldWidth::Le16: StoreAt(piece, field.offset, Le16(static_cast<uint16_t>(value))); break;
    case FieldWidth::Be16: StoreAt(piece, field.offset, Be16(static_cast<uint16_t>(value))); break;
    case FieldWidth::Le32: StoreAt(piece, field.offset, Le32(value)); break;
    case FieldWidth::Be32: StoreAt(piece, field.offset, Be32(value)); break;
    case FieldWidth::Both16: StoreAt(piece, field.offset, Both16(static_cast<uint16_t>(value))); break;
  }
}

// On false nothing has been written, and CutToField shortens the piece instead. On success the old
// bytes behind the header remain as the padding's payload.
bool FillWithPadding(MutableBytes bytes) {
  if (bytes.size() < mpeg::kPacketHeaderSize) return false;
  const uint8_t header[] = {0, 0, 1, mpeg::kPaddingStream};
  CopyBytes(bytes, header);
  // The length leaves out the header itself: 20 bytes to fill give 14.
  StoreAt(bytes, mpeg::kStartCodeSize, Be16(static_cast<uint16_t>(bytes.size() - mpeg::kPacketHeaderSize)));
  return true;
}

}  // namespace ko::test
