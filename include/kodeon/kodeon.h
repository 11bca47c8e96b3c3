/* Orvel Kodeon authors and records optical discs and disc images. This header includes the whole interface. */
#ifndef KODEON_KODEON_H
#define KODEON_KODEON_H

#include <kodeon/cdtext.h> /* the texts of an audio CD */
#include <kodeon/core.h>   /* conventions, result codes and callbacks: read this first */
#include <kodeon/device.h> /* drives and image recorders */
#include <kodeon/video.h>  /* Video CD, DVD-Video and their relatives */
#include <kodeon/volume.h> /* putting a disc together, and writing it */

#endif /* KODEON_KODEON_H */
