// The entry points of libFuzzer. KODEON_FUZZ_TARGET names the target; `fuzz --seeds FOLDER [TARGET...]` writes the
// seeds of each target into a subfolder of its name instead.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <tuple>

#include "base/byte_reader.h"
#include "base/file_time.h"
#include "base/numbers.h"
#include "base/sector.h"
#include "fuzz/length_fields.h"
#include "fuzz/target.h"
#include "platform/file.h"
#include "runtime/library.h"
#include "support/environment.h"
#include "support/recorder.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);
extern "C" __thread uintptr_t __sancov_lowest_stack;

namespace ko::test {
namespace {

constexpr rlim_t kLargestFile = 32 * kMiB;
constexpr size_t kLargestContents = 4 * kMiB;

using Random = std::minstd_rand;

struct PieceHeader {
  Le32 key;
  Le32 size;
  uint8_t fixed;
};

std::map<std::string, const Target*>& Targets() {
  static std::map<std::string, const Target*> targets;
  return targets;
}

const Target* chosen = nullptr;

// One walk over the headers counts the pieces, so that the list of pieces is allocated once.
Input Decode(Bytes bytes) {
  ByteReader counter(bytes);
  counter.Skip(sizeof(Le32));
  size_t count = 0;
  for (; counter.remaining() >= sizeof(PieceHeader); ++count) {
    counter.Skip(std::min<size_t>(counter.Read<PieceHeader>().size, counter.remaining()));
  }
  ByteReader reader(bytes);
  Input input{reader.Read<Le32>()};
  input.pieces.reserve(count);
  while (reader.remaining() >= sizeof(PieceHeader)) {
    const auto header = reader.Read<PieceHeader>();
    const Bytes contents = reader.Take(std::min<size_t>(header.size, reader.remaining()));
    input.pieces.push_back({header.key, {contents.begin(), contents.end()}, header.fixed != 0});
  }
  return input;
}

ByteVector Encode(const Input& input) {
  size_t size = sizeof(Le32);
  for (const Piece& piece : input.pieces) size += sizeof(PieceHeader) + piece.bytes.size();
  ByteVector bytes;
  bytes.reserve(size);
  Append(bytes, Le32(input.variant));
  for (const Piece& piece : input.pieces) {
    Append(bytes, PieceHeader{piece.key, static_cast<uint32_t>(piece.bytes.size()), piece.fixed});
    AppendBytes(bytes, piece.bytes);
  }
  return bytes;
}

void MutateInPlace(MutableBytes bytes) {
  if (!bytes.empty()) LLVMFuzzerMutate(bytes.data(), bytes.size(), bytes.size());
}

// The forms in which discs store numbers; ISO 9660 stores its lengths, addresses and counts in both byte orders
// (ECMA-119 7.2.3, 7.3.3).
enum class NumberForm { Le16, Be16, Le32, Be32, Both16, Both32 };
constexpr NumberForm kForms[] = {NumberForm::Le16, NumberForm::Be16,   NumberForm::Le32,
                                 NumberForm::Be32, NumberForm::Both16, NumberForm::Both32};

// Nothing where the two halves of a number in both byte orders differ.
std::optional<uint32_t> LoadNumber(Bytes bytes, NumberForm form) {
  const auto load = [&]<class Stored>(Stored) -> std::optional<uint32_t> { return LoadAt<Stored>(bytes); };
  const auto loadBoth = [&]<class Stored>(Stored) -> std::optional<uint32_t> {
    const auto both = LoadAt<Stored>(bytes);
    if (!both || both->little != both->big.value()) return std::nullopt;
    return both->value();
  };
  switch (form) {
    case NumberForm::Le16: return load(Le16());
    case NumberForm::Be16: return load(Be16());
    case NumberForm::Le32: return load(Le32());
    case NumberForm::Be32: return load(Be32());
    case NumberForm::Both16: return loadBoth(Both16());
    case NumberForm::Both32: return loadBoth(Both32());
  }
  return std::nullopt;
}

void StoreNumber(MutableBytes bytes, NumberForm form, uint32_t value) {
  const auto narrow = static_cast<uint16_t>(value);
  switch (form) {
    case NumberForm::Le16: StoreAt(bytes, 0, Le16(narrow)); break;
    case NumberForm::Be16: StoreAt(bytes, 0, Be16(narrow)); break;
    case NumberForm::Le32: StoreAt(bytes, 0, Le32(value)); break;
    case NumberForm::Be32: StoreAt(bytes, 0, Be32(value)); break;
    case NumberForm::Both16: StoreAt(bytes, 0, Both16(narrow)); break;
    case NumberForm::Both32: StoreAt(bytes, 0, Both32(value)); break;
  }
}

// The offsets of numbers in this form that are certainly numbers: those in both byte orders, other than 0.
std::vector<size_t> BothEndianNumbers(Bytes bytes, NumberForm form) {
  std::vector<size_t> offsets;
  for (size_t offset = 0; offset < bytes.size(); ++offset) {
    if (LoadNumber(Slice(bytes, offset), form).value_or(0) != 0) offsets.push_back(offset);
  }
  return offsets;
}

// Where sums wrap, limits are met and records are cut: a constant, or a value near the number that stood there (a
// length cut short by a few bytes or by a record), near a whole sector, or near the size of a piece (where the bytes
// of a record or a list end).
uint32_t EdgeValue(uint32_t old, const Input& input, Random& random) {
  constexpr uint32_t kEdges[] = {0, 16, 100, 256, 2048, 1 << 15, 1 << 16, 1 << 21, 1 << 30, 1U << 31, 0U - 2048};
  const uint32_t step = 1 + random() % (random() % 2 == 0 ? 8 : 256);
  const uint32_t near = random() % 2 == 0 ? step : 0U - step;
  switch (random() % 6) {
    case 0:
    case 1: return old + near;
    case 2: return RoundDown(old, uint32_t{kDataSectorSize}) + near;
    case 3: return static_cast<uint32_t>(input.pieces[random() % input.pieces.size()].bytes.size()) + near;
    case 4: return random() % 2 == 0 ? old * 2 : old / 2;
    default: return kEdges[random() % std::size(kEdges)] + random() % 3 - 1;
  }
}

// Over a number found in the sector of the piece around the offset, or at the offset in any form.
void PlantEdgeValue(const Input& input, ByteVector& bytes, size_t offset, Random& random) {
  NumberForm form = kForms[random() % std::size(kForms)];
  if (random() % 4 != 0) {
    // Lengths and addresses have 32 bits, sequence numbers and sizes of blocks 16.
    const NumberForm both = random() % 4 == 0 ? NumberForm::Both16 : NumberForm::Both32;
    const size_t sector = RoundDown(offset, kDataSectorSize);
    if (const auto found = BothEndianNumbers(Slice(Bytes(bytes), sector, kDataSectorSize), both); !found.empty()) {
      offset = sector + found[random() % found.size()];
      form = both;
    }
  }
  const MutableBytes field = Slice(MutableBytes(bytes), offset);
  StoreNumber(field, form, EdgeValue(LoadNumber(field, form).value_or(0), input, random));
}

// The piece ends where the field that counts its rest says, or, half the time where the field pads, what the field no
// longer counts becomes padding: a packet shortened so keeps its pack whole, and one whose payload it empties reaches
// the readers that take only whole packs.
void CutToField(ByteVector& bytes, size_t offset, size_t width, uint32_t stored, bool pads, Random& random) {
  const size_t room = bytes.size() - std::min(bytes.size(), offset + width);
  if (stored >= room) return;
  const size_t end = bytes.size() - (room - stored);
  if (!pads || random() % 2 != 0 || !FillWithPadding(Slice(MutableBytes(bytes), end))) bytes.resize(end);
}

// Fields of one kind: lengths of one form, or indexes into tables of one size. A piece holds hundreds of some kinds and
// one field of others: half the time a kind is chosen first, so that a rare one is planted as often as a common one,
// and half the time a field among all, so that the common ones keep their share.
using FieldKind = std::tuple<bool, uint32_t, FieldWidth, uint32_t, uint8_t, bool, bool, bool, uint8_t>;

FieldKind KindOf(const LengthField& field) {
  const uint32_t table = field.selects && !field.ownBound ? field.bound : 0;
  return {field.selects,         table,       field.width,    field.mask, field.shift, field.countsRest,
          field.end.has_value(), field.inKey, field.structure};
}

// A piece's key read as a field: the low half selects, where pieces are files, the file's type in its title, and where
// they are replies, the repeat of a command.
LengthField KeyField(const Piece& piece) {
  constexpr uint32_t kKeyIndex = UINT16_MAX;
  return {.width = FieldWidth::Le32,
          .bound = piece.key & kKeyIndex,
          .mask = kKeyIndex,
          .selects = true,
          .ownBound = true,
          .inKey = true};
}

// Over one of the length fields of the input's pieces: the length that claims all the room there is, a little more or
// less than that, or a little more or less than it was. Or over a field that selects an entry: the first, the last,
// one or two behind the table, or the largest number that the field holds.
bool PlantLength(Input& input, Random& random) {
  std::vector<LengthField> fields;
  std::vector<Piece*> owners;  // of each field
  size_t keys = 0;
  for (Piece& piece : input.pieces) {
    if (piece.fixed) continue;
    FindLengthFields(piece.key, piece.bytes, fields);
    // A key of 0 selects nothing: the pieces of a stream, which follow one another, all have it.
    if (piece.key != 0) {
      fields.push_back(KeyField(piece));
      ++keys;
    }
    owners.resize(fields.size(), &piece);
  }
  if (fields.size() == keys) return false;
  size_t chosen = random() % fields.size();
  if (random() % 2 == 0) {
    std::map<FieldKind, std::vector<size_t>> kinds;
    for (size_t index = 0; index < fields.size(); ++index) kinds[KindOf(fields[index])].push_back(index);
    const auto& ofKind = std::next(kinds.begin(), static_cast<ptrdiff_t>(random() % kinds.size()))->second;
    chosen = ofKind[random() % ofKind.size()];
  }
  Piece* const piece = owners[chosen];
  const LengthField& field = fields[chosen];
  const MutableBytes bytes = field.inKey ? AsMutableBytes(piece->key) : MutableBytes(piece->bytes);
  const uint32_t step = 1 + random() % (random() % 4 == 0 ? 256 : 4);
  const uint32_t old = LoadField(bytes, field);
  const uint32_t lengths[] = {field.bound, field.bound + step, field.bound - step, old + step, old - step, field.mask};
  // The entry one behind the table, which a comparison by <= in place of < takes, has the largest share.
  const uint32_t indexes[] = {0,           field.bound - 1, field.bound,     field.bound,
                              field.bound, field.bound + 1, field.bound + 2, LargestOf(field)};
  StoreField(bytes, field,
             field.selects ? indexes[random() % std::size(indexes)] : lengths[random() % std::size(lengths)]);
  const uint32_t stored = LoadField(bytes, field);
  if (field.countsRest) CutToField(piece->bytes, field.offset, WidthOf(field), stored, field.padsRest, random);
  if (const auto& end = field.end) {
    const LengthField partner{.offset = end->offset, .width = end->width};
    StoreField(piece->bytes, partner, end->headerSize + stored * end->entrySize - 1 + random() % (end->slack + 1));
    if (end->countsRest) {
      CutToField(piece->bytes, partner.offset, WidthOf(partner), LoadField(piece->bytes, partner), end->padsRest,
                 random);
    }
  }
  return true;
}

// Most mutations keep the size, and half of those go to the piece's head, where its fields tend to be.
void Mutate(Input& input, Random& random) {
  constexpr size_t kWindow = 32;
  auto& pieces = input.pieces;
  if (pieces.empty()) pieces.emplace_back();
  auto piece = pieces.begin() + random() % pieces.size();
  while (piece->fixed && piece + 1 != pieces.end()) piece += 1 + random() % (pieces.end() - piece - 1);
  if (piece->fixed) return;

  ByteVector& bytes = piece->bytes;
  const size_t size = bytes.size();
  const size_t offset = random() % ((random() % 2 == 0 ? size : std::min(size, kWindow)) + 1);
  const MutableBytes window = Slice(MutableBytes(bytes), offset, kWindow);
  switch (random() % 24) {
    case 0: MutateInPlace(AsMutableBytes(input.variant)); break;
    case 1:
      // A key that counts or places something moves as a number does.
      random() % 2 == 0 ? MutateInPlace(AsMutableBytes(piece->key))
                        : void(piece->key = EdgeValue(piece->key, input, random));
      break;
    case 2: pieces.erase(piece); break;
    case 3: pieces.insert(pieces.begin() + random() % pieces.size(), Piece(*piece)); break;
    case 4: bytes.resize(offset); break;
    case 5:
    case 6:
      bytes.resize(2 * size + kWindow);
      bytes.resize(LLVMFuzzerMutate(bytes.data(), size, bytes.size()));
      break;
    default:
      if (random() % 2 == 0 && PlantLength(input, random)) break;
      random() % 2 == 0 ? PlantEdgeValue(input, bytes, offset, random) : MutateInPlace(window);
  }
}

// libFuzzer keeps the input that made a run abort, but not one that ends in the trap of gtest's break_on_failure.
class AbortOnFailure : public testing::EmptyTestEventListener {
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.failed()) std::abort();
  }
};

