/*
 * Runs the Windows side of the library against the real system: window ownership, the named mutex
 * that processes share, the message queue and the registry. For another process the program starts
 * itself again with a filter that picks one disabled test, which opens a window, takes the mutex,
 * signals a named event and sleeps. The parent waits for that event first, so the window and the
 * held mutex exist once OtherProcess is constructed.
 */
#include <thread>

#include "platform/sync.h"
#include "platform/win32.h"
#include "runtime/api_call.h"
#include "runtime/library.h"
#include "support/message_log.h"
#include "support/results.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

// A message-only window that sets an event when WM_APP reaches it.
class HostWindow {
 public:
  // A second window in the same process finds the class already registered. That registration
  // fails without effect, and CreateWindowA uses the existing class.
  HostWindow() {
    const WNDCLASSA type{.lpfnWndProc = Procedure, .lpszClassName = "KodeonTest"};
    RegisterClassA(&type);
    handle = CreateWindowA(type.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    // Messages sent during CreateWindowA arrive before this pointer is stored, so Procedure reads
    // it for WM_APP alone.
    SetWindowLongPtrA(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~HostWindow() { DestroyWindow(handle); }

  HWND handle;
  CsEvent served{CsEvent::ResetMode::Manual};

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_APP) return DefWindowProcA(window, message, wParam, lParam);
    reinterpret_cast<HostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA))->served.Set();
    return 0;
  }
};

// This program once more, holding "DLLKO.OPEN" and owning a window until it is killed.
class OtherProcess {
 public:
  OtherProcess() {
    // The event must exist before the child starts, because the child opens it by name and does
    // not create it.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "KodeonTestReady");
    // Not const, because CreateProcessW may write into the command line it is given.
    std::u16string command =
        u"\"" + CsGetModuleFileName().ToUtf16() + u"\" --gtest_also_run_disabled_tests --gtest_filter=OtherProcess.*";
    STARTUPINFOW startup{.cb = sizeof startup};
    EXPECT_TRUE(CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(command.data()), nullptr, nullptr, FALSE,
                               DETACHED_PROCESS, nullptr, nullptr, &startup, &process_));
    EXPECT_EQ(WaitForSingleObject(ready, 120'000), WAIT_OBJECT_0);
    CloseHandle(ready);
  }
  ~OtherProcess() { Kill(); }

  // Searches the message-only windows of other processes too, by class name. Call it while this
  // process has no HostWindow, or it may return that one.
  static HWND window() { return FindWindowExA(HWND_MESSAGE, nullptr, "KodeonTest", nullptr); }

  void Kill() const {
    // The child gets no chance to release the mutex, so a waiter receives it as abandoned.
    // TerminateProcess returns before the process has ended, hence the wait; a second Kill from
    // the destructor finds it ended already.
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, INFINITE);
  }

 private:
  PROCESS_INFORMATION process_{};
};

TEST(OtherProcess, DISABLED_Body) {
  const HostWindow window;
  ASSERT_OK(OpenMutex().Wait(nullptr));
  // Comes last, since the parent relies on both the window and the mutex once this is set.
  SetEvent(OpenEventA(EVENT_MODIFY_STATE, FALSE, "KodeonTestReady"));
  Sleep(120'000);
}

// The start value is no expected result, so a call that fails to store one shows up in the
// comparison.
KoResult CallWith(Window window) {
  KoResult result = UINT32_MAX;
  ApiCall("Test", window, &result).Run([] { return ResultCode::Ok; });
  return result;
}

TEST(Window, MustBelongToThisProcess) {
  const OtherProcess other;
  ASSERT_NE(other.window(), nullptr);
  EXPECT_EQ(CallWith(other.window()), KO_ERR_BAD_HANDLE);
  EXPECT_EQ(CallWith(reinterpret_cast<Window>(0x123456)), KO_ERR_BAD_HANDLE);
  // The temporary window lives until the end of the full expression, so it still exists during the
  // call.
  EXPECT_EQ(CallWith(HostWindow().handle), KO_OK);
}

TEST(OpenMutex, ExcludesAnotherProcessUntilItIsKilledAndTheWindowStaysAliveMeanwhile) {
  const OtherProcess other;
  const MessageLog messages;
  HostWindow window;
  // The holder dies only after the waiting thread has dispatched a message.
  std::jthread killer([&] {
    PostMessageA(window.handle, WM_APP, 0, 0);
    EXPECT_OK(window.served.Wait(nullptr, 60'000));
    other.Kill();
  });
  // WM_APP is served only if this wait dispatches messages while it blocks. Without that, the
  // killer's wait would run out after 60 seconds. The killer is declared last and so is joined
  // before the window and the other process go away.
  ASSERT_OK(OpenMutex().Wait(window.handle));
  OpenMutex().Release();
  EXPECT_TRUE(messages.Contains("DLLKO.OPEN\" was taken over"));
}

TEST(Window, KeepsItsQuitMessage) {
  const HostWindow window;
  PostQuitMessage(42);
  // Nobody sets this event, so the wait must run its 10 ms and neither end early nor swallow the
  // pending WM_QUIT.
  EXPECT_EQ(CsEvent().Wait(window.handle, 10), CsResult::TimedOut);
  PumpWindowMessages(window.handle, 1000);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, UINT{WM_QUIT});
  EXPECT_EQ(message.wParam, 42U);
}

TEST(Settings, ComeFromTheRegistryThenTheIniFileAndAreWrittenBackAsNumbers) {
  // A key of this user's stands in for the machine's, so other programs see nothing of this.
  HKEY machine = nullptr;
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KodeonTest");
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\KodeonTest", &machine), ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);

  const char* logging = "SOFTWARE\\Orvel\\Orvel Kodeon\\Logging";
  const DWORD one = 1;
  RegSetKeyValueA(machine, logging, "KeepLogFile", REG_DWORD, &one, sizeof one);
  // A string where a number belongs: it must not count as 1, and is expected to be replaced by the
  // number 0.
  RegSetKeyValueA(machine, logging, "LogFileInUtf8", REG_SZ, "1", 2);
  const TempDir dir;
  // KeepLogFile=0 loses to the registry's 1, while DisplayDiscInfo is missing there and so comes
  // from here.
  dir.Write("host.ini", "[Logging]\r\nKeepLogFile=0\r\nDisplayDiscInfo=7\r\n");
  const Settings settings = ReadSettings(dir.Host("host.ini"), false);
  // Ends the redirection before the checks; the handle in machine still reaches the key.
  RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);

  EXPECT_TRUE(settings.keepLogFile && settings.displayDiscInfo && !settings.logFileInUtf8);
  const auto stored = [&](const char* name) {
    // Stays at this value when the entry is missing or is not a REG_DWORD.
    DWORD value = UINT32_MAX;
    DWORD size = sizeof value;
    RegGetValueA(machine, logging, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    return value;
  };
  EXPECT_EQ(stored("DisplayDiscInfo"), 7U);
  EXPECT_EQ(stored("LogFileInUtf8"), 0U);
  // Neither source sets this one, so the 1 is the default, written back with the rest.
  EXPECT_EQ(stored("ReportFinalisation"), 1U);
}

}  // namespace
}  // namespace ko::test
