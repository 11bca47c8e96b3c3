// Finds out what disc a drive holds, and puts it in the terms in which the image recorder describes its own.
#pragma once

#include "device/dev_medium.h"
#include "device/drive/mmc.h"

namespace ko {

// Everything but what ApplyDriveSettings fills. `medium` stays as it is after a failure.
DevStatus ReadMedium(Mmc& mmc, DevMedium& medium);

// The speed, the simulation switch and the cache size, as the users of the drive have set them. Sends no command.
void ApplyDriveSettings(const Drive& drive, DevMedium& medium);

// The answers to two quick commands, which differ once the disc has other tracks or sessions.
DevStatus ReadFingerprint(Mmc& mmc, ByteVector& fingerprint);

// The first entry that is not faster than `speed`, or else the slowest. The table must not be empty.
size_t ChooseSpeed(const DevSpeedTable& table, uint32_t speed);

// The multiple of the medium's single speed, as far as a speed mask can tell it.
uint32_t SpeedFactorOf(MediumType type, uint32_t speed);

// Whether the disc has one track, whose sectors are written in any order.
bool IsWrittenInPlace(MediumType type);

}  // namespace ko