void WriteSeeds(const std::string& folder, const std::vector<std::string>& names) {
  for (const auto& [name, target] : Targets()) {
    if (!names.empty() && std::ranges::find(names, name) == names.end()) continue;
    int number = 0;
    for (const Input& seed : target->seeds()) {
      WriteFileBytes(Format("%s/%s/seed%d", folder.c_str(), name.c_str(), ++number), Encode(seed));
    }
  }
}

// Calls `work` with the stack at the same address whatever the size of the arguments and of the environment, which the
// system stores above the first frame: the library looks at a host's buffers page by page, where a page ends within one
// depends on its address, and the targets' buffers lie on the stack. Without address sanitising of the frame, the
// alloca takes exactly the bytes asked for. The depth of the stack, which libFuzzer counts as a feature of the run
// (SanitizerCoverage's stack-depth tracing keeps its lowest address), is taken as it would be without the padding.
[[gnu::noinline]] __attribute__((no_sanitize("address"))) void OnAlignedStack(const std::function<void()>& work) {
  constexpr uintptr_t kStackAlignment = 64 * 1024;
  const auto padding = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) % kStackAlignment;
  [[maybe_unused]] uint8_t* volatile padded = static_cast<uint8_t*>(__builtin_alloca(padding));
  const uintptr_t lowest = __sancov_lowest_stack;
  __sancov_lowest_stack = UINTPTR_MAX;
  work();
  __sancov_lowest_stack = std::min(lowest, __sancov_lowest_stack + padding);
}

