// Each way in which a host file or a field that names one can fail: its own result, and a message in plain English
// that names the file or the field, in the width of the function that the host called.
#include <gmock/gmock.h>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include "faults/system_faults.h"
#include "support/host.h"
#include "support/message_log.h"
#include "support/recorder.h"

namespace ko::test {
namespace {

// Runs a table of host file and parameter failures against the library and checks the result and
// the messages of each. A row holds a closure that provokes one failure, the result it must give
// and the pieces of text that its messages must contain. The helpers boil a whole sequence of
// library calls down to one result, so that rows stay short. The rows run in order in one process
// and share a temporary folder and a small source file, which the loop brings back to its size
// before each row.
struct Failure {
  const char* what;
  std::function<ResultCode()> attempt;
  ResultCode expected;
  std::vector<std::string> named;  // what the messages must hold
};

const koImageOptions kDisc = ImageOptions(KO_MEDIUM_DVD_PLUS_RW);

// Goes through the UTF-16 function, while OpenRecorder takes the path in a narrow string, so the
// two cover both kinds of call. If a recorder is created after all, it is closed, and the result
// that was returned then fails the row.
ResultCode CreateRecorder(const std::string& path) {
  KoResult result = KO_OK;
  KoDevHandle* handle = KoDevCreateImageW(nullptr, &result, ConvertUtf8ToUtf16(path).c_str(), &kDisc);
  if (handle) Ignore(Call(KoDevClose, handle));
  return static_cast<ResultCode>(result);
}

ResultCode OpenRecorder(const std::string& path) {
  KoResult result = KO_OK;
  KoDevHandle* handle = KoDevOpenImage(nullptr, &result, Marked(path).c_str());
  if (handle) Ignore(Call(KoDevClose, handle));
  return static_cast<ResultCode>(result);
}

// The result may come from adding the source or from writing the image. The row does not say
// which, so either step may be the one that reports the failure.
ResultCode WriteImageOf(const std::string& source, const std::string& image, uint32_t fileSystems = KO_FS_UDF) {
  const Volume volume(DataOptions(fileSystems));
  KO_TRY(volume.AddFile(source));
  return volume.WriteImage(image);
}

// The source changes between adding and writing.
ResultCode WriteAfterResizing(const std::string& source, uint64_t size, const std::string& image) {
  const Volume volume(DataOptions(KO_FS_UDF));
  KO_TRY(volume.AddFile(source));
  // The volume already knows the file by now, so the change can only be noticed while the image is
  // written. The source has 1000 bytes when this starts; the rows make it 1001, 999 or 1,049,576,
  // which is 1000 + 1,048,576.
  ResizeFile(source, size);
  return volume.WriteImage(image);
}

// Object is named by the caller and goes with the width of the function; the character types
// follow from the arguments. The object only points to the strings, so they must outlive the call.
template <class Object, class Function>
ResultCode AddNamed(Function add, const auto* source, const auto* name) {
  const Volume volume(DataOptions());
  const Object object{.StructLength = sizeof(Object), .pSource = source, .pName = name};
  return volume.Call(add, &object);
}

template <class Options, class Function>
ResultCode CreateVolumeOfFormat(Function create, uint32_t format) {
  // Everything but the format keeps the value that Sized gives it, so that the format is what the
  // library objects to.
  Options options = Sized<Options>();
  options.Format = format;
  KoResult result = KO_OK;
  KoVolHandle* volume = create(nullptr, &result, &options);
  if (volume) Ignore(Call(KoVolDestroy, volume));
  return static_cast<ResultCode>(result);
}

TEST(HostFileFailures, EachHasItsOwnResultAndAMessageThatNamesTheFileOrTheField) {
  const TempDir dir;
  const std::string small = dir.Write("small", RandomBytes(1000));
  // Used in two ways: as a file name it exceeds the 255 bytes that common file systems allow, and
  // as the name of an added file it is refused by the library itself.
  const std::string longName(300, 'n');
  const std::string notRecorder = dir.Write("notes.txt", "not a disc");
  const std::string huge = dir / "huge";
  // This is 4,294,967,297 bytes, more than the 32-bit file size of ISO 9660 can express. The shift
  // is done in 64 bits because it would overflow an int.
  ResizeFile(huge, (uint64_t{4} << 30) + 1);
  const std::u16string longName16(longName.begin(), longName.end());

  // The closures capture by reference and run only in the loop below, so the strings above must
  // stay alive and unchanged until then.
  const Failure kFailures[] = {
      {"a full disk",
       [&] {
         // Lives only as long as this closure, so the writes of later rows go through again.
         const FailingWrites full(ENOSPC);
         return WriteImageOf(small, dir / "full.iso");
       },
       ResultCode::DiskFull,
       {dir / "full.iso", "the disk is full"}},
      {"a full disk under an image recorder",
       [&] {
         const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW);
         const Volume volume(DataOptions(KO_FS_UDF));
         KO_TRY(volume.AddFile(small));
         KO_TRY(volume.Mount(recorder));
         // Set up only after mounting, so that the recording meets the full disk and not the
         // creation of the recorder. The same system error must give another result here than for
         // a plain image file.
         const FailingWrites full(ENOSPC);
         return volume.Write();
       },
       ResultCode::ImageDiskFull,
       {"disc.img", "the disk is full"}},
      {"a source whose name is too long for the system",
       [&] { return WriteImageOf(dir / longName, dir / "a.iso"); },
       ResultCode::NameTooLong,
       {dir / longName, "too long"}},
      {"an image whose name is too long for the system",
       [&] { return WriteImageOf(small, dir / longName); },
       ResultCode::NameTooLong,
       {dir / longName, "too long"}},
      {"a missing folder for the locks",
       [&] {
         const char* former = std::getenv("KODEON_LOCK_DIR");
         // The value is copied because setenv may invalidate the pointer that getenv returned.
         const std::string kept = former ? former : "";
         setenv("KODEON_LOCK_DIR", (dir / "missing").c_str(), 1);
         const ResultCode result = CreateRecorder(dir / "locked.img");
         // A variable that was not set is removed again, not left empty, so that later rows find
         // the environment as it was.
         former ? setenv("KODEON_LOCK_DIR", kept.c_str(), 1) : unsetenv("KODEON_LOCK_DIR");
         return result;
       },
       ResultCode::FileNotFound,
       {dir / "missing", "does not exist"}},
      {"a directory made into an image recorder",
       [&] { return CreateRecorder(dir.path()); },
       ResultCode::ImageInUse,
       {dir.path(), "not a plain file"}},
      {"a directory opened as an image recorder",
       [&] { return OpenRecorder(dir.path()); },
       ResultCode::ImageInUse,
       {dir.path(), "not a plain file"}},
      {"a file that is not empty made into an image recorder",
       [&] { return CreateRecorder(notRecorder); },
       ResultCode::ImageExists,
       {notRecorder, "not empty"}},
      {"a file opened as an image recorder that is none",
       [&] { return OpenRecorder(notRecorder); },
       ResultCode::ImageDamaged,
       {notRecorder, "not an image recorder's file"}},
      {"a source that has grown by a byte",
       [&] { return WriteAfterResizing(small, 1001, dir / "b.iso"); },
       ResultCode::FileRead,
       {small, "changed its size"}},
      {"a source that has grown by a megabyte",
       [&] { return WriteAfterResizing(small, 1'049'576, dir / "c.iso"); },
       ResultCode::FileRead,
       {small, "changed its size"}},
      {"a source that has shrunk",
       [&] { return WriteAfterResizing(small, 999, dir / "d.iso"); },
       ResultCode::FileRead,
       {small, "changed its size"}},
      {"a file of 4 GiB for ISO 9660",
       [&] { return WriteImageOf(huge, dir / "e.iso", KO_FS_ISO9660); },
       ResultCode::BadParameter,
       {huge, "4 GiB"}},
      {"a name of 300 characters",
       [&] { return AddNamed<koAddObject>(KoVolAddFileSub, small.c_str(), longName.c_str()); },
       ResultCode::BadPointer,
       {"\"koAddObject::pName\""}},
      {"a wide name of 300 characters",
       [&] {
         // Kept in a variable because the object holds only a pointer to it; a temporary would be
         // gone before the call.
         const std::u16string source = ConvertUtf8ToUtf16(small);
         return AddNamed<koAddObjectW>(KoVolAddFileSubW, source.c_str(), longName16.c_str());
       },
       ResultCode::BadPointer,
       {"\"koAddObjectW::pName\""}},
      {"an unknown format",
       [] { return CreateVolumeOfFormat<koVolOptions>(KoVolCreate, 99); },
       ResultCode::BadParameter,
       {"\"koVolOptionsW::Format\""}},
      {"an unknown format, in UTF-16",
       [] { return CreateVolumeOfFormat<koVolOptionsW>(KoVolCreateW, 99); },
       ResultCode::BadParameter,
       {"\"koVolOptions::Format\""}},
  };

  // Spans the whole loop, so the zero expected at the end covers each row: none of these failures
  // may be met by waiting and trying again.
  const InstantRetries instant;
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.what);
    // The rows with a changed source leave the file longer or shorter. Without this, the row that
    // shrinks it to 999 bytes would start from the size that the row before it left.
    ResizeFile(small, 1000);
    // A new log for each row, so that a message of an earlier one cannot satisfy the check. The
    // parts are looked for one by one and may stand in different messages.
    const MessageLog messages;
    EXPECT_EQ(failure.attempt(), failure.expected);
    for (const std::string& part : failure.named) EXPECT_TRUE(messages.Contains(part));
  }
  EXPECT_EQ(instant.milliseconds(), 0U);
}

}  // namespace
}  // namespace ko::test
