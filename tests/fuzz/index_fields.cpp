// The fields that select an entry of a table, found in a piece by the shapes of their structures, so that a mutation
// can set them at the table's size and next to it: where a reader that compares an index with `<=` instead of `<`
// takes the entry behind its table.
#include <algorithm>
#include <string_view>

#include "api/project/record.h"
#include "base/endian.h"
#include "device/cd_text_pack.h"
#include "filesys/iso/structures.h"
#include "filesys/udf/descriptors.h"
#include "formats/dvd/authored/audio_packets.h"
#include "formats/dvd/ifo_structures.h"
#include "formats/dvd/prepared/audio_structures.h"
#include "formats/mpeg/program_stream.h"
#include "formats/mpeg/start_code.h"
#include "formats/vcd/control_records.h"
#include "formats/vcd/stream_analysis.h"
#include "fuzz/length_fields.h"

namespace ko::test {
namespace {

using Fields = std::vector<LengthField>;

// An entry of a table of `size` entries, counted from 0 or 1: planted at 0, around the size and at the largest value.
void AddIndex(Fields& fields, size_t offset, FieldWidth width, uint32_t size, uint32_t mask = UINT32_MAX,
              uint8_t shift = 0) {
  fields.push_back({.offset = offset, .width = width, .bound = size, .mask = mask, .shift = shift, .selects = true});
}

// One whose table the piece does not show: its neighbours are the entries at the ends of the table it was taken from.
void AddNumber(Bytes piece, Fields& fields, size_t offset, FieldWidth width, uint32_t mask = UINT32_MAX) {
  if (offset + WidthOf({.width = width}) > piece.size()) return;
  AddIndex(fields, offset, width, LoadField(piece, {.offset = offset, .width = width, .mask = mask}), mask);
  fields.back().ownBound = true;
}

// ---- MPEG program streams (ISO/IEC 13818-1 2.5) ----

constexpr uint32_t kVideoCdAudioStreams = std::tuple_size_v<decltype(StreamInfo::audio)>;
constexpr uint32_t kVideoCdVideoStreams = kHighResolutionStillStream - kMotionVideoStream + 1;
constexpr uint32_t kDvdStreams = dvd::kMaxAudioStreams;
constexpr uint32_t kSubPictureStreams = 32;

// A stream id, or the first byte of a packet of private stream 1, by the number in its low bits.
void AddStreamNumber(Bytes piece, size_t offset, Fields& fields) {
  if (offset >= piece.size()) return;
  const uint8_t id = piece[offset];
  constexpr uint8_t kAudioNumber = 0x1F;
  constexpr uint8_t kVideoNumber = 0x0F;
  constexpr uint8_t kSubStreamNumber = 0x07;
  if (mpeg::IsAudioStream(id)) {
    for (const uint32_t size : {kVideoCdAudioStreams, kDvdStreams})
      AddIndex(fields, offset, FieldWidth::U8, size, kAudioNumber);
  } else if (mpeg::IsVideoStream(id)) {
    AddIndex(fields, offset, FieldWidth::U8, kVideoCdVideoStreams, kVideoNumber);
  } else if (id >= Raw(dvd::AudioCoding::Ac3) && id < Raw(dvd::AudioCoding::LinearPcm) + kDvdStreams) {
    AddIndex(fields, offset, FieldWidth::U8, kDvdStreams, kSubStreamNumber);
  } else if (id >= dvd::kFirstSubPictureStream && id < dvd::kFirstSubPictureStream + kSubPictureStreams) {
    AddIndex(fields, offset, FieldWidth::U8, kSubPictureStreams, kSubPictureStreams - 1);
  }
}

// The packets of one kind of stream, whatever its number.
uint8_t StructureOf(uint8_t streamId) {
  if (mpeg::IsAudioStream(streamId)) return mpeg::kFirstAudioStream;
  return mpeg::IsVideoStream(streamId) ? mpeg::kFirstVideoStream : streamId;
}

void FindMpegIndexes(Bytes piece, Fields& fields) {
  using namespace mpeg;
  constexpr size_t kStreamId = kPrefixSize;
  constexpr uint8_t kMpeg2PesMarker = 0b10;
  if (!BeginsWithStartCode(piece) || piece.size() < kPacketHeaderSize || piece[kStreamId] < kSystemHeaderCode) return;
  const uint8_t code = piece[kStreamId];
  if (code == kSystemHeaderCode) {
    // Its audio and video bounds (ISO/IEC 13818-1 2.5.3.5), then a stream id in each bound that follows.
    constexpr size_t kAudioBound = kPacketHeaderSize + 3;
    constexpr size_t kVideoBound = kPacketHeaderSize + 4;
    constexpr size_t kStreamBoundSize = 3;
    if (piece.size() > kVideoBound) {
      for (const uint32_t size : {kVideoCdAudioStreams, kDvdStreams}) {
        AddIndex(fields, kAudioBound, FieldWidth::U8, size, 0xFC, 2);
      }
      AddIndex(fields, kVideoBound, FieldWidth::U8, kVideoCdVideoStreams, 0x1F);
    }
    for (size_t at = kPacketHeaderSize + kSystemHeaderFieldsSize;
         at + kStreamBoundSize <= piece.size() && (piece[at] & 0x80) != 0; at += kStreamBoundSize) {
      AddStreamNumber(piece, at, fields);
    }
    return;
  }
  AddStreamNumber(piece, kStreamId, fields);
  // A payload that the header fills, or of a few bytes, whichever header the packet has: the reader of private stream
  // 1 takes its sub-stream's header from there, and that of private stream 2 its first byte. The packets of padding
  // and of private stream 2 have no header (ISO/IEC 13818-1 2.4.3.7).
  const bool headerless = code == kPaddingStream || code == kPrivateStream2;
  const bool isMpeg2 =
      !headerless && piece.size() >= kMpeg2PesHeaderSize && piece[kPacketHeaderSize] >> 6 == kMpeg2PesMarker;
  const auto payload = headerless ? PacketPayload{piece.subspan(kPacketHeaderSize)}
                                  : PayloadOf({piece}, isMpeg2 ? Version::Mpeg2 : Version::Mpeg1);
  if (!payload) return;
  // The payload ends the packet.
  const size_t headerSize = piece.size() - kPacketHeaderSize - payload->bytes.size();
  fields.push_back({.offset = kStartCodeSize,
                    .width = FieldWidth::Be16,
                    .bound = static_cast<uint32_t>(headerSize),
                    .mask = UINT16_MAX,
                    .countsRest = true,
                    .padsRest = true,
                    .structure = StructureOf(code)});
  if (isMpeg2) {
    // The header data length and the packet's length together, so that a header of any length fills the packet.
    fields.push_back({.offset = kMpeg2PesHeaderSize - 1,
                      .width = FieldWidth::U8,
                      .bound = piece[kMpeg2PesHeaderSize - 1],
                      .end = TableEnd{.offset = kStartCodeSize,
                                      .width = FieldWidth::Be16,
                                      .headerSize = kMpeg2PesHeaderSize - kPacketHeaderSize + 1,
                                      .entrySize = 1,
                                      .slack = 4,
                                      .countsRest = true,
                                      .padsRest = true},
                      .structure = StructureOf(code)});
  }
  if (code == kPrivateStream1) AddStreamNumber(piece, kPacketHeaderSize + headerSize, fields);
  // The last bytes of an MPEG audio payload, where a search for a sync word (ISO/IEC 11172-3 2.4.2.3) finds its first
  // byte, 0xFF, and reads a header behind the payload when it runs to the end.
  constexpr size_t kSyncSearchEnd = 3;
  constexpr uint32_t kSyncByte = 0xFF;
  if (IsAudioStream(code)) {
    for (size_t last = 1; last <= std::min(kSyncSearchEnd, payload->bytes.size()); ++last) {
      AddIndex(fields, piece.size() - last, FieldWidth::U8, kSyncByte, kSyncByte);
    }
  }
}

// ---- UDF (ECMA-167 and UDF 2.60) ----

// A volume has one partition map or, with a metadata partition, two.
constexpr uint32_t kPartitionCounts[] = {1, 2};

void AddPartitionReference(Bytes piece, size_t at, Fields& fields) {
  if (at + sizeof(Le16) > piece.size()) return;
  for (const uint32_t count : kPartitionCounts) AddIndex(fields, at, FieldWidth::Le16, count);
}

void AddLongAddresses(Bytes piece, size_t at, size_t size, Fields& fields) {
  for (const size_t end = std::min(at + size, piece.size()); at + sizeof(LongAdField) <= end;
       at += sizeof(LongAdField)) {
    AddPartitionReference(piece, at + offsetof(LongAdField, partition), fields);
  }
}

// ECMA-167 4/14.14.3: lengths and an lb_addr, whose partition follows its block.
void AddExtendedAddresses(Bytes piece, size_t at, size_t size, Fields& fields) {
  constexpr size_t kExtendedAdSize = 20;
  constexpr size_t kPartition = 16;
  for (const size_t end = std::min(at + size, piece.size()); at + kExtendedAdSize <= end; at += kExtendedAdSize) {
    AddPartitionReference(piece, at + kPartition, fields);
  }
}

template <class Entry>
void FindEntryAddresses(Bytes piece, size_t at, Fields& fields) {
  const auto entry = LoadAt<Entry>(piece.subspan(at));
  if (!entry) return;
  AddPartitionReference(piece, at + offsetof(Entry, extendedAttributeIcb) + offsetof(LongAdField, partition), fields);
  const size_t descriptors = at + sizeof(Entry) + entry->tail.extendedAttributesLength;
  const size_t size = entry->tail.allocationDescriptorsLength;
  switch (static_cast<uint16_t>(entry->head.icbTag.flagBits) & 0b111) {
    case 1: AddLongAddresses(piece, descriptors, size, fields); break;
    case 2: AddExtendedAddresses(piece, descriptors, size, fields); break;
    default: break;
  }
}

// ECMA-167 3/10.7: the partition number of each map, which selects a Partition Descriptor.
void FindPartitionMaps(Bytes piece, size_t at, const LogicalVolumeDescriptor& volume, Fields& fields) {
  constexpr size_t kType1Number = 4;
  constexpr size_t kType2Number = 38;
  AddIndex(fields, at + offsetof(LogicalVolumeDescriptor, mapCount), FieldWidth::Le32, volume.mapCount);
  const size_t end = std::min<size_t>(at + sizeof(volume) + volume.mapTableLength, piece.size());
  for (size_t map = at + sizeof(volume); map + sizeof(PartitionMapHeader) <= end && piece[map + 1] != 0;
       map += piece[map + 1]) {
    AddPartitionReference(piece, map + (piece[map] == 1 ? kType1Number : kType2Number), fields);
  }
}

void FindUdfIndexes(Bytes piece, Fields& fields) {
  constexpr size_t kAlignment = 4;
  for (size_t at = 0; at + sizeof(TAG) <= piece.size(); at += kAlignment) {
    const TAG tag = TAG::Read(piece.subspan(at));
    if (tag.IsEmpty() || !tag.HasKnownVersion()) continue;
    switch (tag.id()) {
      case TagId::Partition:
        AddPartitionReference(piece, at + offsetof(PartitionDescriptor, partitionNumber), fields);
        break;
      case TagId::LogicalVolume:
        AddPartitionReference(piece, at + offsetof(LogicalVolumeDescriptor, fileSet) + offsetof(LongAdField, partition),
                              fields);
        if (const auto volume = LoadAt<LogicalVolumeDescriptor>(piece.subspan(at))) {
          FindPartitionMaps(piece, at, *volume, fields);
        }
        break;
      case TagId::FileSet:
        for (const size_t address :
             {offsetof(UdfFileSetDescriptor, rootDirectory), offsetof(UdfFileSetDescriptor, nextExtent),
              offsetof(UdfFileSetDescriptor, systemStreamDirectory)}) {
          AddPartitionReference(piece, at + address + offsetof(LongAdField, partition), fields);
        }
        break;
      case TagId::FileIdentifier:
        AddPartitionReference(piece, at + offsetof(FileIdentifierDescriptor, icb) + offsetof(LongAdField, partition),
                              fields);
        break;
      case TagId::FileEntry: FindEntryAddresses<FileEntry>(piece, at, fields); break;
      case TagId::ExtendedFileEntry:
        AddPartitionReference(
            piece, at + offsetof(ExtendedFileEntry, streamDirectoryIcb) + offsetof(LongAdField, partition), fields);
        FindEntryAddresses<ExtendedFileEntry>(piece, at, fields);
        break;
      default: break;
    }
  }
}

// ---- ISO 9660 (ECMA-119) ----

// A volume set of one volume.
constexpr uint32_t kVolumes = 1;
// Boot record, primary, supplementary and partition descriptors (ECMA-119 8.1.1), then the terminator at the largest.
constexpr uint32_t kDescriptorTypes = 4;

void FindIsoIndexes(Bytes piece, Fields& fields) {
  constexpr std::string_view kFirstVolume("\1\0\0\1", 4);  // both byte orders
  for (size_t at = 0; at + sizeof(DirectoryRecord) <= piece.size(); ++at) {
    const size_t sequence = at + offsetof(DirectoryRecord, volumeSequenceNumber);
    if (StartsWith(piece.subspan(sequence), kFirstVolume)) AddIndex(fields, sequence, FieldWidth::Both16, kVolumes);
  }
  // Descriptors begin their sectors, which a piece of a sparse file begins.
  const auto descriptor = LoadAt<IsoDescriptorRecord>(piece);
  if (!descriptor ||
      descriptor->header.standardIdentifier != IsoDescriptorHeader::Of(IsoDescriptorType::Primary).standardIdentifier)
    return;
  AddIndex(fields, offsetof(IsoDescriptorHeader, type), FieldWidth::U8, kDescriptorTypes, UINT8_MAX);
  AddIndex(fields, offsetof(IsoDescriptorRecord, volumeSetSize), FieldWidth::Both16, kVolumes);
  AddIndex(fields, offsetof(IsoDescriptorRecord, volumeSequenceNumber), FieldWidth::Both16, kVolumes);
}

// ---- Drive replies (MMC-6) ----

// Of MMC-6: the physical interface standards of the Core feature (Table 91) and the loading mechanisms of the
// Removable Medium feature (Table 94).
constexpr uint32_t kInterfaceStandards = 9;
constexpr uint32_t kLoadingMechanisms = 6;

enum class FeatureCode : uint16_t { ProfileList = 0x0000, Core = 0x0001, RemovableMedium = 0x0003 };

// GET CONFIGURATION (MMC-6 6.6): the current profile, and each feature descriptor's code and its fields.
void FindConfiguration(Bytes piece, Fields& fields) {
  constexpr size_t kHeaderSize = 8;
  constexpr size_t kCurrentProfile = 6;
  constexpr size_t kDescriptorHeaderSize = 4;
  constexpr size_t kProfileDescriptorSize = 4;
  constexpr uint8_t kLoadingMechanism = 0xE0;
  AddNumber(piece, fields, kCurrentProfile, FieldWidth::Be16);
  for (size_t at = kHeaderSize; at + kDescriptorHeaderSize <= piece.size();
       at += kDescriptorHeaderSize + piece[at + 3]) {
    const size_t data = at + kDescriptorHeaderSize;
    AddNumber(piece, fields, at, FieldWidth::Be16);
    switch (static_cast<FeatureCode>(LoadAt<Be16>(piece, at)->value())) {
      case FeatureCode::ProfileList:
        for (size_t profile = data; profile < data + piece[at + 3]; profile += kProfileDescriptorSize) {
          AddNumber(piece, fields, profile, FieldWidth::Be16);
        }
        break;
      case FeatureCode::Core:
        if (data + sizeof(Be32) <= piece.size()) AddIndex(fields, data, FieldWidth::Be32, kInterfaceStandards);
        break;
      case FeatureCode::RemovableMedium:
        if (data < piece.size()) AddIndex(fields, data, FieldWidth::U8, kLoadingMechanisms, kLoadingMechanism, 5);
        break;
    }
  }
}

// READ TOC/PMA/ATIP format 0 (MMC-6 6.26.3.2), READ DISC INFORMATION (6.22) and READ TRACK INFORMATION (6.27): the
// track and session numbers, by the shapes of the replies, whose first field counts the bytes behind it.
void FindTrackNumbers(Bytes piece, Fields& fields) {
  constexpr size_t kTocHeaderSize = 4;
  constexpr size_t kTocDescriptorSize = 8;
  constexpr size_t kTocTrack = 2;
  constexpr size_t kDiscInformationSize = 34;
  constexpr size_t kDiscNumbers[] = {3, 4, 5, 6, 9, 10, 11};  // first track, sessions, tracks of the last session
  constexpr size_t kTrackInformationSizes[] = {36, 48};
  constexpr size_t kTrackNumbers[] = {2, 3, 32, 33};  // track and session, low and high bytes
  const size_t size = piece.size();
  if (size > kTocHeaderSize && (size - kTocHeaderSize) % kTocDescriptorSize == 0 && piece[2] <= piece[3]) {
    AddNumber(piece, fields, 2, FieldWidth::U8);
    AddNumber(piece, fields, 3, FieldWidth::U8);
    for (size_t at = kTocHeaderSize; at + kTocDescriptorSize <= size; at += kTocDescriptorSize) {
      AddNumber(piece, fields, at + kTocTrack, FieldWidth::U8);
    }
  }
  if (size == kDiscInformationSize) {
    for (const size_t at : kDiscNumbers) AddNumber(piece, fields, at, FieldWidth::U8);
  }
  if (std::ranges::find(kTrackInformationSizes, size) != std::end(kTrackInformationSizes)) {
    for (const size_t at : kTrackNumbers) AddNumber(piece, fields, at, FieldWidth::U8);
  }
}

}  // namespace

void FindReplyIndexes(Bytes piece, Fields& fields) {
  if (const auto length = LoadAt<Be32>(piece); length && length->value() + sizeof(Be32) == piece.size()) {
    FindConfiguration(piece, fields);
  }
  if (const auto length = LoadAt<Be16>(piece); length && length->value() + sizeof(Be16) == piece.size()) {
    FindTrackNumbers(piece, fields);
  }
}

namespace {

// ---- CD-Text (MMC-6 Annex J) ----

// A pack of its own piece: its type, its track, its block and, in a block's size information, the tracks, the
// counts and the languages that index the blocks.
void FindCdTextIndexes(Bytes piece, Fields& fields) {
  constexpr uint8_t kBlockNumber = CdTextPack::kBlockMask << CdTextPack::kBlockShift;
  constexpr uint32_t kFirstType = Raw(CdTextType::Title);
  if (piece.size() != sizeof(CdTextPack) || piece[0] < kFirstType || piece[0] >= kFirstType + kCdTextTypeCount) return;
  AddIndex(fields, offsetof(CdTextPack, type), FieldWidth::U8, kFirstType + kCdTextTypeCount);
  AddNumber(piece, fields, offsetof(CdTextPack, trackField), FieldWidth::U8, CdTextPack::kTrackMask);
  AddIndex(fields, offsetof(CdTextPack, trackField), FieldWidth::U8, KO_CDTEXT_MAX_TRACK + 1, CdTextPack::kTrackMask);
  AddIndex(fields, offsetof(CdTextPack, blockAndPosition), FieldWidth::U8, KO_CDTEXT_MAX_BLOCKS, kBlockNumber,
           CdTextPack::kBlockShift);
  if (static_cast<CdTextType>(piece[0]) != CdTextType::SizeInfo) return;
  // Each of its three packs holds twelve bytes of the size information, by its position.
  const size_t first = offsetof(CdTextPack, payload);
  for (size_t at = first; at < first + KO_CDTEXT_PAYLOAD_SIZE; ++at) AddNumber(piece, fields, at, FieldWidth::U8);
}

// ---- Prepared DVD files ----

// The title set and title of each entry of a table of titles, as FindIfoTables finds the tables.
void FindTitleNumbers(Bytes piece, Fields& fields) {
  constexpr uint16_t kMostTitles = 99;
  const auto count = LoadAt<Be16>(piece);
  if (!count || count->value() == 0 || count->value() > kMostTitles) return;
  const auto add = [&](size_t headerSize, size_t entrySize, std::initializer_list<std::pair<size_t, FieldWidth>> at) {
    for (size_t entry = headerSize; entry + entrySize <= piece.size(); entry += entrySize) {
      for (const auto& [offset, width] : at) AddNumber(piece, fields, entry + offset, width);
    }
  };
  if (const auto header = LoadAt<dvd::TableHeader>(piece); header && header->reserved.value() == 0) {
    const uint32_t end = header->endAddress.value() + 1;
    if (end == sizeof(dvd::TableHeader) + count->value() * sizeof(dvd::TitlePointer)) {
      add(sizeof(dvd::TableHeader), sizeof(dvd::TitlePointer),
          {{offsetof(dvd::TitlePointer, titleSet), FieldWidth::U8},
           {offsetof(dvd::TitlePointer, titleInSet), FieldWidth::U8},
           {offsetof(dvd::TitlePointer, chapters), FieldWidth::Be16}});
    } else if (end == sizeof(dvd::TableHeader) + count->value() * sizeof(dvd::HdTitlePointer)) {
      add(sizeof(dvd::TableHeader), sizeof(dvd::HdTitlePointer),
          {{offsetof(dvd::HdTitlePointer, titleSet), FieldWidth::Be16}});
    }
  }
  if (const auto header = LoadAt<dvd::AudioTitlePointersHeader>(piece);
      header && header->endAddress.value() + 1 == sizeof(*header) + count->value() * sizeof(dvd::AudioTitlePointer)) {
    add(sizeof(*header), sizeof(dvd::AudioTitlePointer),
        {{offsetof(dvd::AudioTitlePointer, titleSet), FieldWidth::U8},
         {offsetof(dvd::AudioTitlePointer, titleInSet), FieldWidth::U8}});
  }
}

// An audio title set's table of program chains (ATS_PGCIT), at the head of a piece: the title of each pointer, and in
// each chain that the piece holds, the count of its tracks and the first cell of each, counted from 1.
void FindProgramChains(Bytes piece, Fields& fields) {
  constexpr uint8_t kNumberBits = 0x7F;
  constexpr size_t kMostChains = 99;
  const auto header = LoadAt<dvd::TableHeader>(piece);
  if (!header || header->reserved.value() != 0 || header->count.value() == 0 || header->count.value() > kMostChains)
    return;
  const size_t pointersEnd = sizeof(*header) + header->count.value() * sizeof(dvd::ProgramChainPointer);
  for (size_t at = sizeof(*header); at + sizeof(dvd::ProgramChainPointer) <= std::min(pointersEnd, piece.size());
       at += sizeof(dvd::ProgramChainPointer)) {
    const auto pointer = *LoadAt<dvd::ProgramChainPointer>(piece, at);
    const size_t chain = pointer.offset.value();
    if (chain < pointersEnd || chain > header->endAddress.value()) return;
    AddNumber(piece, fields, at + offsetof(dvd::ProgramChainPointer, entryId), FieldWidth::U8, kNumberBits);
    const auto chainHeader = LoadAt<dvd::AudioProgramChainHeader>(piece, chain);
    if (!chainHeader) continue;
    AddNumber(piece, fields, chain + offsetof(dvd::AudioProgramChainHeader, tracks), FieldWidth::U8, kNumberBits);
    for (size_t track = 0; track < (chainHeader->tracks & kNumberBits); ++track) {
      AddNumber(piece, fields,
                chain + chainHeader->tracksOffset.value() + track * sizeof(dvd::AudioTrack) +
                    offsetof(dvd::AudioTrack, firstCell),
                FieldWidth::U8);
    }
  }
}

// ---- Prepared Video CD files ----

// The numbers of the control files that count or select volumes, lists, segments, entries and tracks: at the head of
// each file, which the prepared Video CD target cuts into pieces of its own.
void FindVideoCdNumbers(Bytes piece, Fields& fields) {
  const auto header = LoadAt<ControlFileHeader>(piece);
  if (!header) return;
  const std::string_view signature = header->signatureText();
  if (signature == kVideoCdSignature || signature == kSuperVideoCdSignature || signature == kHighQualitySignature) {
    for (const size_t at : {offsetof(InfoRecord, volumeCount), offsetof(InfoRecord, volumeNumber),
                            offsetof(InfoRecord, lastListId), offsetof(InfoRecord, segmentCount)}) {
      AddNumber(piece, fields, at, FieldWidth::Be16);
    }
  } else if (signature == kEntriesSignature) {
    AddNumber(piece, fields, offsetof(EntriesRecord, count), FieldWidth::Be16);
    for (size_t at = offsetof(EntriesRecord, entries); at < piece.size(); at += sizeof(EntriesRecord::Entry)) {
      AddNumber(piece, fields, at + offsetof(EntriesRecord::Entry, track), FieldWidth::U8);
    }
  } else if (signature == kTracksSignature) {
    AddNumber(piece, fields, offsetof(TracksHeader, count), FieldWidth::U8);
  } else if (signature == kSearchSignature) {
    AddNumber(piece, fields, offsetof(SearchHeader, count), FieldWidth::Be16);
  }
}

// ---- Project files ----

// A call record's arguments: formats, titles, tracks, sessions and the types of attributes and comments. And in a
// data record, a count of words that the words behind it fill, and perhaps one more: the index table of a track.
void FindProjectNumbers(uint32_t key, Bytes piece, Fields& fields) {
  constexpr uint32_t kFirstCall = Raw(RecordType::Create);
  constexpr uint32_t kLastCall = Raw(RecordType::AddCdText);
  if (key >= kFirstCall && key <= kLastCall) {
    for (size_t at = sizeof(Le32); at + 2 * sizeof(Le32) <= piece.size(); at += sizeof(Le32)) {
      AddNumber(piece, fields, at, FieldWidth::Le32);
    }
  }
  if (key != Raw(RecordType::Data)) return;
  // The words behind the count end the record, whatever its text before them.
  for (size_t behind = 1; behind <= KO_MAX_TRACK_INDEXES + 1 && (behind + 1) * sizeof(Le32) <= piece.size(); ++behind) {
    const size_t at = piece.size() - (behind + 1) * sizeof(Le32);
    const uint32_t count = *LoadAt<Le32>(piece, at);
    if (count != 0 && count <= KO_MAX_TRACK_INDEXES && (behind == count || behind == count + 1)) {
      AddIndex(fields, at, FieldWidth::Le32, KO_MAX_TRACK_INDEXES);
    }
  }
}

}  // namespace

void FindIndexFields(uint32_t key, Bytes piece, std::vector<LengthField>& fields) {
  FindMpegIndexes(piece, fields);
  FindUdfIndexes(piece, fields);
  FindIsoIndexes(piece, fields);
  FindReplyIndexes(piece, fields);
  FindCdTextIndexes(piece, fields);
  FindTitleNumbers(piece, fields);
  FindProgramChains(piece, fields);
  FindVideoCdNumbers(piece, fields);
  FindProjectNumbers(key, piece, fields);
}

}  // namespace ko::test