// As a host takes the messages, so that none is written to the log file. Each piece must be a whole text.
int32_t ReadMessage(KoWindow /*window*/, const koMsgInfoW* message) {
  size_t length = 0;
  for (const koMsgPieceW& piece : std::span(message->pPieces, std::max(message->nPieces, 0))) {
    length += std::char_traits<char16_t>::length(piece.pText);
  }
  return static_cast<int32_t>(length != 0);
}

}  // namespace

Target::Target(const char* name, void (*run)(const Input&), Inputs (*seeds)()) : run(run), seeds(seeds) {
  Targets()[name] = this;
}

const TempDir& Scratch() {
  static const TempDir scratch;
  return scratch;
}

Input SparseInput(Bytes file, uint32_t fixedBelow) {
  constexpr uint32_t kGrain = 64;
  constexpr uint32_t kLargestPiece = 512;
  Input input{static_cast<uint32_t>(file.size())};
  bool continues = false;
  for (uint32_t offset = 0; offset < file.size(); offset += kGrain) {
    // A grain of zeros behind the others gives lists room to grow.
    const bool empty = IsAllZero(Slice(file, offset, kGrain));
    if (offset % kLargestPiece == 0) continues = false;
    if (!empty && !continues) input.pieces.push_back({.key = offset, .fixed = offset < fixedBelow});
    if (!empty || continues) AppendBytes(input.pieces.back().bytes, Slice(file, offset, kGrain));
    continues = !empty;
  }
  return input;
}

