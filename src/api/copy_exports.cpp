// The exported functions that copy a disc: into track files, from those onto a disc, and from drive to drive.
#include <kodeon/device.h>

#include "api/arguments.h"
#include "api/dev_call.h"
#include "api/disc_queries.h"
#include "api/read_session.h"
#include "api/vol_handle.h"
#include "base/scope_exit.h"

namespace ko {
namespace {

// What a track file's name has behind the base name, with its terminator.
constexpr size_t kSuffixSize = sizeof("99.WAV");

// The name under which a bad structure is reported, so the host reads the name of the form it
// passed.
template <class Desc>
constexpr std::string_view kDescName = std::is_same_v<Desc, koCopyDesc> ? "koCopyDesc" : "koCopyDescW";

// The path without its extension, if that is a short one.
ResultCode ToBasePath(const HostPath& path, HostPath& basePath) {
  // Only the last point counts, and only with at most three characters behind it: "disc.wav" gives
  // "disc", "a.b.wav" gives "a.b", but "disc.image" stays whole. The length is taken after
  // decoding, so a character of several bytes does not make an extension look longer. A path
  // without a file name is refused.
  constexpr size_t kLongestExtension = 3;
  std::string_view name = path.FileName();
  if (name.empty()) return ResultCode::NameTooLong;
  const size_t point = name.rfind('.');
  if (point != name.npos && path.Decode(name.substr(point + 1)).size() <= kLongestExtension) {
    name = name.substr(0, point);
  }
  basePath = path.Directory().WithSuffix(name);
  return ResultCode::Ok;
}

// Without its last separator, unless it is a root.
HostPath DirectoryOf(const HostPath& path) {
  // "C:\Music\" becomes "C:\Music", but "C:\" stays, since without its separator it would mean the
  // current directory of the drive. A lone separator and an empty text stay too. The test looks at
  // the unmarked text, while the cut is made on the full one, so a mark is kept.
  const HostPath directory = path.Directory();
  const std::string_view text = directory.unmarked();
  const bool keep = text.size() < 2 || text[text.size() - 2] == ':';
  return keep ? directory : HostPath(std::string_view(directory.text()).substr(0, directory.text().size() - 1));
}

template <class Desc, class Text>
ResultCode StoreNames(const Text& directory, const Text& name, Desc& desc) {
  // Leaves room for the longest track file name: the 1 is the separator, and kSuffixSize is 7, six
  // characters and the terminator. "C:\Music" with "disc" needs 8 + 1 + 4 + 7 = 20 units in
  // Directory, and "disc" alone 11 in BaseName.
  const bool fits = directory.size() + 1 + name.size() + kSuffixSize <= std::size(desc.Directory) &&
                    name.size() + kSuffixSize <= std::size(desc.BaseName);
  if (!fits) return ResultCode::NameTooLong;
  // The copies write no terminator. It is there because the structure was cleared beforehand and
  // the test above left room behind each text.
  std::ranges::copy(directory, desc.Directory);
  std::ranges::copy(name, desc.BaseName);
  return ResultCode::Ok;
}

// The name is made a std::string because both texts must have the same type for the template.
ResultCode StoreNames(const HostPath& basePath, koCopyDesc& desc) {
  return StoreNames(DirectoryOf(basePath).text(), std::string(basePath.FileName()), desc);
}

// Here the sizes are counted in UTF-16 units, since both texts are decoded before they are
// measured.
ResultCode StoreNames(const HostPath& basePath, koCopyDescW& desc) {
  return StoreNames(DirectoryOf(basePath).ToUtf16(), basePath.Decode(basePath.FileName()), desc);
}

template <class Desc>
ResultCode StoreRecord(const CopyDescriptorRecord& record, Desc& desc) {
  // Comes first, so the numbers are set only beside a descriptor that could be exported.
  if (!ExportCopyDescriptor(record, desc.Descriptor)) return ResultCode::Internal;
  desc.MediaType = record.mediaType;
  desc.Capacity = record.capacity;
  desc.Tracks = record.trackCount;
  desc.Sessions = record.sessionCount;
  return ResultCode::Ok;
}

ResultCode CheckSourceType(Window window, DevObject& device) {
  DevCopyDiscInfo disc;
  KO_TRY(device.CopyGetDiscInfo(window, disc));
  // DvdRwDl is refused by name, whatever public type it maps to.
  const bool known = disc.type != MediumType::DvdRwDl && MediumTypeToApi(disc.type) != KO_MEDIUM_UNKNOWN;
  return known ? ResultCode::Ok : ResultCode::UnsupportedMedium;
}

// With a description the whole disc is copied and the host's track selection is not looked at.
// Without one, only the selected tracks are read. Path and structures are checked before the
// device is asked for anything.
template <class Char, class Desc>
ResultCode ReadTracks(Window window, DevHandle& handle, const Char* text, const koCopyParam* request, Desc* desc) {
  HostPath path;
  KO_TRY(ReadHostPath(text, path));
  KO_TRY(CheckInput(request, "koCopyParam"));
  KO_TRY(OutputStruct(desc, {sizeof(Desc)}).Check(kDescName<Desc>));
  KO_TRY(ResumeReading(window, handle));
  DevObject& device = handle.device();
  KO_TRY(CheckSourceType(window, device));

  DevReadTracksParam param = ReadParamOf(handle);
  // Any bit in CopyFlags has this effect.
  param.ignoreReadErrors = request->CopyFlags != 0;
  CopyDescriptorRecord record;
  if (desc) {
    KO_TRY(DescribeCopySource(window, device, record));
  } else {
    param.selection = SelectionOf(request->Tracks);
    // Nothing selected is not an error: the call ends before a file is made.
    if (!param.selection.all && param.selection.tracks.none()) return ResultCode::Ok;
  }

  HostPath basePath;
  KO_TRY(ToBasePath(path, basePath));
  // Done before the copying, so names that do not fit fail at once and not after a disc has been
  // read.
  if (desc) KO_TRY(StoreNames(basePath, *desc));
  KO_TRY(device.CopyTracks(window, param, basePath));
  // The descriptor and its numbers are handed over only when all tracks have been copied. After a
  // failure they are still zero.
  return desc ? StoreRecord(record, *desc) : ResultCode::Ok;
}

ResultCode JoinNames(std::string_view directory, std::string_view name, HostPath& basePath) {
  basePath = HostPath(directory).Join(name);
  return ResultCode::Ok;
}

// The caller has counted UTF-16 units, but the path is held in bytes, and one unit can need up to
// three of them in UTF-8. So the joined path is measured again.
ResultCode JoinNames(std::u16string_view directory, std::u16string_view name, HostPath& basePath) {
  basePath = HostPath(directory).Join(ConvertUtf16ToUtf8(name));
  return basePath.Fits() ? ResultCode::Ok : ResultCode::NameTooLong;
}

template <class Desc>
KoBool WriteTracksToDisc(ApiCall call, KoVolHandle* volume, const Desc* desc) {
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    KO_TRY(CheckInput(desc, kDescName<Desc>));
    // Must precede TextOf, as the host may have filled an array to its last unit. The sum below is
    // the one from StoreNames, now held against the size of a host path.
    if (!IsTerminated(desc->Directory) || !IsTerminated(desc->BaseName)) return ResultCode::BadParameter;
    const auto directory = TextOf(desc->Directory);
    const auto name = TextOf(desc->BaseName);
    if (directory.size() + 1 + name.size() + kSuffixSize > kHostPathSize) return ResultCode::NameTooLong;
    HostPath basePath;
    KO_TRY(JoinNames(directory, name, basePath));

    CopyDescriptorRecord record;
    if (!ImportCopyDescriptor(desc->Descriptor, record)) return ResultCode::Internal;
    return api.volume().WriteTracksToDisc(call.window(), basePath, record);
  });
}

