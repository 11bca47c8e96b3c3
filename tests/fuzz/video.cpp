// MPEG streams for Video CD and DVD-Video, and prepared files for both.
#include <array>

#include "base/sector.h"
#include "formats/dvd/authored/audio_packets.h"
#include "formats/mpeg/program_stream.h"
#include "fuzz/samples.h"
#include "support/mpeg_streams.h"
#include "support/recorder_file.h"
#include "vcd/made_streams.h"

namespace ko::test {
namespace {

// A piece for each start code; those of the first `fixedSize` bytes only lead the reader to the rest.
Input StreamInput(Bytes stream, uint32_t variant, size_t fixedSize = 0) {
  Input input{variant};
  for (size_t offset = 0; !stream.empty(); stream = Slice(stream, input.pieces.back().bytes.size())) {
    const size_t size = AsText(stream).find(std::string_view("\0\0\1", 3), 1);
    input.pieces.push_back({0, Join({Slice(stream, 0, size)}), offset < fixedSize});
    offset += input.pieces.back().bytes.size();
  }
  return input;
}

// An MPEG-2 packet with a time stamp, and with a header extension where asked.
ByteVector Mpeg2Pes(uint8_t id, bool extended, Bytes payload) {
  constexpr uint8_t kPesFlags = 0x81;
  constexpr uint8_t kPts = 0x80;
  constexpr uint8_t kExtension = 0x01;
  const ByteVector extension = extended ? ByteVector{0x1E, 0x60, 0x3A} : ByteVector();
  const ByteVector fields = Join({Clock(2, 9000), extension});
  return Packet(id, Join({ByteVector{kPesFlags, static_cast<uint8_t>(kPts | (extended ? kExtension : 0)),
                                     static_cast<uint8_t>(fields.size())},
                          fields, payload}));
}

// An MPEG-2 pack of 2048 bytes, filled up with padding.
ByteVector Mpeg2Pack(Bytes packets, uint8_t stuffing = 0) {
  constexpr size_t kPackSize = 2048;
  ByteVector bytes =
      Join({Code(0xBA), ByteVector{0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, static_cast<uint8_t>(0xF8 | stuffing)},
            ByteVector(stuffing, 0xFF), packets});
  if (bytes.size() + mpeg::kPacketHeaderSize <= kPackSize) {
    AppendBytes(bytes, Packet(0xBE, ByteVector(kPackSize - bytes.size() - mpeg::kPacketHeaderSize, 0xFF)));
  }
  return bytes;
}

// The payloads of short packets: empty, a few bytes, and a little less and more than the longest header that a reader
// of private stream 1 takes from its payload (seven bytes of linear PCM); the longest first.
constexpr size_t kShortPayloads[] = {16, 8, 7, 5, 4, 3, 2, 1, 0};

// Behind a first part that the readers take, a pack of provider data on private stream 2, of which a DVD's analysis
// reads the first byte, and then packs with short packets of one stream kind, so that each analysis meets packets of
// every size: MPEG video or audio, or a sub-stream of private stream 1 (AC-3, DTS, linear PCM or a sub-picture). An
// analysis refuses a stream at the first packet that it cannot take, so each kind has a stream of its own, in which the
// longest packets come first. The first part is not mutated, so that the mutations go to what follows it.
Inputs Mpeg2ShortPackets(Bytes first, uint32_t variant) {
  constexpr size_t kProviderDataSize = 64;
  constexpr uint8_t kSubStreams[] = {0x80, 0x88, 0xA0, 0x20};
  const ByteVector end = Code(0xB9);
  if (first.size() >= end.size() && std::ranges::equal(first.last(end.size()), end))
    first = first.first(first.size() - end.size());
  ByteVector providerData(kProviderDataSize);
  providerData[0] = dvd::kProviderSubStream;
  const ByteVector head = Join({first, Mpeg2Pack(Packet(mpeg::kPrivateStream2, providerData))});
  const auto shortPackets = [&](const auto& packetOf) {
    ByteVector stream = head;
    for (const size_t size : kShortPayloads) AppendBytes(stream, Mpeg2Pack(packetOf(size)));
    AppendBytes(stream, end);
    return stream;
  };
  Inputs seeds;
  // The audio begins with a frame header (ISO/IEC 11172-3 2.4.1.3), as far as the packet holds one, so that a stream
  // that begins with it is taken.
  const ByteVector audio = Join({AsBytes(Be32(0xFFFDB000)), ByteVector(kShortPayloads[0], 0x55)});
  for (const uint8_t id : {0xE0, 0xC0}) {
    const ByteVector stream = shortPackets([&](size_t size) {
      return Mpeg2Pes(id, false, id == 0xC0 ? ByteVector(audio.begin(), audio.begin() + size) : ByteVector(size, 0x55));
    });
    seeds.push_back(StreamInput(stream, variant, first.size()));
  }
  for (const uint8_t subStream : kSubStreams) {
    const ByteVector stream = shortPackets([&](size_t size) {
      ByteVector payload(size, 0x01);
      if (!payload.empty()) payload[0] = subStream;
      return Mpeg2Pes(mpeg::kPrivateStream1, false, payload);
    });
    seeds.push_back(StreamInput(stream, variant, first.size()));
  }
  return seeds;
}

// The same in MPEG-1 packs, with and without a time stamp, behind a pack of a whole picture: one stream of video
// packets, one of audio.
Inputs Mpeg1ShortPackets(uint32_t variant) {
  constexpr uint8_t kNoStamps = 0x0F;
  const ByteVector first = VideoPack(5000);
  Inputs seeds;
  for (const auto& ids : {std::array<uint8_t, 2>{0xE0, 0xE1}, std::array<uint8_t, 2>{0xC0, 0xC1}}) {
    ByteVector stream = first;
    for (const size_t size : kShortPayloads) {
      for (const uint8_t id : ids) {
        AppendBytes(stream, Pack(Packet(id, Join({Clock(2, 9000), ByteVector(size, 0x55)}))));
        AppendBytes(stream, Pack(Packet(id, Join({ByteVector{kNoStamps}, ByteVector(size, 0x55)}))));
      }
    }
    seeds.push_back(StreamInput(stream, variant, first.size()));
  }
  return seeds;
}

// MPEG-2 packs of 2048 bytes behind a system header: a packet of each stream kind, with a header extension in the
// first of each stream, and padding.
ByteVector Mpeg2Streams() {
  const auto pes = Mpeg2Pes;
  const auto pack = [](Bytes packets, uint8_t stuffing = 0) { return Mpeg2Pack(packets, stuffing); };
  const ByteVector systemHeader = Packet(0xBB, ByteVector{0x80, 0xC4, 0xE1, 0x04, 0xE1, 0xFF, 0xE0, 0xE0, 0xE8, 0xC0,
                                                          0xC0, 0x20, 0xBD, 0xE0, 0x3A, 0xBF, 0xE0, 0x02});
  const ByteVector sequence = Join({Picture().Bytes(), Code(0xB5, {0x14, 0x8A, 0, 1, 0, 0})});
  const ByteVector audio = Join({AsBytes(Be32(0xFFFDB000)), ByteVector(8, 0xFF)});
  return Join({pack(Join({systemHeader, pes(0xE0, true, sequence)}), 3), pack(pes(0xC0, true, audio)),
               pack(pes(0xBD, true, Join({ByteVector{0x80, 1, 0, 1, 0x0B, 0x77}, ByteVector(16)}))),
               pack(pes(0xBD, false, Join({ByteVector{0xA0, 1, 0, 4, 0, 0x01, 0x80}, ByteVector(16)}))),
               pack(Join({Packet(0xBF, ByteVector(980)), Packet(0xBF, ByteVector(1004))})),
               pack(pes(0xE0, false, sequence)), pack(pes(0xC0, false, audio)), ByteVector{0, 0, 1, 0xB9}});
}

// MPEG-1 packs that each begin with a system header, whose first stream decides the subheader of the pack's sector.
ByteVector Mpeg1WithSystemHeaders() {
  constexpr uint32_t kPictures = 8;
  const auto withSystemHeader = [](Bytes pack, uint8_t firstStream) {
    const ByteVector header = Packet(0xBB, ByteVector{0x80, 0x1B, 0x91, 0x04, 0xE1, 0xFF, firstStream, 0xE0, 0x2E});
    return Join({pack.first(mpeg::kMpeg1PackHeaderSize), header, pack.subspan(mpeg::kMpeg1PackHeaderSize)});
  };
  ByteVector stream;
  for (uint32_t i = 0; i < kPictures; ++i) AppendBytes(stream, withSystemHeader(VideoPack(5000 + i * 90000), 0xE0));
  AppendBytes(stream, withSystemHeader(AudioPack(), 0xC0));
  return stream;
}

ByteVector Encoded(int frames, Arguments options) {
  options.insert(options.end(), {"-vf", "drawbox=t=fill", "-minrate", "0", "-g", "3", "-bf", "1"});
  return ReadFileBytes(EncodeTestPattern(Scratch() / "encoded.mpg", frames, options));
}

// As a title with entry points, and as a menu.
void AddStream(const Volume& volume, const Input& input, const auto& write) {
  const std::string path = Scratch().Write("stream", Concatenated(input));
  const bool isTitle = !Failed(volume.AddTitle(1, path));
  if (!isTitle) Ignore(volume.AddTitle(1, Scratch().Write("film", Film(1))));
  const uint32_t entries[] = {0, 9000, 90000};
  Ignore(volume.Call(KoVolTitleDefineEntries, 1, entries, std::size(entries)));
  const bool isMenu = !Failed(volume.AddMenu(0, path));
  if (isTitle || isMenu) write();
}

constexpr uint32_t kVideoCdFormats[] = {KO_FORMAT_VCD_20_RELAXED, KO_FORMAT_SVCD_RELAXED, KO_FORMAT_VCD_11,
                                        KO_FORMAT_VCD_20, KO_FORMAT_SVCD};

void RunVideoCd(const Input& input) {
  const Volume volume(OptionsFor(kVideoCdFormats[input.variant % std::size(kVideoCdFormats)]));
  AddStream(volume, input, [&] { TryToRecord(volume, KO_MEDIUM_CD_R); });
}

Inputs VideoCdSeeds() {
  const ByteVector streams[] = {Mpeg1WithSystemHeaders(), Picture().Bytes(), Encoded(7, {"-target", "pal-vcd"}),
                                Encoded(7, {"-target", "pal-svcd"}),
                                Encoded(1, {"-an", "-s", "480x576", "-f", "mpeg2video"})};
  Inputs seeds;
  for (const ByteVector& stream : streams) {
    for (uint32_t format = 0; format < std::size(kVideoCdFormats); ++format)
      seeds.push_back(StreamInput(stream, format));
  }
  // Made for the formats of their version only: stills and audio on their other streams, and MPEG-2 packs.
  const ByteVector stills = Join({VideoPack(5000, {}, 0xE1), VideoPack(9000, {704 << 12 | 576}, 0xE2),
                                  AudioPack(0xFFFDB000, 0xC1), AudioPack(0xFFFDB000, 0xC2)});
  const auto variantOf = [](uint32_t format) {
    return static_cast<uint32_t>(std::ranges::find(kVideoCdFormats, format) - std::begin(kVideoCdFormats));
  };
  for (const uint32_t format : {KO_FORMAT_VCD_20_RELAXED, KO_FORMAT_VCD_11, KO_FORMAT_VCD_20}) {
    seeds.push_back(StreamInput(stills, variantOf(format)));
  }
  for (const uint32_t format : {KO_FORMAT_SVCD_RELAXED, KO_FORMAT_SVCD}) {
    seeds.push_back(StreamInput(Mpeg2Streams(), variantOf(format)));
    std::ranges::move(Mpeg2ShortPackets(Mpeg2Streams(), variantOf(format)), std::back_inserter(seeds));
  }
  for (uint32_t format = 0; format < std::size(kVideoCdFormats); ++format) {
    std::ranges::move(Mpeg1ShortPackets(format), std::back_inserter(seeds));
  }
  return seeds;
}

void RunDvd(const Input& input) {
  static const std::string film = Scratch().Write("title.mpg", Encoded(3, {"-target", "pal-dvd"}));
  const Volume volume(OptionsFor(KO_FORMAT_DVD_VIDEO));
  if (input.variant % 2 != 0) {
    EXPECT_OK(volume.AddTitle(1, film));
  }
  AddStream(volume, input, [&] { Ignore(volume.WriteImage(Scratch() / "dvd.iso")); });
}

Inputs DvdSeeds() {
  Inputs seeds;
  for (const char* audio : {"ac3", "mp2", "pcm_dvd"}) {
    seeds.push_back(
        StreamInput(Encoded(audio[0] == 'p' ? 2 : 7, {"-target", "pal-dvd", "-c:a", audio, "-b:a", "192k"}), 0));
  }
  seeds.push_back(StreamInput(Encoded(4, {"-target", "pal-dvd", "-c:v", "mpeg1video", "-s", "352x288"}), 0));
  seeds.push_back(StreamInput(Encoded(1, {"-an", "-s", "720x576", "-f", "mpeg2video"}), 1));
  seeds.push_back(StreamInput(Mpeg2Streams(), 0));
  // Behind streams that begin with a navigation pack, as the analysis of a video object takes them, and that already
  // hold audio of either coding.
  for (const ByteVector& first :
       {Encoded(2, {"-target", "pal-dvd"}), Encoded(1, {"-target", "pal-dvd", "-c:a", "mp2", "-b:a", "192k"})}) {
    std::ranges::move(Mpeg2ShortPackets(first, 0), std::back_inserter(seeds));
  }
  return seeds;
}

// Among prepared files a key is a title and a file type, and the pieces of one key are one file.
constexpr uint32_t kKeysPerTitle = 1 << 16;

void AddFile(Input& input, uint32_t title, uint32_t type, Bytes contents, size_t pieceSize) {
  for (Piece& piece : Split(contents, pieceSize).pieces) {
    input.pieces.push_back({title * kKeysPerTitle + type, piece.bytes, IsAllZero(piece.bytes)});
  }
}

std::map<uint32_t, std::vector<koFile>> WriteFilesByTitle(const Input& input) {
  std::map<uint32_t, size_t> sizes;
  for (const Piece& piece : input.pieces) sizes[piece.key] += piece.bytes.size();
  std::map<uint32_t, ByteVector> contents;
  for (const auto& [key, size] : sizes) contents[key].reserve(size);
  for (const Piece& piece : input.pieces) AppendBytes(contents[piece.key], piece.bytes);
  std::map<uint32_t, std::vector<koFile>> files;
  int number = 0;
  for (const auto& [key, bytes] : contents) {
    files[key / kKeysPerTitle].push_back(FileOf(Scratch().Write(Format("%d", ++number), bytes), key % kKeysPerTitle));
  }
  return files;
}

void RunPreparedVideoCd(const Input& input) {
  const Volume volume(OptionsFor(input.variant % 2 == 0 ? KO_FORMAT_VCD_RAW : KO_FORMAT_SVCD_RAW));
  for (const auto& [title, files] : WriteFilesByTitle(input)) {
    for (const koFile& file : files) Ignore(volume.AddFileSet(title, {file}));
  }
  TryToRecord(volume, KO_MEDIUM_CD_R, input.variant / 2 % 2 != 0);
}

Inputs PreparedVideoCdSeeds() {
  const auto time = [](uint32_t sector) { return Join({AsBytes(Msf::FromSector(sector).EncodeBcd())}); };
  const ByteVector sector = Join({ByteVector{1, 1, 0x62, 0x0F, 1, 1, 0x62, 0x0F}, ByteVector(2328)});
  const ByteVector riff =
      Join({TextBytes("RIFF"), AsBytes(Le32(kRawSectorSize + 24)), TextBytes("CDXAfmt "), AsBytes(Le32(4)),
            ByteVector(4), TextBytes("data"), AsBytes(Le32(kRawSectorSize)), ByteVector(kSyncAndHeaderSize), sector});
  Inputs seeds;
  for (const uint32_t super : {0, 1}) {
    Input& seed = seeds.emplace_back(Input{super});
    const auto add = [&](uint32_t title, uint32_t type, Bytes contents) { AddFile(seed, title, type, contents, 64); };
    add(0, KO_FILE_VCD_INFO, Join({TextBytes(super ? "SUPERVCD" : "VIDEO_CD"), ByteVector(40), time(300), time(0)}));
    add(0, KO_FILE_VCD_ENTRIES,
        Join({TextBytes("ENTRYVCD"), ByteVector{2, 0, 0, 2, 2}, time(900), ByteVector{3}, time(1500)}));
    for (const uint32_t type : {KO_FILE_VCD_LOT, KO_FILE_VCD_PSD, KO_FILE_VCD_SEARCH, KO_FILE_VCD_TRACKS}) {
      add(0, type, TextBytes("TRACKSVD"));
    }
    add(0, KO_FILE_VCD_SEGMENT + 1, riff);
    add(1, KO_FILE_AV, riff);
    add(2, KO_FILE_AV, sector);
  }
  return seeds;
}

constexpr uint32_t kPreparedDvdFormats[] = {KO_FORMAT_DVD_VIDEO_RAW, KO_FORMAT_HDDVD_VIDEO_RAW,
                                            KO_FORMAT_DVD_AUDIO_RAW};

void RunPreparedDvd(const Input& input) {
  constexpr size_t kSimpleManagerSize = 128 * kKiB;
  const Volume volume(OptionsFor(kPreparedDvdFormats[input.variant % std::size(kPreparedDvdFormats)]));
  for (const auto& [title, files] : WriteFilesByTitle(input)) {
    for (const koFile& file : files) {
      if (file.Type == KO_FILE_DVDA_SAMG_IFO)
        ResizeFile(std::string(HostPath(file.Path).unmarked()), kSimpleManagerSize);
      Ignore(volume.AddFileSet(title, {file}));
    }
  }
  Ignore(volume.WriteImage(Scratch() / "dvd.iso"));
}

// An information file of three sectors with these words, by their offsets.
ByteVector Ifo(std::string_view identifier, std::initializer_list<std::pair<size_t, uint32_t>> words) {
  ByteVector ifo = Join({TextBytes(identifier)});
  ifo.resize(3 * kDataSectorSize);
  for (const auto& [offset, word] : words) StoreAt(ifo, offset, Be32(word));
  return ifo;
}

Inputs PreparedDvdSeeds() {
  constexpr size_t kSecond = kDataSectorSize;
  constexpr size_t kThird = 2 * kDataSectorSize;
  const Bytes objects = TextBytes("objects");
  Inputs seeds;
  // The head of a file, where an information file's management table places its tables, stays whole.
  const auto add = [&](uint32_t title, uint32_t type, Bytes contents) {
    constexpr size_t kHeadSize = 256;
    AddFile(seeds.back(), title, type, Slice(contents, 0, kHeadSize), kHeadSize);
    AddFile(seeds.back(), title, type, Slice(contents, kHeadSize), 64);
  };

  // A table of two titles, both in the first title set.
  seeds.push_back({0});
  add(0, KO_FILE_DVD_VMG_IFO,
      Ifo("DVDVIDEO-VMG",
          {{196, 1}, {kSecond, 2 << 16}, {kSecond + 4, 31}, {kSecond + 12, 0x101}, {kSecond + 24, 0x102}}));
  add(1, KO_FILE_DVD_VTS_IFO, Ifo("DVDVIDEO-VTS", {{196, 4}}));
  add(1, KO_FILE_DVD_VTS_TITLE_VOB, objects);

  seeds.push_back({1});
  add(0, KO_FILE_HDDVD_VMG_IFO,
      Ifo("HVDVD-VMG100", {{196, 1}, {kSecond, 1 << 16}, {kSecond + 4, 23}, {kSecond + 16, 1 << 16}}));
  add(0, KO_FILE_HDDVD_VMG_FIRST_EVO, objects);
  add(1, KO_FILE_HDDVD_VTS_IFO, Ifo("STANDARD-VTS", {{196, 4}}));
  add(1, KO_FILE_HDDVD_VTS_TITLE_EVO, objects);

  // One play pointer, which leads through the manager's title and the title set's track to a cell; the audio lies in
  // the title set itself, or in the video title set.
  for (const bool borrows : {false, true}) {
    seeds.push_back({2});
    add(0, KO_FILE_DVDA_SAMG_IFO, Ifo("DVDAUDIOSAPP", {{12, 1 << 16}, {18, 0x01000100}, {56, 1000}}));
    add(0, KO_FILE_DVDA_AMG_IFO,
        Ifo("DVDAUDIO-AMG", {{196, 1},
                             {200, 2},
                             {kSecond, 1 << 16 | 17},
                             {kSecond + 4, 0x01000000},
                             {kSecond + 12, 0x01010000},
                             {kThird, 1 << 16 | 17},
                             {kThird + 4, 0x81000000},
                             {kThird + 12, 0x01010000}}));
    add(0, KO_FILE_DVDA_ASVS_IFO, Ifo("DVDAUDIOASVS", {}));
    add(KO_TITLE_DVDA_ATS + 1, KO_FILE_DVDA_ATS_IFO,
        Ifo("DVDAUDIO-ATS", {{28, 1},
                             {204, 1},
                             {kSecond, 1 << 16},
                             {kSecond + 4, 400},
                             {kSecond + 8, 0x81000000},
                             {kSecond + 12, 16},
                             {kSecond + 16, 0x100},
                             {kSecond + 26, 16 << 16 | 40},
                             {kSecond + 36, 0x01000100}}));
    add(borrows ? 1 : KO_TITLE_DVDA_ATS + 1, borrows ? KO_FILE_DVD_VTS_TITLE_VOB : KO_FILE_DVDA_ATS_AOB, objects);
  }
  return seeds;
}

const Target kPreparedDvd("dvd_prepared", RunPreparedDvd, PreparedDvdSeeds);
const Target kVideoCd("vcd_stream", RunVideoCd, VideoCdSeeds);
const Target kDvd("dvd_stream", RunDvd, DvdSeeds);
const Target kPreparedVideoCd("vcd_prepared", RunPreparedVideoCd, PreparedVideoCdSeeds);

}  // namespace
}  // namespace ko::test
