/* Devices: the drives of the machine and the image recorder, a drive and a disc emulated in one file.
 *
 * Every function takes the caller's window (may be null) and a pointer to the result first, and returns true exactly
 * when the result is KO_OK. A structure's StructLength must be set to its size: another length gives
 * KO_ERR_BAD_PARAMETER, memory that cannot be accessed KO_ERR_BAD_POINTER. An output structure is cleared behind its
 * length before the device is asked. Results that every function may give are not repeated below. */
#ifndef KODEON_DEVICE_H
#define KODEON_DEVICE_H

#include <kodeon/copy.h>      /* reading, copying and checking tracks */
#include <kodeon/disc.h>      /* the disc in an open device */
#include <kodeon/drive.h>     /* the list of drives, and device handles */
#include <kodeon/hard_disk.h> /* the machine's hard disks */

#endif /* KODEON_DEVICE_H */
