// What the guest of tests/kernel/run holds, and what it shares with the runs on this side before and after it: its
// drives, by the SCSI target under which QEMU attaches them, and the files that its discs are made of.
#pragma once

#include <string>

#include "support/host.h"
#include "support/source_tree.h"

namespace ko::test {

enum class GuestDrive : uint8_t {
  Writer = 1,                // tgt's DVD+R writers, blank at first
  TracksTarget = 2,          // for the tracks of the writer
  CopyTarget = 3,            // for the disc in QEMU's drive of library.iso
  PressedByGenisoimage = 4,  // QEMU's read-only drives, holding genisoimage.iso
  PressedByLibrary = 5,      // and library.iso
  ClosedByTrack = 6,         // tgt's writers too, each closed once by the function of CLOSE TRACK/SESSION in its name
  ClosedBySession = 7,
  FinalisedCompatibly = 8,
  Finalised = 9,
};

// The images of the read-only drives. Before the guest starts, and in it.
std::string GuestData(const std::string& name);
// The recorded backing files of tgt's writers, named after their drives. After the guest has stopped.
std::string RecordedDisc(GuestDrive drive);

// The number under which the library lists the drive.
uint32_t DeviceNumberOf(GuestDrive drive);
// The guest kernel's block device for it: /dev/srN.
std::string BlockDeviceOf(GuestDrive drive);
// The same, after the kernel has forgotten the device and found it again: it learns the size of a disc only then.
// Nobody may have the drive open.
std::string RediscoveredBlockDevice(GuestDrive drive);

// Its first bytes, as the kernel reads them.
ByteVector ReadBlockDevice(const std::string& device, size_t size);

// The sectors of a track file that KoDevReadTracks wrote, behind its header.
ByteVector TrackFileData(const std::string& path);

// Names the first difference.
testing::AssertionResult SameBytes(Bytes expected, Bytes actual);

// The files of the pressed discs, and of the two sessions that the guest records.
SourceTree PressedFiles();
SourceTree FirstSessionFiles();
SourceTree SecondSessionFiles();

}  // namespace ko::test