ByteVector SparseContents(const Input& input) {
  ByteVector contents(std::min<size_t>(input.variant, kLargestContents));
  for (const Piece& piece : input.pieces) CopyBytes(Slice(MutableBytes(contents), piece.key), piece.bytes);
  return contents;
}

std::string WriteSparseFile(std::string_view name, Bytes contents) {
  constexpr size_t kPage = 4096;
  File file;
  bool written = file.Create(Scratch().Host(name)) == FileError::Ok;
  file.MakeSparse();
  written = written && file.SetSize(contents.size()) == FileError::Ok;
  for (size_t offset = 0; offset < contents.size() && written; offset += kPage) {
    const Bytes page = Slice(contents, offset, kPage);
    written = IsAllZero(page) || file.WriteAt(offset, page) == FileError::Ok;
  }
  EXPECT_TRUE(written) << name;
  return Scratch() / name;
}

std::string WriteSparseFile(std::string_view name, const Input& input) {
  const uint64_t size = std::min<uint64_t>(input.variant, kLargestContents);
  File file;
  bool written = file.Create(Scratch().Host(name)) == FileError::Ok;
  file.MakeSparse();
  written = written && file.SetSize(size) == FileError::Ok;
  for (const Piece& piece : input.pieces) {
    const Bytes bytes = Slice(Bytes(piece.bytes), 0, size - std::min<uint64_t>(piece.key, size));
    written = written && (bytes.empty() || file.WriteAt(piece.key, bytes) == FileError::Ok);
  }
  EXPECT_TRUE(written) << name;
  return Scratch() / name;
}

