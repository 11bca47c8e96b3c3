// The replies of a drive as Linux hands them over through SG_IO, to the system's own SCSI layer. The linker puts the
// ioctl below in the place of the system's, so that a simulated drive answers behind the kernel's interface; a piece,
// keyed as the lying drive's are, replaces the kernel's report of a command: its status, sense and data.
#include <scsi/sg.h>

#include <cerrno>
#include <cstdarg>

#include "base/byte_reader.h"
#include "base/crc16.h"
#include "fuzz/kernel_reply.h"
#include "fuzz/samples.h"
#include "support/test_bus.h"

// Runs one of four host jobs against a simulated drive through the real SG_IO path and returns the
// genuine replies as pieces. A job's ioctl calls reach the wrapper at the end of the file, which
// hands SG_IO requests to the current kernel object while one is set and passes the rest on. That
// object lets the drive execute the command, records the outcome, then delivers either this or the
// input's replacement. Seeds are such recordings made without replacements, so they have the form
// that the input is read in.
extern "C" int __real_ioctl(int descriptor, unsigned long request, ...);  // NOLINT(bugprone-reserved-identifier)

namespace ko::test {
namespace {

// Fixed-format sense data (SPC-3 4.5.3).
ByteVector FixedSense(const ScsiSense& sense) {
  constexpr size_t kSize = 18;
  ByteVector bytes(kSize);
  bytes[0] = 0x70;
  bytes[2] = sense.key;
  // The additional sense length counts the bytes behind byte 7, so 10 of the 18.
  bytes[7] = kSize - 8;
  bytes[12] = sense.code;
  bytes[13] = sense.qualifier;
  return bytes;
}

class Kernel {
 public:
  Kernel(const SimulatedDisc& disc, const Input& input) {
    drive_.Insert(disc);
    // Only a view is kept, so the input must outlive this object. Of pieces with the same key the
    // last one counts.
    for (const Piece& piece : input.pieces) replies_[piece.key] = piece.bytes;
  }

  int Answer(sg_io_hdr_t& request) {
    constexpr size_t kLongestKept = 2000;
    constexpr size_t kMostCommands = 600;
    // Each answered command adds one entry, so a job that retries without end loses its device
    // after 600.
    if (heard.size() == kMostCommands) return Fail(ENODEV);

    const Bytes cdb(request.cmdp, request.cmd_len);
    const MutableBytes data(static_cast<uint8_t*>(request.dxferp), request.dxfer_len);
    const bool in = request.dxfer_direction == SG_DXFER_FROM_DEV;
    const ScsiCommand command{.cdb = cdb, .out = in ? Bytes() : Bytes(data), .in = in ? data : MutableBytes()};
    // The drive executes even a command whose reply is replaced, so its state moves on as in a
    // genuine run.
    const ScsiResult result = drive_.Execute(command);

    const uint16_t sum = Crc16(cdb);
    // The low half counts earlier commands with the same checksum: the first with checksum 0x1234
    // gets key 0x12340000, the next 0x12340001. A replacement thus hits one occurrence, not all of
    // them.
    const uint32_t key = uint32_t{sum} << 16 | repeats_[sum]++;
    const ByteVector genuine = Report(result, command);
    heard.push_back({key, genuine});
    // Longer data is left out of the piece. On replay the buffer then keeps what the drive itself
    // wrote there.
    if (in && result.transferred <= kLongestKept) AppendBytes(heard.back().bytes, data.first(result.transferred));

    const auto found = replies_.find(key);
    return Deliver(found != replies_.end() ? found->second : genuine, request);
  }

  std::vector<Piece> heard;

 private:
  static int Fail(int error) {
    errno = error;
    return -1;
  }

  // As Linux reports what the drive did.
  static ByteVector Report(const ScsiResult& result, const ScsiCommand& command) {
    const size_t size = command.in.empty() ? command.out.size() : command.in.size();
    // If 2048 bytes were asked for and 36 came, the residue is 2012. The minimum keeps it from
    // wrapping below zero.
    KernelReply reply{.residue = static_cast<uint32_t>(size - std::min(size, result.transferred))};
    ByteVector sense;
    switch (result.error) {
      case ScsiError::Ok: break;
      case ScsiError::CheckCondition:
        reply.status = Raw(ScsiStatus::CheckCondition);
        reply.info = SG_INFO_CHECK;
        sense = FixedSense(result.sense);
        break;
      case ScsiError::Busy: reply.status = Raw(ScsiStatus::Busy); break;
      // A failure makes the ioctl itself fail with this errno, unlike a status, which arrives in a
      // call that succeeds.
      case ScsiError::NoDevice: reply.failure = ENODEV; break;
      default: reply.failure = EIO; break;
    }
    reply.senseLength = static_cast<uint8_t>(sense.size());
    ByteVector bytes;
    Append(bytes, reply);
    AppendBytes(bytes, sense);
    return bytes;
  }

