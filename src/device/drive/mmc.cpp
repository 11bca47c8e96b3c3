#include "device/drive/mmc.h"

#include "base/byte_reader.h"
#include "base/scope_exit.h"
#include "device/dev_session.h"
#include "platform/text.h"

namespace ko {
namespace {

enum class Opcode : uint8_t {
  TestUnitReady = 0x00,
  FormatUnit = 0x04,
  Inquiry = 0x12,
  StartStopUnit = 0x1B,
  PreventMediumRemoval = 0x1E,
  ReadFormatCapacities = 0x23,
  ReadCapacity = 0x25,
  Read = 0x28,
  Write = 0x2A,
  SynchronizeCache = 0x35,
  ReadDefectData = 0x37,
  ReadSubChannel = 0x42,
  ReadToc = 0x43,
  GetConfiguration = 0x46,
  ReadDiscInformation = 0x51,
  ReadTrackInformation = 0x52,
  ReserveTrack = 0x53,
  ModeSelect = 0x55,
  ModeSense = 0x5A,
  CloseTrackSession = 0x5B,
  ReadBufferCapacity = 0x5C,
  SendCueSheet = 0x5D,
  Blank = 0xA1,
  GetPerformance = 0xAC,
  ReadDiscStructure = 0xAD,
  SetStreaming = 0xB6,
  SetCdSpeed = 0xBB,
  ReadCd = 0xBE,
  SendDiscStructure = 0xBF,
};

// ---- The shapes of the command descriptor blocks

struct ShortCdb {
  Opcode opcode;
  uint8_t flags;
  uint8_t reserved[2];
  uint8_t parameter;
  uint8_t control;
};

struct AddressCdb {
  Opcode opcode;
  uint8_t flags;
  Be32 address;
  uint8_t reserved;
  Be16 length;
  uint8_t control;
};

struct SelectorCdb {
  Opcode opcode;
  uint8_t flags;
  uint8_t selector;
  uint8_t format;
  Be16 logicalTrack;
  uint8_t cdTrack;
  Be16 length;
  uint8_t control;
};

struct ReserveTrackCdb {
  Opcode opcode = Opcode::ReserveTrack;
  uint8_t reserved[4];
  Be32 blocks;
  uint8_t control;
};

struct LongCdb {
  Opcode opcode;
  uint8_t flags;
  Be32 address;
  uint8_t layer;
  uint8_t format;
  Be16 length;
  uint8_t type;
  uint8_t control;
};

struct SetStreamingCdb {
  Opcode opcode = Opcode::SetStreaming;
  uint8_t reserved[8];
  Be16 length;
  uint8_t control;
};

struct SetCdSpeedCdb {
  Opcode opcode = Opcode::SetCdSpeed;
  uint8_t rotationControl;
  Be16 readSpeed;
  Be16 writeSpeed;
  uint8_t reserved[6];
};

struct ReadCdCdb {
  Opcode opcode = Opcode::ReadCd;
  uint8_t expectedType;
  Be32 address;
  Be24 count;
  CdFields fields;
  uint8_t subChannel;
  uint8_t control;
};

static_assert(sizeof(ShortCdb) == 6);
static_assert(sizeof(AddressCdb) == 10 && sizeof(SelectorCdb) == 10 && sizeof(ReserveTrackCdb) == 10);
static_assert(sizeof(LongCdb) == 12 && sizeof(SetStreamingCdb) == 12 && sizeof(SetCdSpeedCdb) == 12 &&
              sizeof(ReadCdCdb) == 12);

// ---- What goes with them

// In front of most answers. The length does not count itself.
struct DataHeader {
  Be16 length;
  uint8_t reserved[2];
};

struct LongDataHeader {
  Be32 length;
  uint8_t reserved[4];
};

struct ModeHeader {
  Be16 length;
  uint8_t reserved[4];
  Be16 blockDescriptorLength;
};

struct ModePageHeader {
  static constexpr uint8_t kCodeMask = 0x3F;

