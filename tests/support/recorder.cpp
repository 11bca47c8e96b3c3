/*
 * Makes, opens and closes an image recorder through the exported functions, and reaches behind its
 * handle for what those do not show. Failures in creating, finding or reading become exceptions
 * through Require, while Close reports a failed expectation and Reopen returns its result.
 * InstantRetries swaps the library's sleep for a counter.
 */
#include "support/recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <utility>

#include "device/recorder/image_file.h"

namespace ko::test {
namespace {

// At file level because the sleep hook is a plain function pointer, whose lambda cannot capture
// the object.
std::atomic<uint32_t> skippedMilliseconds = 0;

template <class Status>
void Require(Status status, const char* what) {
  if (Failed(status)) throw std::runtime_error(Format("%s: 0x%X", what, static_cast<uint32_t>(status)));
}

}  // namespace

Recorder::Recorder(uint32_t mediaType, uint32_t capacity) {
  const koImageOptions options = {sizeof(options), 0, mediaType, KO_IMAGE_DEFAULT, capacity};
  KoResult result = KO_OK;
  handle_ = KoDevCreateImageW(nullptr, &result, ConvertUtf8ToUtf16(path_).c_str(), &options);
  Require(result, "creating the image recorder");
}

void Recorder::Close() {
  if (handle_ == nullptr) return;
  KoResult result = KO_OK;
  // The handle is cleared before the outcome is known, so the destructor will not close it a
  // second time.
  EXPECT_TRUE(KoDevClose(nullptr, &result, std::exchange(handle_, nullptr))) << "result " << result;
}

KoResult Recorder::Reopen() {
  Close();
  KoResult result = KO_OK;
  handle_ = KoDevOpenImageW(nullptr, &result, ConvertUtf8ToUtf16(path_).c_str());
  return result;
}

DevHandle& HandleOf(KoDevHandle* handle) {
  // The lock ends with this function; the reference is good only while the caller keeps the handle
  // open.
  HandleLock lock;
  Handle* found = nullptr;
  Require(lock.Acquire(nullptr, handle, HandleKind::Device, found), "finding the device");
  return *static_cast<DevHandle*>(found);
}

const DevMedium& Recorder::Medium() const {
  Require(device().GetInfo(nullptr, true), "reading the table of contents");
  return device().medium();
}

ByteVector Recorder::ReadSectors(uint32_t first, uint32_t count) const {
  // Medium() reads the table of contents anew, so the buffer fits the block size of the present
  // recording.
  ByteVector sectors(size_t{count} * Medium().info.blockSize);
  uint32_t read = 0;
  Require(device().Read(nullptr, {first, count, sectors}, read), "reading sectors");
  return sectors;
}

InstantRetries::InstantRetries()
    : former_(SetRetrySleep([](uint32_t milliseconds) { skippedMilliseconds += milliseconds; })) {
  skippedMilliseconds = 0;
}

InstantRetries::~InstantRetries() { SetRetrySleep(former_); }

uint32_t InstantRetries::milliseconds() const { return skippedMilliseconds; }

}  // namespace ko::test