Input Split(Bytes bytes, size_t pieceSize) {
  Input input;
  for (; !bytes.empty(); bytes = Slice(bytes, pieceSize)) {
    AppendBytes(input.pieces.emplace_back().bytes, Slice(bytes, 0, pieceSize));
  }
  return input;
}

ByteVector Concatenated(const Input& input) {
  ByteVector bytes;
  for (const Piece& piece : input.pieces) AppendBytes(bytes, piece.bytes);
  return bytes;
}

void TryToRecord(const Volume& volume, uint32_t medium, bool atOnce) {
  const Recorder recorder(medium);
  if (atOnce) Ignore(RecordSessionAtOnce(recorder.handle()));
  auto space = Sized<koSpaceAndTimeInfo>();
  Ignore(volume.Mount(recorder));
  Ignore(volume.Call(KoVolGetSpaceAndTimeInfo, &space));
  Ignore(volume.Write());
  Ignore(volume.Call(KoVolUnmountDev));
}

}  // namespace ko::test

using namespace ko;
using namespace ko::test;

// The linker puts this in the place of the library's waits.
extern "C" int __wrap_nanosleep(const timespec*, timespec*) { return 0; }

// And these in the place of its clocks and of the number of the calling thread, so that a run does the same whatever
// the hour, the process and the machine's load: the time of day stands still (1 January 2025, 00:00 UTC), each look at
// the clock finds some milliseconds more gone, so that whatever waits for a deadline reaches it after the same number
// of looks, and the names of temporary files, made from both, come in the same order in every run.
constexpr int64_t kStillSecondsFromUnixEpoch = 1'735'689'600;