  uint8_t code;
  uint8_t length;
};

constexpr uint8_t kWriteParametersPage = 0x05;
constexpr uint8_t kCapabilitiesPage = 0x2A;

constexpr uint32_t kCommandSeconds = 60;
constexpr uint32_t kRecordingSeconds = 60 * 60;  // closing a double-layer disc may have to fill a layer
constexpr uint32_t kFormattingSeconds = 8 * 60 * 60;

// The sense of a drive that will be ready if one waits.
constexpr DevStatus kBecomingReady = SenseStatus(SenseKey::NotReady, 0x04, 0x01);
constexpr DevStatus kFormatInProgress = SenseStatus(SenseKey::NotReady, 0x04, 0x04);
constexpr DevStatus kOperationInProgress = SenseStatus(SenseKey::NotReady, 0x04, 0x07);
constexpr DevStatus kLongWriteInProgress = SenseStatus(SenseKey::NotReady, 0x04, 0x08);

bool IsStillWorking(DevStatus status) {
  return IsOneOf(status, kFormatInProgress, kOperationInProgress, kLongWriteInProgress);
}

// Pauses between attempts: briefly at first, as a recording drive that is kept waiting empties its buffer.
class Patience {
 public:
  Patience(uint32_t seconds, uint32_t longestPause) : seconds_(seconds), longestPause_(longestPause) {}

  // False when the time is up.
  bool Wait() {
    const uint64_t now = CsGetMilliseconds();
    if (deadline_ == 0) deadline_ = now + uint64_t{seconds_} * kMillisecondsPerSecond;
    if (now >= deadline_) return false;
    CsSleep(pause_);
    pause_ = std::min(2 * pause_, longestPause_);
    return true;
  }

