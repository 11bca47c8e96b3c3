// Small sources and discs from which seeds are made, and what a host does with a medium that it is given.
#pragma once

#include "fuzz/target.h"
#include "support/recorder.h"
#include "support/simulated_drive.h"

namespace ko::test {

// The catalogue number of the sample album.
inline constexpr char kSampleCatalogue[] = "4006381333931";

// The path of a folder with a few tiny files.
const std::string& SampleTree();
// Another with a directory whose ISO 9660 records fill its sector exactly, a path as deep as ISO 9660 allows and names
// of the longest lengths.
const std::string& OddTree();
Volume SampleVolume(uint32_t fileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF);

// A session that leaves the disc open.
ResultCode RecordSampleData(KoDevHandle* device, uint32_t fileSystems);
// Two tracks with ISRCs, index points and CD-Text, both from the same file of samples.
ResultCode AddSampleSongs(const Volume& volume, const std::string& path);
ResultCode RecordSampleAlbum(KoDevHandle* device);
// Of the five tracks of TwoLanguageAlbum, the first so many.
ByteVector SampleCdText(uint8_t tracks);
// Blank ones, the album, and data discs of several kinds.
const std::vector<SimulatedDisc>& SampleDiscs();

void Describe(KoDevHandle* device);
// Every kind of KoDevGetSpecialInfo.
void AskForSpecialInfo(KoDevHandle* device);
// Copies the first track into files.
void ReadTracks(KoDevHandle* device);
// Plays the first track, reads its codes and judges the quality of the disc.
void PlayAndCheck(KoDevHandle* device);
// Imports the last session, lists it, adds a file and records the next.
void ContinueSession(KoDevHandle* device);

}  // namespace ko::test