extern "C" FileTime __wrap__ZN2ko25CsGetSystemTimeAsFileTimeEv() {
  return kUnixEpoch + kStillSecondsFromUnixEpoch * kTicksPerSecond;
}

extern "C" uint32_t __wrap__ZN2ko20CsGetCurrentThreadIdEv() { return 1; }

// The files that the targets write are as old as the clock says, whenever they were written or read. Their inode
// numbers, which the file system counts out to every process that makes files in it, and which the library makes names
// of, are numbered anew for each input in the order in which it first sees them, so that an input that is run again on
// its own sees the same numbers; a file keeps its number while the input runs.
namespace {
std::mutex inodeNumbering;
std::map<std::pair<uint64_t, uint64_t>, uint64_t> inodeNumbers;
}  // namespace

extern "C" int __real_statx(int directory, const char* path, int flags, unsigned mask, struct statx* status);
extern "C" int __wrap_statx(int directory, const char* path, int flags, unsigned mask, struct statx* status) {
  const int result = __real_statx(directory, path, flags, mask, status);
  if (result != 0) return result;
  const statx_timestamp still{.tv_sec = kStillSecondsFromUnixEpoch};
  status->stx_atime = status->stx_btime = status->stx_ctime = status->stx_mtime = still;
  const std::lock_guard lock(inodeNumbering);
  const std::pair identity{uint64_t{status->stx_dev_major} << 32 | status->stx_dev_minor, status->stx_ino};
  status->stx_ino = inodeNumbers.try_emplace(identity, inodeNumbers.size() + 1).first->second;
  return result;
}

extern "C" uint64_t __wrap__ZN2ko17CsGetMillisecondsEv() {
  constexpr uint64_t kMillisecondsALook = 10;
  static uint64_t milliseconds = 0;
  return milliseconds += kMillisecondsALook;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Behind the printer, which reports the failure first.
  testing::UnitTest::GetInstance()->listeners().Append(new AbortOnFailure);
  for (const char* variable : {"KODEON_LOCK_DIR", "XDG_CONFIG_HOME", "TMPDIR"}) {
    SetEnvironment(variable, Scratch().path());
  }
  // Drives are opened as with the speed filter on, so that the targets read what a BD says of its own speeds.
  Scratch().Write("orvel-kodeon/settings.ini", "[Parameters]\nSpeedFiltering=1\n");
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{kLargestFile, kLargestFile};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || !AttachLibrary()) std::exit(EXIT_FAILURE);
  EXPECT_OK(Call(KoRegisterMsgCbFuncW, ReadMessage));

  const std::vector<std::string> arguments(*argv + 1, *argv + *argc);
  if (arguments.size() >= 2 && arguments[0] == "--seeds") {
    // The project target changes the working directory.
    OnAlignedStack([&] {
      WriteSeeds(std::filesystem::absolute(arguments[1]), {arguments.begin() + 2, arguments.end()});
    });
    std::exit(EXIT_SUCCESS);
  }
  const char* name = std::getenv("KODEON_FUZZ_TARGET");
  chosen = Targets().at(name != nullptr ? name : "");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A file that reaches the limit is a full disk. libFuzzer takes the signal for itself after the initialisation.
  std::signal(SIGXFSZ, SIG_IGN);
  const Input input = Decode({data, size});
  {
    const std::lock_guard lock(inodeNumbering);
    inodeNumbers.clear();
  }
  OnAlignedStack([&] { chosen->run(input); });
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  Random random(seed);
  Input input = Decode({data, size});
  do Mutate(input, random);
  while (random() % 2 == 0);
  return CopyBytes({data, maxSize}, Encode(input));
}
