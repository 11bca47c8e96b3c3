// One drive, shared by all in the process who use it: the handles on it, the volumes it is mounted on, and the
// functions that address it by number. It owns the connection, sends one command at a time, notices a change of disc,
// and keeps the settings that hold for everybody. Any thread may call.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/scsi.h"
#include "runtime/dev_status.h"

namespace ko {

inline constexpr DevStatus kMediumChanged = SenseStatus(SenseKey::UnitAttention, 0x28);
inline constexpr DevStatus kMediumNotPresent = SenseStatus(SenseKey::NotReady, 0x3A);
inline constexpr DevStatus kIncompatibleMedium = SenseStatus(SenseKey::IllegalRequest, 0x30);
inline constexpr DevStatus kInvalidField = SenseStatus(SenseKey::IllegalRequest, 0x24);
// What a drive answers to a command that it does not have. Book types and error rates take a vendor's commands.
inline constexpr DevStatus kNoStandardCommand = SenseStatus(SenseKey::IllegalRequest, 0x20);

DevStatus StatusOf(ScsiError error);

inline bool IsIllegalRequest(DevStatus status) { return SenseKeyOf(status) == SenseKey::IllegalRequest; }

// Tells the user of a failure, unless it is one that callers expect. Returns the status.
DevStatus ReportDriveError(DevStatus status);

class Drive {
 public:
  // A visitor asks a question and leaves. The settings last as long as there is an owner.
  enum class Role { Visitor, Owner, ExclusiveOwner };

  // Keeps the drive open. The drive must outlive it.
  class Connection {
   public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Close(); }

    DevStatus Open(Drive& drive, Role role);
    void Close();
    bool IsOpen() const { return drive_ != nullptr; }

   private:
    Drive* drive_ = nullptr;
    Role role_ = Role::Visitor;
  };

  Drive(ScsiBus& bus, ScsiPort port) : bus_(bus), port_(std::move(port)) {}

  const ScsiPort& port() const { return port_; }

  // One attempt. A recovered error is a success.
  DevStatus Execute(const ScsiCommand& command, size_t& transferred);
  // The same for a command that alters the disc: it is refused once that is no longer the disc that was claimed.
  DevStatus Record(const ScsiCommand& command, size_t& transferred);

  // One user records at a time; the others get Busy.
  DevStatus ClaimForWriting();
  void ReleaseFromWriting();
  bool IsClaimed() const { return claimed_; }
  // Some drives announce a disc that they have just erased or formatted as another one.
  void ExpectMediumChange(bool expected) { changeExpected_ = expected; }

  // Two counts by which a user sees that what it knows of the disc is out of date.
  uint32_t mediumChanges() const { return mediumChanges_; }
  uint32_t recordings() const { return recordings_; }

  std::atomic<bool> simulate = false;
  std::atomic<uint32_t> writeSpeed = 0;  // as last set for this disc; 0: the drive's own choice
  std::atomic<bool> lockedByHost = false;
  std::atomic<uint32_t> cacheSize = 0;  // 0: as much as one command takes

 private:
  DevStatus Attach(Role role);
  void Detach(Role role);
  DevStatus Send(const ScsiCommand& command, size_t& transferred);
  void OnMediumGone();

  ScsiBus& bus_;
  const ScsiPort port_;

  std::mutex mutex_;  // held for a whole command
  std::unique_ptr<ScsiDevice> device_;
  unsigned users_ = 0;
  unsigned owners_ = 0;
  bool exclusive_ = false;
  bool claimedMediumGone_ = false;

  std::atomic<bool> claimed_ = false;
  std::atomic<bool> changeExpected_ = false;
  std::atomic<uint32_t> mediumChanges_ = 0;
  std::atomic<uint32_t> recordings_ = 0;
};

}  // namespace ko