 private:
  uint32_t seconds_;
  uint32_t longestPause_;
  uint32_t pause_ = 1;
  uint64_t deadline_ = 0;
};

Be16 LengthOf(Bytes data) { return static_cast<uint16_t>(data.size()); }

// Cuts an answer to the length that it claims.
void Trim(ByteVector& answer) {
  answer.resize(std::min<uint64_t>(answer.size(), sizeof(Be32) + uint64_t{*LoadAt<Be32>(answer)}));
}

}  // namespace

bool FormatCapacities::IsUnformatted() const {
  constexpr uint8_t kKindMask = 0x03;
  return (current.type & kKindMask) == Raw(CapacityKind::Unformatted);
}

const CapacityDescriptor* FormatCapacities::Find(FormatType type) const {
  const auto found = std::ranges::find(formats, type, &CapacityDescriptor::formatType);
  return found == formats.end() ? nullptr : &*found;
}

DevStatus Mmc::Run(const ScsiCommand& command, Effect effect, size_t& transferred) {
  constexpr uint32_t kLongestPause = 16;
  for (Patience patience(command.timeoutSeconds, kLongestPause);;) {
    const DevStatus status =
        effect == Effect::AltersDisc ? drive_->Record(command, transferred) : drive_->Execute(command, transferred);
    if (!IsStillWorking(status) || !patience.Wait()) return status;
  }
}

DevStatus Mmc::Ask(Bytes cdb, MutableBytes answer) {
  FillBytes(answer);
  size_t transferred = 0;
  return Run({.cdb = cdb, .in = answer, .timeoutSeconds = kCommandSeconds}, Effect::None, transferred);
}

DevStatus Mmc::Fetch(Bytes cdb, MutableBytes sectors) {
  size_t transferred = 0;
  KO_TRY(Run({.cdb = cdb, .in = sectors, .timeoutSeconds = kCommandSeconds}, Effect::None, transferred));
  return transferred == sectors.size() ? DevStatus::Ok : DevStatus::IoError;
}

DevStatus Mmc::Tell(Bytes cdb, Bytes data) {
  size_t transferred = 0;
  return Run({.cdb = cdb, .out = data, .timeoutSeconds = kCommandSeconds}, Effect::None, transferred);
}

DevStatus Mmc::Alter(Bytes cdb, Bytes data) {
  size_t transferred = 0;
  KO_TRY(Run({.cdb = cdb, .out = data, .timeoutSeconds = kRecordingSeconds}, Effect::AltersDisc, transferred));
  return transferred == data.size() ? DevStatus::Ok : DevStatus::IoError;
}

DevStatus Mmc::AlterInBackground(Window window, Bytes cdb, Bytes data) {
  KO_TRY(Alter(cdb, data));
  drive_->ExpectMediumChange(true);
  const ScopeExit done([&] { drive_->ExpectMediumChange(false); });
  return Poll(window, kFormattingSeconds);
}

DevStatus Mmc::Poll(Window window, uint32_t seconds) {
  constexpr uint32_t kLongestPause = 100;
  for (Patience patience(seconds, kLongestPause);; PumpWindowMessages(window)) {
    const DevStatus status = TestUnitReady();
    const bool passing =
        IsStillWorking(status) || status == kBecomingReady || SenseKeyOf(status) == SenseKey::UnitAttention;
    if (!passing || !patience.Wait()) return status;
  }
}

// ---- The drive

DevStatus Mmc::TestUnitReady() {
  const ShortCdb cdb{Opcode::TestUnitReady};
  size_t transferred = 0;
  return drive_->Execute({.cdb = AsBytes(cdb), .timeoutSeconds = kCommandSeconds}, transferred);
}

DevStatus Mmc::ClearNotices() {
  constexpr int kMostNotices = 8;
  DevStatus status = TestUnitReady();
  for (int count = 0; count < kMostNotices && SenseKeyOf(status) == SenseKey::UnitAttention; ++count) {
    status = TestUnitReady();
  }
  return status;
}

DevStatus Mmc::WaitUntilReady(Window window) { return Poll(window, kCommandSeconds); }

DevStatus Mmc::Inquiry(InquiryData& data) {
  return Ask(AsBytes(ShortCdb{.opcode = Opcode::Inquiry, .parameter = sizeof(data)}), AsMutableBytes(data));
}

DevStatus Mmc::GetConfiguration(MmcFeatures& features) {
  ByteVector answer(4 * kKiB);
  KO_TRY(Ask(AsBytes(AddressCdb{.opcode = Opcode::GetConfiguration, .length = LengthOf(answer)}), answer));
  Trim(answer);
  features = MmcFeatures(std::move(answer));
  return DevStatus::Ok;
}

DevStatus Mmc::SenseModePage(uint8_t code, ByteVector& page) {
  constexpr uint8_t kNoBlockDescriptors = 0x08;
  uint8_t answer[252];
  const SelectorCdb cdb{
      .opcode = Opcode::ModeSense, .flags = kNoBlockDescriptors, .selector = code, .length = sizeof(answer)};
  KO_TRY(Ask(AsBytes(cdb), answer));
  ByteReader reader(answer);
  reader.Skip(reader.Read<ModeHeader>().blockDescriptorLength);
  const auto header = reader.Read<ModePageHeader>();
  if ((header.code & ModePageHeader::kCodeMask) != code) return kInvalidField;
  const Bytes data = Slice(reader.rest(), 0, header.length);
  page.assign(data.begin(), data.end());
  return DevStatus::Ok;
}

DevStatus Mmc::GetCapabilitiesPage(CapabilitiesPage& page) {
  page = {};
  ByteVector data;
  KO_TRY(SenseModePage(kCapabilitiesPage, data));
  CopyBytes(AsMutableBytes(page), data);
  return DevStatus::Ok;
}

DevStatus Mmc::ReadBufferCapacity(BufferCapacityData& buffer) {
  return Ask(AsBytes(AddressCdb{.opcode = Opcode::ReadBufferCapacity, .length = sizeof(buffer)}),
             AsMutableBytes(buffer));
}

DevStatus Mmc::MoveTray(bool load) {
  constexpr uint8_t kEject = 0x02;
  constexpr uint8_t kLoad = 0x03;
  return Tell(AsBytes(ShortCdb{.opcode = Opcode::StartStopUnit, .parameter = load ? kLoad : kEject}));
}

DevStatus Mmc::LockTray(bool locked) {
  return Tell(AsBytes(ShortCdb{.opcode = Opcode::PreventMediumRemoval, .parameter = locked}));
}

DevStatus Mmc::GetWriteSpeeds(std::vector<WriteSpeedDescriptor>& speeds) {
  constexpr uint8_t kWriteSpeeds = 0x03;
  constexpr uint16_t kMostDescriptors = 32;
  ByteVector answer(sizeof(LongDataHeader) + kMostDescriptors * sizeof(WriteSpeedDescriptor));
  KO_TRY(Ask(AsBytes(LongCdb{.opcode = Opcode::GetPerformance, .length = kMostDescriptors, .type = kWriteSpeeds}),
             answer));
  Trim(answer);
  ByteReader reader(answer);
  reader.Skip(sizeof(LongDataHeader));
  while (reader.Peek<WriteSpeedDescriptor>()) speeds.push_back(reader.Read<WriteSpeedDescriptor>());
  return DevStatus::Ok;
}

DevStatus Mmc::SetCdSpeed(const WriteSpeedDescriptor& speed) {
  constexpr uint16_t kFastest = 0xFFFF;
  return Tell(AsBytes(SetCdSpeedCdb{.rotationControl = speed.rotationControl(),
                                    .readSpeed = kFastest,
                                    .writeSpeed = Saturate<uint16_t>(speed.writeSpeed)}));
}

DevStatus Mmc::SetStreaming(const WriteSpeedDescriptor& speed) {
  // 6.39.3.1: kilobytes in so many milliseconds.
  const struct {
    uint8_t flags;
    uint8_t reserved[3];
    Be32 startAddress;
    Be32 endAddress;
    Be32 readSize;
    Be32 readTime;
    Be32 writeSize;
    Be32 writeTime;
  } performance{.flags = speed.flags,
                .endAddress = speed.endAddress,
                .readSize = speed.readSpeed,
                .readTime = kMillisecondsPerSecond,
                .writeSize = speed.writeSpeed,
                .writeTime = kMillisecondsPerSecond};
  return Tell(AsBytes(SetStreamingCdb{.length = sizeof(performance)}), AsBytes(performance));
}

// ---- The disc

DevStatus Mmc::ReadDiscInformation(DiscInformation& disc) {
  return Ask(AsBytes(AddressCdb{.opcode = Opcode::ReadDiscInformation, .length = sizeof(disc)}), AsMutableBytes(disc));
}

DevStatus Mmc::ReadTrackInformation(uint32_t number, TrackInformation& track) {
  constexpr uint8_t kByTrackNumber = 0x01;
  const AddressCdb cdb{
      .opcode = Opcode::ReadTrackInformation, .flags = kByTrackNumber, .address = number, .length = sizeof(track)};
  const DevStatus status = Ask(AsBytes(cdb), AsMutableBytes(track));
  return status == kNoStandardCommand ? ReadTrackFromToc(number, track) : status;
}

DevStatus Mmc::ReadTrackFromToc(uint32_t number, TrackInformation& track) {
  track = {};
  // Of an open disc the table holds only what is closed, and of several sessions it does not tell where each ends.
  DiscInformation disc;
  KO_TRY(ReadDiscInformation(disc));
  if (disc.status() != DiscStatus::Finalised || disc.sessions() != 1) return kNoStandardCommand;
  // As a drive answers for a track that the disc does not have.
  if (number == 0 || number > kMaxTracks) return kInvalidField;

  uint8_t answer[sizeof(DataHeader) + (kMaxTracks + 1) * sizeof(TocTrack)];
  KO_TRY(ReadToc(TocFormat::Tracks, answer));
  ByteReader reader(Slice(Bytes(answer), 0, sizeof(DataHeader::length) + LoadAt<DataHeader>(answer)->length));
  reader.Skip(sizeof(DataHeader));
  std::optional<TocTrack> found;
  std::optional<TocTrack> next;
  while (!next && reader.Peek<TocTrack>()) {
    const auto entry = reader.Read<TocTrack>();
    if (found) next = entry;
    if (entry.number == number) found = entry;
  }
  if (!next) return kInvalidField;

  // Behind the last track, the drive's last readable block is the better guide.
  uint32_t end = next->start;
  if (CapacityData capacity; next->number == TocTrack::kLeadOut && !Failed(ReadCapacity(capacity))) {
    end = std::min(end, SaturatingSum(capacity.lastBlock, 1));
  }
  const uint32_t size = Remainder(end, found->start);
  track.length = sizeof(track) - sizeof(track.length);
  track.number = static_cast<uint8_t>(number);
  track.session = 1;
  track.trackMode = found->control();
  track.flags = static_cast<TrackFlags>(CdDataMode::Unknown);
  track.addresses = TrackAddresses::LastRecordedValid;
  track.start = found->start;
  track.size = size;
  track.lastRecorded = found->start + Remainder(size, 1);
  return DevStatus::Ok;
}

DevStatus Mmc::ReadCapacity(CapacityData& capacity) {
  return Ask(AsBytes(AddressCdb{Opcode::ReadCapacity}), AsMutableBytes(capacity));
}

DevStatus Mmc::ReadFormatCapacities(MutableBytes answer) {
  return Ask(AsBytes(AddressCdb{.opcode = Opcode::ReadFormatCapacities, .length = LengthOf(answer)}), answer);
}

DevStatus Mmc::ReadFormatCapacities(FormatCapacities& capacities) {
  uint8_t answer[252];
  KO_TRY(ReadFormatCapacities(answer));
  ByteReader list(Slice(Bytes(answer), sizeof(CapacityListHeader), LoadAt<CapacityListHeader>(answer)->listLength));
  capacities = {.current = list.Read<CapacityDescriptor>()};
  while (list.Peek<CapacityDescriptor>()) capacities.formats.push_back(list.Read<CapacityDescriptor>());
  return DevStatus::Ok;
}

DevStatus Mmc::ReadToc(TocFormat format, MutableBytes answer) {
  // Many drives stumble when asked for much more than they have, so the length comes first.
  DataHeader header;
  SelectorCdb cdb{.opcode = Opcode::ReadToc, .selector = Raw(format), .length = sizeof(header)};
  KO_TRY(Ask(AsBytes(cdb), AsMutableBytes(header)));
  FillBytes(answer);
  answer = Slice(answer, 0, Saturate<uint16_t>(sizeof(header.length) + header.length));
  cdb.length = LengthOf(answer);
  return Ask(AsBytes(cdb), answer);
}

DevStatus Mmc::ReadDiscStructure(MediumType type, DiscStructure format, MutableBytes data, uint32_t address,
                                 uint8_t layer) {
  ByteVector answer(Saturate<uint16_t>(RoundUp(sizeof(DataHeader) + data.size(), sizeof(DataHeader))));
  const LongCdb cdb{.opcode = Opcode::ReadDiscStructure,
                    .flags = IsBluRay(type),
                    .address = address,
                    .layer = layer,
                    .format = Raw(format),
                    .length = LengthOf(answer)};
  KO_TRY(Ask(AsBytes(cdb), answer));
  FillBytes(data);
  CopyBytes(data, Slice(Bytes(answer), sizeof(DataHeader)));
  return DevStatus::Ok;
}

DevStatus Mmc::ReadSubChannelCode(uint8_t format, uint8_t track, size_t length, std::string& text) {
  constexpr uint8_t kSubChannelQ = 0x40;
  struct {
    uint8_t header[8];
    SubChannelCode code;
  } answer;
  const SelectorCdb cdb{.opcode = Opcode::ReadSubChannel,
                        .selector = kSubChannelQ,
                        .format = format,
                        .cdTrack = track,
                        .length = sizeof(answer)};
  KO_TRY(Ask(AsBytes(cdb), AsMutableBytes(answer)));
  const std::string_view code = TextOf(answer.code.text).substr(0, length);
  // Pressed discs without a code often carry zeros in its place.
  const bool present =
      (answer.code.flags & SubChannelCode::kValid) && code.size() == length && code.find_first_not_of('0') != code.npos;
  text = present ? code : "";
  return DevStatus::Ok;
}

DevStatus Mmc::ReadCatalogNumber(std::string& text) {
  constexpr uint8_t kCatalogNumber = 0x02;
  return ReadSubChannelCode(kCatalogNumber, 0, kCatalogNumberLength, text);
}

DevStatus Mmc::ReadIsrc(uint8_t track, std::string& text) {
  constexpr uint8_t kIsrc = 0x03;
  return ReadSubChannelCode(kIsrc, track, kIsrcLength, text);
}

DevStatus Mmc::CountDefects(bool primary, uint32_t& count) {
  constexpr uint8_t kPrimaryList = 0x10;
  constexpr uint8_t kGrownList = 0x08;
  struct {
    uint8_t flags[2];
    Be16 listLength;
  } header;
  const SelectorCdb cdb{
      .opcode = Opcode::ReadDefectData, .selector = primary ? kPrimaryList : kGrownList, .length = sizeof(header)};
  KO_TRY(Ask(AsBytes(cdb), AsMutableBytes(header)));
  count = header.listLength / sizeof(Be32);
  return DevStatus::Ok;
}

// ---- Sectors

DevStatus Mmc::Read(uint32_t address, uint32_t count, MutableBytes sectors) {
  return Fetch(AsBytes(AddressCdb{.opcode = Opcode::Read, .address = address, .length = static_cast<uint16_t>(count)}),
               sectors);
}

DevStatus Mmc::ReadCd(uint32_t address, uint32_t count, CdFields fields, MutableBytes sectors) {
  return Fetch(AsBytes(ReadCdCdb{.address = address, .count = count, .fields = fields}), sectors);
}

DevStatus Mmc::ReadSubChannelQ(uint32_t address, SubChannelQ& q) {
  constexpr uint8_t kFormattedQ = 0x02;
  // Not every drive delivers the sub-channel alone.
  struct {
    uint8_t sector[kRawSectorSize];
    SubChannelQ q;
  } answer;
  const ReadCdCdb cdb{.address = address, .count = 1, .fields = CdFields::Raw, .subChannel = kFormattedQ};
  KO_TRY(Fetch(AsBytes(cdb), AsMutableBytes(answer)));
  q = answer.q;
  return DevStatus::Ok;
}

// ---- Recording

DevStatus Mmc::SetWriteParameters(const WriteParameters& parameters) {
  constexpr uint8_t kPageFormat = 0x10;
  // The page must go back at the length that this drive gives it.
  ByteVector page;
  KO_TRY(SenseModePage(kWriteParametersPage, page));
  CopyBytes(page, AsBytes(parameters));
  ByteVector list;
  Append(list, ModeHeader{});
  Append(list, ModePageHeader{kWriteParametersPage, static_cast<uint8_t>(page.size())});
  AppendBytes(list, page);
  KO_TRY(Tell(AsBytes(AddressCdb{.opcode = Opcode::ModeSelect, .flags = kPageFormat, .length = LengthOf(list)}), list));

  // A drive that has quietly kept its own idea of this bit would ruin a disc, or leave one blank.
  KO_TRY(SenseModePage(kWriteParametersPage, page));
  const bool obeyed = !page.empty() && ((page[0] ^ parameters.writeType) & WriteParameters::kTestWrite) == 0;
  return obeyed ? DevStatus::Ok : DevStatus::NotPossible;
}

DevStatus Mmc::SendCueSheet(Bytes sheet) {
  if (sheet.size() > UINT16_MAX) return DevStatus::BadParameter;
  return Alter(AsBytes(AddressCdb{.opcode = Opcode::SendCueSheet, .length = LengthOf(sheet)}), sheet);
}

DevStatus Mmc::SendLayerBoundary(uint32_t layer0Blocks) {
  const struct {
    DataHeader header;
    LayerBoundary boundary;
  } data{{.length = sizeof(data) - sizeof(DataHeader::length)}, {.layer0Blocks = layer0Blocks}};
  const LongCdb cdb{
      .opcode = Opcode::SendDiscStructure, .format = Raw(DiscStructure::LayerBoundary), .length = sizeof(data)};
  return Alter(AsBytes(cdb), AsBytes(data));
}

DevStatus Mmc::ReserveTrack(uint32_t blocks) { return Alter(AsBytes(ReserveTrackCdb{.blocks = blocks})); }

DevStatus Mmc::Write(uint32_t address, uint32_t count, Bytes sectors) {
  return Alter(AsBytes(AddressCdb{.opcode = Opcode::Write, .address = address, .length = static_cast<uint16_t>(count)}),
               sectors);
}

DevStatus Mmc::SynchronizeCache() { return Alter(AsBytes(AddressCdb{Opcode::SynchronizeCache})); }

DevStatus Mmc::Close(CloseFunction function, uint32_t track) {
  const SelectorCdb cdb{
      .opcode = Opcode::CloseTrackSession, .selector = Raw(function), .logicalTrack = static_cast<uint16_t>(track)};
  return AlterInBackground(nullptr, AsBytes(cdb));
}

DevStatus Mmc::Blank(Window window, EraseKind kind, uint32_t address) {
  constexpr uint8_t kImmediate = 0x10;
  const LongCdb cdb{.opcode = Opcode::Blank, .flags = static_cast<uint8_t>(kImmediate | Raw(kind)), .address = address};
  return AlterInBackground(window, AsBytes(cdb));
}

DevStatus Mmc::FormatUnit(Window window, const CapacityDescriptor& format) {
  constexpr uint8_t kWithFormatDescriptor = 0x11;
  constexpr uint8_t kImmediate = 0x02;
  const struct {
    uint8_t reserved;
    uint8_t flags;
    Be16 length;
    CapacityDescriptor format;
  } list{.flags = kImmediate, .length = sizeof(format), .format = format};
  return AlterInBackground(window, AsBytes(ShortCdb{Opcode::FormatUnit, kWithFormatDescriptor}), AsBytes(list));
}

}  // namespace ko