ResultCode WriteDiscToDisc(Window window, KoVolume& volume, DevHandle& source, const koCopyParam* request) {
  KO_TRY(CheckInput(request, "koCopyParam"));
  DevObject& device = source.device();
  // If the host has begun reading on the source, that session is resumed and left open. Otherwise
  // one is opened for this copy alone, with the options remembered in the handle.
  const bool ownSession = source.readSessions == 0;
  const DevCopyOptions options = CopyOptionsOf(source.readOptions);
  KO_TRY(ownSession ? device.CopyOpenDev(window, &options) : ResumeReading(window, source));
  // Set up only after the opening succeeded, so a failed one closes nothing. From here on it runs
  // on every return, and its own result does not replace that of the copy.
  const ScopeExit endSession([&] {
    if (ownSession) Ignore(device.CopyCloseDev(window));
  });

  CopyDescriptorRecord record;
  KO_TRY(DescribeCopySource(window, device, record));
  DevReadTracksParam param = ReadParamOf(source);
  param.selection.all = false;  // the volume selects one track after the other
  param.ignoreReadErrors = request->CopyFlags != 0;
  return volume.WriteDiscToDisc(window, device, record, param);
}

}  // namespace
}  // namespace ko

using namespace ko;

// The path and the description have matching forms here, and the template takes both types from
// the arguments.
KoBool KoDevReadTracks(KoWindow caller, KoResult* result, KoDevHandle* device, const char* path, uint32_t /*reserved*/,
                       const koCopyParam* param, koCopyDesc* desc) {
  return WithDevice(GetApiName(ApiId::DevReadTracks), caller, result, device,
                    [&](Window window, DevHandle& handle) { return ReadTracks(window, handle, path, param, desc); });
}

KoBool KoDevReadTracksW(KoWindow caller, KoResult* result, KoDevHandle* device, const KoChar16* path,
                        uint32_t /*reserved*/, const koCopyParam* param, koCopyDescW* desc) {
  return WithDevice(GetApiNameW(ApiId::DevReadTracks), caller, result, device,
                    [&](Window window, DevHandle& handle) { return ReadTracks(window, handle, path, param, desc); });
}

KoBool KoVolWriteTracksToDisc(KoWindow window, KoResult* result, KoVolHandle* volume, const koCopyDesc* desc) {
  return WriteTracksToDisc({GetApiName(ApiId::VolWriteTracksToDisc), window, result}, volume, desc);
}

KoBool KoVolWriteTracksToDiscW(KoWindow window, KoResult* result, KoVolHandle* volume, const koCopyDescW* desc) {
  return WriteTracksToDisc({GetApiNameW(ApiId::VolWriteTracksToDisc), window, result}, volume, desc);
}

// The volume is taken first and the source second, under the same call. If the source cannot be
// locked, the work ends before the null handle is used.
KoBool KoVolWriteDiscToDisc(KoWindow window, KoResult* result, KoVolHandle* volume, KoDevHandle* source,
                            const koCopyParam* param) {
  ApiCall call(GetApiName(ApiId::VolWriteDiscToDisc), window, result);
  return WithVolume(call, volume, [&](KoVolAPI& api) {
    DevHandle* handle = nullptr;
    KO_TRY(call.Lock(source, handle));
    return WriteDiscToDisc(call.window(), api.volume(), *handle, param);
  });
}
