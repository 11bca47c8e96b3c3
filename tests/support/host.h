// Drives the library as a host does, through its exported functions. Paths on the host are UTF-8.
//
//   Volume volume(DataOptions(KO_FS_ISO9660 | KO_FS_UDF));
//   ASSERT_OK(volume.AddContents(source.path()));
//   ASSERT_OK(volume.Call(KoVolDeleteFile, "docs\\old.txt"));
//   ASSERT_OK(volume.WriteImage(temp / "disc.iso"));
#pragma once

#include <kodeon/cdtext.h>
#include <kodeon/device.h>
#include <kodeon/video.h>

#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/image_options.h"
#include "support/results.h"

namespace ko::test {

// Zeros, but for the StructLength.
template <class Struct>
Struct Sized() {
  Struct value;
  std::memset(&value, 0, sizeof(value));
  value.StructLength = sizeof(value);
  return value;
}

// The result of an exported function, given the arguments behind the window and the result pointer.
template <class Returned, class... Params>
ResultCode Call(Returned (*function)(KoWindow, KoResult*, Params...), std::type_identity_t<Params>... arguments) {
  KoResult result = UINT32_MAX;
  [[maybe_unused]] const Returned returned = function(nullptr, &result, arguments...);
  if constexpr (std::is_same_v<Returned, KoBool>) {
    EXPECT_EQ(returned != 0, result == KO_OK);
  }
  return static_cast<ResultCode>(result);
}

// The handle or count that an exported function returns. Any result but KO_OK fails the test.
template <class Returned, class... Params>
Returned Get(Returned (*function)(KoWindow, KoResult*, Params...), std::type_identity_t<Params>... arguments) {
  KoResult result = UINT32_MAX;
  const Returned returned = function(nullptr, &result, arguments...);
  EXPECT_OK(static_cast<ResultCode>(result));
  return returned;
}

// Owns a handle, and passes it to the functions that take one first.
template <class Opaque, KoBool (*kClose)(KoWindow, KoResult*, Opaque*)>
class HostHandle {
 public:
  explicit HostHandle(Opaque* handle) : handle_(handle) {}
  HostHandle(HostHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ~HostHandle() { Close(); }

  Opaque* handle() const { return handle_; }

  void Close() {
    if (handle_ == nullptr) return;
    EXPECT_OK(test::Call(kClose, std::exchange(handle_, nullptr)));
  }

  template <class Returned, class... Params>
  ResultCode Call(Returned (*function)(KoWindow, KoResult*, Opaque*, Params...),
                  std::type_identity_t<Params>... arguments) const {
    return test::Call(function, handle_, arguments...);
  }

  template <class Returned, class... Params>
  Returned Get(Returned (*function)(KoWindow, KoResult*, Opaque*, Params...),
               std::type_identity_t<Params>... arguments) const {
    return test::Get(function, handle_, arguments...);
  }

 private:
  Opaque* handle_;
};

// The form in which the 8-bit functions take a UTF-8 path on both systems.
std::string Marked(const std::string& path);

koVolOptions OptionsFor(uint32_t format);
koVolOptions DataOptions(uint32_t fileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF,
                         uint32_t format = KO_FORMAT_DATA);
koFile FileOf(const std::string& path, uint32_t type = KO_FILE_AV);

// As CD-Text and index points need it. Before mounting.
ResultCode RecordSessionAtOnce(KoDevHandle* device);

class Volume : public HostHandle<KoVolHandle, KoVolDestroy> {
 public:
  enum Logging { kNoLogging, kLogging };

  struct Entry {
    koFindDataW data;
    std::string source;
    bool IsDirectory() const { return (data.dwFileAttributes & KO_OBJECT_DIRECTORY) != 0; }
    uint64_t size() const { return uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow; }
  };

  // A creation that fails fails the test.
  explicit Volume(const koVolOptions& options, Logging logging = kNoLogging, const std::string& tmpDir = {});
  explicit Volume(KoVolHandle* handle) : HostHandle(handle) {}
  // With logging.
  static Volume Replay(const std::string& project, KoDevHandle* device = nullptr);

  // These go through the UTF-16 functions. An empty name keeps the source's own.
  ResultCode AddFile(const std::string& source, const std::string& directory = {}, const std::string& name = {},
                     int32_t action = KO_ACTION_FAIL) const;
  ResultCode AddDir(const std::string& source, const std::string& directory = {}) const;
  ResultCode AddContents(const std::string& source, const std::string& directory = {}) const;
  ResultCode CreateDir(const std::string& name, const std::string& directory = {}) const;
  ResultCode AddSession() const;

  // With the parameters that the library detects.
  ResultCode AddTrack(const std::string& path, uint32_t mode) const;
  ResultCode AddTitle(uint32_t title, const std::string& path, uint32_t type = KO_FILE_AV) const;
  ResultCode AddMenu(uint32_t title, const std::string& path) const;
  ResultCode AddFileSet(uint32_t title, const std::vector<koFile>& files) const;

  // Through the 8-bit functions; title 0 is the volume.
  ResultCode SetAttribute(uint32_t type, const void* value, uint32_t title = 0) const;

  // By UTF-8 name.
  std::map<std::string, Entry> List(const std::string& directory = {}, const std::string& pattern = "*") const;
  // Every object below the directory, as "dir/" and "dir/file".
  std::map<std::string, Entry> ListTree(const std::string& directory = {}) const;
  koObjectInfo Info(const std::string& path) const;

  ResultCode Mount(const auto& device) const { return Call(KoVolMountDev, device.handle()); }
  ResultCode Write(koLiaLoaType closing = KO_CLOSE_DISC) const { return Call(KoVolWriteToDisc, closing); }
  // Of an image recorder's media, only the overwritable ones can be verified.
  ResultCode WriteAndVerify(koLiaLoaType closing = KO_CLOSE_DISC) const;
  ResultCode WriteImage(const std::string& path, const koImageOptions& options = ImageOptions()) const;
  // Gives a mounted track volume the texts of `album`, fitted to the table of contents that it will record.
  ResultCode AddCdText(koCdTextGroup& album) const;
  ResultCode Save(const std::string& project) const { return Call(KoVolSaveToFile, Marked(project).c_str()); }

 private:
  using AddFunction = KoBool (*)(KoWindow, KoResult*, KoVolHandle*, const koAddObjectW*);
  ResultCode Add(AddFunction add, const std::string& source, const std::string& directory, const std::string& name,
                 int32_t action = KO_ACTION_FAIL) const;
};

}  // namespace ko::test
