/*
 * Drives ApiCall with two small handle types and checks what a caller gets back: the stored
 * result, the return value, the messages and the progress reports. Most tests go through CallOn or
 * Touch, which pass a raw host pointer to With and run a piece of work on the handle behind it.
 * Others nest calls or run them from several threads to show which locks a call holds and that it
 * lets go of them.
 */
#include "runtime/api_call.h"

#include <gmock/gmock.h>

#include <thread>

#include "platform/sync.h"
#include "runtime/report.h"
#include "support/guarded_pages.h"
#include "support/message_log.h"
#include "support/results.h"

namespace ko::test {
namespace {

using testing::ElementsAre;

struct Volume : Handle {
  static constexpr HandleKind kKind = HandleKind::Volume;
  Volume() : Handle(kKind, "DLLKO.VOL") {}
  // Not atomic: calls taking turns on the handle are what keep the increments of several threads
  // apart.
  int counter = 0;
};

// Built on a Volume and sharing its lock: a call on a Find is busy while the same thread is inside
// a call on its volume.
struct Find : Handle {
  static constexpr HandleKind kKind = HandleKind::Find;
  explicit Find(const Volume& volume) : Handle(kKind, volume) {}
};

template <class T, class Work>
KoResult CallOn(const void* handle, Work work, OpenLock openLock = OpenLock::NotNeeded) {
  // Preset to a value that is no result, so a call that stores nothing is noticed. Every use also
  // checks that the return value is nonzero exactly when the result is KO_OK.
  KoResult result = UINT32_MAX;
  const KoBool ok = ApiCall("KoTest", nullptr, &result).With<T>(handle, work, openLock);
  EXPECT_EQ(ok != 0, result == KO_OK);
  return result;
}

template <class T = Volume>
KoResult Touch(const void* handle) {
  return CallOn<T>(handle, [](T&) { return ResultCode::Ok; });
}

TEST(CallFrame, OnlyALiveHandleOfTheRightKindGetsThrough) {
  const GuardedPages pages;
  // The temporary is destroyed at the end of this statement, which leaves the address of a closed
  // handle.
  const void* closed = Volume().ToHost<void>();
  const Volume volume;
  const Find find(volume);
  // Copies the readable text at the start of a live handle. The same bytes at another address must
  // not pass as a handle.
  const std::string forged = volume.ToHost<char>();
  EXPECT_EQ(forged, "KoVol  11.0");

  for (const void* bad :
       std::initializer_list<const void*>{nullptr, closed, forged.data(), pages.inaccessible(), find.ToHost<void>()}) {
    EXPECT_EQ(Touch(bad), KO_ERR_BAD_HANDLE);
  }
  EXPECT_EQ(Touch(volume.ToHost<void>()), KO_OK);
  // The volume and its Find are both alive, yet the count is 1: a dependent handle is not counted.
  EXPECT_EQ(OpenHandleCount(), 1U);
}

TEST(CallFrame, AResultPointerThatCannotBeWrittenStopsTheCall) {
  const GuardedPages pages;
  for (KoResult* bad : {pages.readOnly<KoResult>(), pages.inaccessible<KoResult>()}) {
    EXPECT_FALSE(ApiCall("KoTest", nullptr, bad).Run([] { return ResultCode::Ok; }));
  }
  // A null result pointer is allowed and means that the caller wants no result; only an unwritable
  // one stops the call.
  EXPECT_TRUE(ApiCall("KoTest", nullptr, nullptr).Run([] { return ResultCode::Ok; }));
}

TEST(CallFrame, ReEnteringALockThatTheThreadHoldsIsBusy) {
  const Volume volume;
  const Find find(volume);
  const Volume other;
  // Runs inside a call that holds both the volume's lock and the open mutex. Waiting for either on
  // this thread would never end, so the nested calls must return at once; the unrelated volume
  // stays usable.
  const auto reenter = [&](Volume&) {
    EXPECT_EQ(Touch(volume.ToHost<void>()), KO_ERR_BUSY);
    EXPECT_EQ(Touch<Find>(find.ToHost<void>()), KO_ERR_BUSY);
    EXPECT_EQ(Touch(other.ToHost<void>()), KO_OK);
    EXPECT_FALSE(ApiCall("KoTest", nullptr, nullptr).WithOpenMutex([] { return ResultCode::Ok; }));
    return ResultCode::Ok;
  };
  EXPECT_EQ(CallOn<Volume>(volume.ToHost<void>(), reenter, OpenLock::Needed), KO_OK);
}

TEST(CallFrame, AnExceptionBecomesAResultAndLeavesNoLockHeld) {
  const MessageLog messages;
  const Volume volume;
  EXPECT_EQ(CallOn<Volume>(volume.ToHost<void>(), [](Volume&) -> ResultCode { throw std::bad_alloc(); }),
            KO_ERR_NO_MEMORY);
  EXPECT_TRUE(messages.Contains("not enough memory for KoTest()"));
  // Runs on the same volume as the call before: a lock left behind by bad_alloc would give
  // KO_ERR_BUSY here. An exception of a type outside std::exception becomes an internal error.
  EXPECT_EQ(CallOn<Volume>(volume.ToHost<void>(), [](Volume&) -> ResultCode { throw 1; }), KO_ERR_INTERNAL);
}

TEST(CallFrameThreads, CallsOnAHandleTakeTurnsAndThoseLeftWaitingFindItClosed) {
  constexpr int kCalls = 2000;
  const void* handle = (new Volume)->ToHost<void>();
  std::atomic<int> served = 0;
  const auto countOrClose = [&](Volume& volume) {
    ++served;
    // The call that counts to 2000 deletes the volume from inside its own work, so the frame must
    // cope with the handle vanishing before the work returns. Threads still waiting then get
    // KO_ERR_BAD_HANDLE, which ends their loops.
    if (++volume.counter == kCalls) delete &volume;
    return ResultCode::Ok;
  };
  {
    // The block around this joins the threads, so served is final when it is compared. One call
    // let in after the delete would make it 2001.
    std::vector<std::jthread> threads;
    while (threads.size() < 4) {
      threads.emplace_back([&] {
        KoResult result = KO_OK;
        while (result == KO_OK) result = CallOn<Volume>(handle, countOrClose);
        EXPECT_EQ(result, KO_ERR_BAD_HANDLE);
      });
    }
  }
  EXPECT_EQ(served, kCalls);
}

TEST(Messages, ReachTheHostWithTheWindowOfTheNewestCall) {
  const MessageLog messages;
  // Only its address matters, as a window value to recognise later.
  int window = 0;
  const ApiFrame frame(&window, "KoTest");
  ReportBadParameter("koAddObject::Action");
  {
    const MutedMessages muted;
    ReportMessage("unheard");
  }
  EXPECT_EQ(CheckFile(FileError::NotFound, MsgId::FileOpen, HostPath(u"日本")), ResultCode::FileNotFound);
  EXPECT_EQ(messages.text(),
            "Value of parameter or field \"koAddObject::Action\" is bad\nCannot open the file \"日本\": it does not "
            "exist.\n");
  EXPECT_EQ(messages.messages().at(0).window, &window);
}

TEST(Progress, BeginsRunsAndEndsOnceAndSurvivesACallFromItsCallback) {
  // The callback makes an API call of its own and asks to cancel at position 7, that is, after the
  // steps of 3 and 4.
  const ProgressLog progress([](const koStatInfo& status) {
    ApiCall("KoNested", nullptr, nullptr).Run([] { return ResultCode::Ok; });
    return status.Position == 7;
  });
  {
    ProgressBar bar(BarKind::Recording);
    bar.SetText1("Recording");
    bar.SetRange(10);
    bar.AddPos(3);
    EXPECT_FALSE(bar.HasBeenCancelled());
    bar.AddPos(4);
    EXPECT_TRUE(bar.HasBeenCancelled());
    // Beyond the range of 10, so it is reported as 10.
    bar.SetPos(99);
  }
  // A new bar does not inherit the cancellation, and one that is never moved sends no report: the
  // list below has none from it.
  EXPECT_FALSE(ProgressBar(BarKind::Verifying).HasBeenCancelled());

  std::vector<std::string> seen;
  for (const koStatInfo& status : progress.reports())
    seen.push_back(Format("%u %u %s", status.State, status.Position, status.Text1));
  EXPECT_THAT(seen, ElementsAre("1 0 Recording", "2 3 Recording", "2 7 Recording", "2 10 Recording", "3 10 Recording"));
}

}  // namespace
}  // namespace ko::test
