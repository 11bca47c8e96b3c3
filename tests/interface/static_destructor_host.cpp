// A C++ host that loads the library at run time and closes its handles in its own static destructors, which run after
// the library's exit handlers:
//
//   static_destructor_host LIBRARY FOLDER
#include <kodeon/kodeon.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "library_loader.h"

namespace {

template <class Function>
Function* Find(void* library, const char* name) {
  return reinterpret_cast<Function*>(FindFunction(library, name));
}

struct Handles {
  KoVolHandle* volume = nullptr;
  KoDevHandle* device = nullptr;
  decltype(&KoVolDestroy) destroy = nullptr;
  decltype(&KoDevClose) close = nullptr;

  ~Handles() {
    if (!device) return;
    KoResult destroyed = UINT32_MAX;
    KoResult closed = UINT32_MAX;
    destroy(nullptr, &destroyed, volume);
    close(nullptr, &closed, device);
    if (destroyed != KO_OK || closed != KO_OK) {
      std::fprintf(stderr, "KoVolDestroy gives %u, KoDevClose %u\n", destroyed, closed);
      std::_Exit(1);
    }
  }
};

// Made before the library is loaded, so destroyed after the library's exit handlers have run.
Handles handles;

}  // namespace

int main(int count, char** arguments) {
  if (count != 3) return 2;
  void* library = OpenLibrary(arguments[1]);
  if (library == nullptr) return 1;
  handles.destroy = Find<KoBool(KoWindow, KoResult*, KoVolHandle*)>(library, "KoVolDestroy");
  handles.close = Find<KoBool(KoWindow, KoResult*, KoDevHandle*)>(library, "KoDevClose");
  const auto create = Find<KoVolHandle*(KoWindow, KoResult*, const koVolOptions*)>(library, "KoVolCreate");
  const auto createImage =
      Find<KoDevHandle*(KoWindow, KoResult*, const char*, const koImageOptions*)>(library, "KoDevCreateImage");
  if (!handles.destroy || !handles.close || !create || !createImage) return 1;

  const koVolOptions options{
      .StructLength = sizeof options, .Format = KO_FORMAT_DATA, .For = {.Data = {.FileSystems = KO_FS_UDF}}};
  const koImageOptions disc{.StructLength = sizeof disc,
                            .MediaType = KO_MEDIUM_DVD_PLUS_RW,
                            .BlockSize = KO_IMAGE_DEFAULT,
                            .Capacity = KO_IMAGE_DEFAULT};
  const std::string recorder = std::string(arguments[2]) + "/static_host.img";
  std::remove(recorder.c_str());  // from an earlier run
  KoResult result = KO_OK;
  handles.volume = create(nullptr, &result, &options);
  if (handles.volume) handles.device = createImage(nullptr, &result, recorder.c_str(), &disc);
  if (!handles.device) std::fprintf(stderr, "the handles cannot be made: %u\n", result);
  return handles.device ? 0 : 1;
}
