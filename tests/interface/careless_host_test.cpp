// The shared library as a host loads it: every exported function against a host that gets things wrong.
#include <gmock/gmock.h>
#include <kodeon/kodeon.h>

#include <fstream>
#include <sstream>

#include "support/guarded_pages.h"

namespace ko::test {
namespace {

using testing::HasSubstr;

// Picks out handles by type alone: a pointer to a class whose definition is not visible here, so
// that sizeof is ill-formed. Pointers to option structures have a size and do not match, nor does
// void*.
template <class T>
concept Opaque = std::is_pointer_v<T> && std::is_class_v<std::remove_pointer_t<T>> && !requires(T pointer) {
  sizeof(*pointer);
};

struct Function {
  const char* name;
  bool takesHandle;
  // With the handle, where it takes one first, and zero for every other argument.
  bool (*call)(KoResult* result, void* handle);
};

// The parameter types are deduced from the function passed in, and a zero of each is built from
// them. Each opaque one gets the handle instead, not just the first. Comparing with Result{} makes
// a false KoBool and a null handle count alike as failure.
template <class Result, class... Rest>
bool CallWithZeros(Result (*function)(KoWindow, KoResult*, Rest...), KoResult* result, void* handle) {
  [[maybe_unused]] const auto argument = [&]<class T>(T zero) {
    if constexpr (Opaque<T>) return static_cast<T>(handle);
    return zero;
  };
  return function(nullptr, result, argument(Rest{})...) != Result{};
}

// The void at the end gives the tuple an element 0 even when nothing follows the result pointer;
// void is no pointer, so the answer is then false.
template <class Result, class... Rest>
constexpr bool TakesHandle(Result (*)(KoWindow, KoResult*, Rest...)) {
  return Opaque<std::tuple_element_t<0, std::tuple<Rest..., void>>>;
}

// The included list expands KO_FUNCTION for its entries. The lambdas capture nothing, which lets
// them convert to the plain function pointer in Function.
const Function kFunctions[] = {
#define KO_FUNCTION(name) \
  {#name, TakesHandle(name), [](KoResult* result, void* handle) { return CallWithZeros(name, result, handle); }},
#include "public_functions.inc"
};

KoVolHandle* CreateVolume(KoResult* result = nullptr) {
  const koVolOptions options{
      .StructLength = sizeof options, .Format = KO_FORMAT_DATA, .For = {.Data = {.FileSystems = KO_FS_UDF}}};
  return KoVolCreate(nullptr, result, &options);
}

TEST(CarelessHost, EveryFunctionRefusesANullClosedInventedOrWrongKindOfHandle) {
  const GuardedPages pages;
  KoVolHandle* closed = CreateVolume();
  ASSERT_TRUE(KoVolDestroy(nullptr, nullptr, closed));
  KoVolHandle* volume = CreateVolume();

  for (const Function& function : kFunctions) {
    if (!function.takesHandle) continue;
    std::vector<void*> handles = {nullptr, closed, pages.writable(), pages.inaccessible()};
    // A live volume is a real handle, but of the wrong kind for the device functions.
    if (std::string_view(function.name).starts_with("KoDev")) handles.push_back(volume);
    for (void* handle : handles) {
      // Starting from KO_OK makes a refusal that forgets to write its code fail the second check.
      KoResult result = KO_OK;
      EXPECT_FALSE(function.call(&result, handle)) << function.name;
      EXPECT_EQ(result, KO_ERR_BAD_HANDLE) << function.name;
    }
  }
  EXPECT_TRUE(KoVolDestroy(nullptr, nullptr, volume));
}

TEST(CarelessHost, EveryFunctionRefusesAResultPointerThatCannotBeWritten) {
  const GuardedPages pages;
  // The refusal can show only in the return value here, as the result has nowhere to go.
  for (const Function& function : kFunctions)
    EXPECT_FALSE(function.call(pages.readOnly<KoResult>(), nullptr)) << function.name;
}

TEST(CarelessHost, EveryVolumeFunctionSurvivesNullArguments) {
  for (const Function& function : kFunctions) {
    if (!function.takesHandle) continue;
    // Each function gets a volume of its own, because the call under test may change or destroy
    // it. For that reason the outcome of the last destroy is not checked.
    KoVolHandle* volume = CreateVolume();
    KoResult result = KO_OK;
    function.call(&result, volume);
    EXPECT_NE(result, KO_ERR_INTERNAL) << function.name;
    KoVolDestroy(nullptr, nullptr, volume);
  }
}

TEST(CarelessHost, StructuresThatCannotBeUsedAreBadPointers) {
  const GuardedPages pages;
  KoResult result = KO_OK;
  // The module information is written to, so a read-only page is enough to spoil it; the options
  // are only read and need an inaccessible one.
  EXPECT_FALSE(KoGetModuleInfo(nullptr, &result, pages.readOnly<koModuleInfo>()));
  EXPECT_EQ(result, KO_ERR_BAD_POINTER);
  EXPECT_FALSE(KoVolCreate(nullptr, &result, pages.inaccessible<koVolOptions>()));
  EXPECT_EQ(result, KO_ERR_BAD_POINTER);

  ASSERT_TRUE(KoGetModuleInfo(nullptr, &result, pages.writable<koModuleInfo>()));
  EXPECT_STREQ(pages.writable<koModuleInfo>()->Version, "Version 11.0.238");
}

TEST(CarelessHost, ACallbackThatReEntersIsBusyAndOneThatIsNotCodeLeavesTheMessagesToTheLog) {
  // Static, so that the callback can use them without a capture and still convert to a plain
  // function pointer.
  static KoVolHandle* volume = CreateVolume();
  static KoResult inner = KO_OK;
  ASSERT_TRUE(KoRegisterMsgCbFunc(nullptr, nullptr,
                                  [](KoWindow, const koMsgInfo*) { return KoVolDestroy(nullptr, &inner, volume); }));
  const koAddObject missing{.StructLength = sizeof missing, .pSource = "no such file"};
  EXPECT_FALSE(KoVolAddFileSub(nullptr, nullptr, volume, &missing));
  EXPECT_EQ(inner, KO_ERR_BUSY);

  const GuardedPages pages;
  KoResult result = KO_OK;
  EXPECT_FALSE(KoRegisterMsgCbFunc(nullptr, &result, reinterpret_cast<KoMsgCbFunc>(pages.writable())));
  EXPECT_EQ(result, KO_ERR_BAD_POINTER);
  EXPECT_FALSE(KoVolAddFileSub(nullptr, nullptr, volume, &missing));
  std::stringstream log;
  log << std::ifstream("DLLKO64.LOG").rdbuf();
  EXPECT_THAT(log.str(), HasSubstr("\"no such file\" does not exist."));
  // Succeeds only if the destroy refused inside the callback left the volume alive.
  EXPECT_TRUE(KoVolDestroy(nullptr, nullptr, volume));
}

}  // namespace
}  // namespace ko::test