  // The kernel writes no more than the buffers that it was given hold.
  static int Deliver(Bytes bytes, sg_io_hdr_t& request) {
    ByteReader reader(bytes);
    KernelReply reply{};
    CopyBytes(AsMutableBytes(reply), reader.Take(sizeof(reply)));
    // The request's result fields stay untouched here, as the call reports only errno.
    if (reply.failure != 0) return Fail(reply.failure);
    const Bytes sense = reader.Take(reply.senseLength);
    request.status = reply.status;
    // The older form of the status, without its lowest bit: check condition, 0x02, becomes 1.
    request.masked_status = reply.status >> 1;
    request.host_status = reply.hostStatus;
    request.driver_status = reply.driverStatus;
    request.resid = static_cast<int>(uint32_t{reply.residue});
    request.info = reply.info;
    request.sb_len_wr = static_cast<uint8_t>(CopyBytes({request.sbp, request.mx_sb_len}, sense));
    if (request.dxfer_direction == SG_DXFER_FROM_DEV) {
      // A genuine report holds no data, so nothing is copied and the drive's bytes stay. A
      // replacement overwrites them from the start.
      CopyBytes({static_cast<uint8_t*>(request.dxferp), request.dxfer_len}, reader.Take(reader.remaining()));
    }
    return 0;
  }

  SimulatedDrive drive_;
  std::map<uint32_t, Bytes> replies_;
  std::map<uint16_t, uint16_t> repeats_;
};

Kernel* kernel = nullptr;

// One drive, whose node is a plain file, opened by the system's bus.
class SystemBusOnFile : public TestBus {
 public:
  SystemBusOnFile() : TestBus({}) {}

  std::vector<ScsiPort> Scan() override {
    static const std::string node = Scratch().Write("sr0", "");
    return {{.path = node}};
  }

  ScsiError Open(const ScsiPort& port, std::unique_ptr<ScsiDevice>& device) override {
    return SystemScsiBus().Open(port, device);
  }
};

void Inquire(KoDevHandle* device) {
  Describe(device);
  AskForSpecialInfo(device);
}

void Record(KoDevHandle* device) { Ignore(RecordSampleData(device, KO_FS_ISO9660)); }

constexpr void (*kJobs[])(KoDevHandle*) = {Inquire, ReadTracks, Record, ContinueSession};

// The variant picks both disc and job: with 10 discs, 23 would mean disc 3 and job 2, the
// recording.
std::vector<Piece> Converse(const Input& input) {
  Kernel answering(SampleDiscs()[input.variant % SampleDiscs().size()], input);
  kernel = &answering;
  {
    const SystemBusOnFile bus;
    KoResult result;
    const HostHandle<KoDevHandle, KoDevClose> device(KoDevOpen(nullptr, &result, 0));
    if (result == KO_OK) kJobs[input.variant / SampleDiscs().size() % std::size(kJobs)](device.handle());
  }
  // Reset only after the block has closed the device and destroyed the bus, so that commands sent
  // on closing are still answered by the simulated drive.
  kernel = nullptr;
  return answering.heard;
}

Inputs SgIoSeeds() {
  Inputs seeds;
  // Covers each pair of disc and job once.
  for (uint32_t variant = 0; variant < SampleDiscs().size() * std::size(kJobs); ++variant) {
    seeds.push_back({variant, Converse({variant})});
  }
  return seeds;
}

const Target kSgIo(
    "sg_io", [](const Input& input) { Converse(input); }, SgIoSeeds);

}  // namespace
}  // namespace ko::test

extern "C" int __wrap_ioctl(int descriptor, unsigned long request, ...) {  // NOLINT(bugprone-reserved-identifier)
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (request == SG_IO && ko::test::kernel != nullptr) {
    return ko::test::kernel->Answer(*static_cast<sg_io_hdr_t*>(argument));
  }
  return __real_ioctl(descriptor, request, argument);
}
