/*
 * Builds the sound material that fuzz seeds are recorded from, and drives a device that may hold a
 * damaged medium through the calls a host would make. The two trees are written to the scratch
 * directory once per process; volumes are filled from them and recorded on an image or a simulated
 * disc. The building half reports failures, through EXPECT_OK or a returned ResultCode. The
 * driving half ignores the results of its device and volume calls, as damaged input may fail at
 * any point, and stops early only where a volume cannot be mounted. ContinueSession edits files by
 * the names that SampleTree gives them, so the two must change together.
 */
#include "fuzz/samples.h"

#include "base/sector.h"
#include "support/cd_text_samples.h"
#include "support/source_tree.h"
#include "support/test_bus.h"

namespace ko::test {
namespace {

// Volume::ListTree expects sound names.
void List(const Volume& volume, const std::u16string& directory, int depth) {
  koFindDataW data;
  char16_t source[KO_MAX_PATH];
  KoResult result;
  const HostHandle<KoFindHandle, KoVolFindClose> find(
      KoVolFindFirstW(nullptr, &result, volume.handle(), (directory + u"\\*").c_str(), KO_DIR_ALL_INFO, &data, source));
  // A failed first search and the end of the directory both leave the loop here, as the result is
  // then no longer KO_OK.
  for (; result == KO_OK; KoVolFindNextW(nullptr, &result, find.handle(), &data, source)) {
    const std::u16string path = directory + u"\\" + data.cFileName;
    auto info = Sized<koObjectInfo>();
    Ignore(volume.Call(KoVolGetObjectInfoW, path.c_str(), &info));
    // The depth bounds the recursion even where a damaged directory contains itself.
    // ContinueSession passes 4: in OddTree the root is listed with 4 and a/b/c/d with 0, so that
    // "e" is seen but not entered.
    if (depth > 0 && (data.dwFileAttributes & KO_OBJECT_DIRECTORY) != 0) List(volume, path, depth - 1);
  }
}

// The caller must pair each type with the structure that it is answered in, as the request carries
// only an untyped pointer to an Info.
template <class Info>
void AskFor(KoDevHandle* device, std::initializer_list<uint32_t> types) {
  for (const uint32_t type : types) {
    const auto answer = NewStruct<Info>();
    const koSpecialInfo request{sizeof(request), type, type == KO_INFO_ISRC, 0, answer.get()};
    Ignore(Call(KoDevGetSpecialInfo, device, &request));
  }
}

}  // namespace

const std::string& SampleTree() {
  static const std::string path = [] {
    SourceTree tree;
    tree.AddFile("a.txt", 3).AddFile("empty", 0).AddFile("sub/Длинное имя.data", 2).AddDirectory("sub/deeper");
    tree.WriteTo(Scratch() / "tree");
    return Scratch() / "tree";
  }();
  return path;
}

// Goes to the limits of the file systems: a directory that fills its sector, deep nesting and very
// long names.
const std::string& OddTree() {
  static const std::string path = [] {
    // ISO 9660 records of 48 and 42 bytes behind the two of 34 for the directory itself and its parent.
    constexpr int kLongRecords = 36;
    // Together with the 68 bytes of the first two records, 36 * 48 + 6 * 42 = 1980 bytes make
    // exactly 2048, one full sector. Another length or number of names would lose that edge.
    constexpr int kShortRecords = 6;
    SourceTree tree;
    // Empty, so that no piece of the input holds their contents.
    for (int i = 0; i < kLongRecords; ++i) tree.AddFile(Format("full/file%04d.txt", i), 0);
    for (int i = 0; i < kShortRecords; ++i) tree.AddFile(Format("full/f%02d.txt", i), 0);
    // With the root as the first level, "g" is the eighth, the deepest that ISO 9660 allows
    // without extensions.
    tree.AddFile("a/b/c/d/e/f/g/deepest.txt", 1);
    // One name just fits Joliet's limit of 64 characters and the other is far beyond it.
    constexpr size_t kLongestJolietName = 64;
    constexpr size_t kLongName = 200;
    tree.AddFile(std::string(kLongestJolietName, 'j'), 1).AddFile(std::string(kLongName, 'u'), 0);
    tree.WriteTo(Scratch() / "odd");
    return Scratch() / "odd";
  }();
  return path;
}

Volume SampleVolume(uint32_t fileSystems) {
  Volume volume(DataOptions(fileSystems));
  EXPECT_OK(volume.AddContents(SampleTree()));
  return volume;
}

ResultCode RecordSampleData(KoDevHandle* device, uint32_t fileSystems) {
  const Volume volume = SampleVolume(fileSystems);
  KO_TRY(volume.Call(KoVolMountDev, device));
  return volume.Write(KO_CLOSE_SESSION);
}

ResultCode AddSampleSongs(const Volume& volume, const std::string& path) {
  constexpr uint8_t kTracks = 2;
  auto param = Sized<koTrackParam>();
  param.TrackMode = KO_TRACK_MODE_AUDIO;
  param.PreGapLength = kPreGapSectors;
  param.TrackLength = param.Source.Audio.FrameCount = UINT32_MAX;
  param.Source.Audio.IndexCount = 1;
  param.Source.Audio.IndexTable[0] = 75;
  CopyText(param.Isrc, "DEORV2400001");
  // Both tracks are added from the same parameters, and so share this ISRC and the same source
  // file.
  for (int track = 0; track < kTracks; ++track) KO_TRY(volume.Call(KoVolAddTrack, 0, path.c_str(), &param));

  const auto packs = NewStruct<koCdTextPacks>();
  // The text is made for the same number of tracks as were added above.
  packs->nData = static_cast<uint32_t>(CopyBytes(packs->Data, SampleCdText(kTracks)));
  return volume.Call(KoVolAddCdTextFromPacks, packs.get());
}

ResultCode RecordSampleAlbum(KoDevHandle* device) {
  koVolOptions options = OptionsFor(KO_FORMAT_TRACKS_CD);
  CopyText(options.For.Tracks.CatalogueNo, kSampleCatalogue);
  const Volume volume(options);
  // 300 sectors at 75 a second are four seconds, the shortest track that the audio CD standard
  // allows.
  KO_TRY(AddSampleSongs(volume, Scratch().Write("silence.raw", ByteVector(300 * kRawSectorSize))));
  // CD-Text lies in the lead-in, which the host supplies when it records session at once, so the
  // mode is set before the volume is mounted and written.
  KO_TRY(RecordSessionAtOnce(device));
  KO_TRY(volume.Call(KoVolMountDev, device));
  return volume.Write();
}

ByteVector SampleCdText(uint8_t tracks) {
  const auto group = TwoLanguageAlbum();
  // Both language blocks and the first block's table of contents must agree on the last track.
  group->Blocks[0].LastTrack = group->Blocks[0].Toc.LastTrack = group->Blocks[1].LastTrack = tracks;
  const auto packs = NewStruct<koCdTextPacks>();
  EXPECT_OK(Call(KoCdTextGetFromGroup, group.get(), packs.get()));
  return {packs->Data, packs->Data + packs->nData};
}

// Six recorded discs, an album and five with data, come before seven blank ones. DVD+RW appears in
// both groups.
const std::vector<SimulatedDisc>& SampleDiscs() {
  static const auto discs = [] {
    using enum DiscKind;
    constexpr uint32_t kCapacity = 32'768;
    std::vector<SimulatedDisc> discs;
    const auto add = [&](DiscKind kind, const auto& record) {
      // The drive is declared before the bus that points to it, and so outlives it.
      SimulatedDrive drive;
      drive.Insert(SimulatedDisc(kind, kCapacity));
      const TestBus bus({&drive});
      EXPECT_OK(record(OpenDrive().handle()));
      // Stores a copy of the disc as the recording left it, since the drive ends with this call.
      discs.push_back(*drive.disc);
    };
    add(CdR, RecordSampleAlbum);
    for (const DiscKind kind : {CdR, DvdR, DvdPlusR, DvdPlusRw, BdR}) {
      add(kind, [](KoDevHandle* device) { return RecordSampleData(device, KO_FS_ISO9660); });
    }
    for (const DiscKind kind : {CdRw, DvdRam, DvdRwOverwrite, DvdRw, DvdPlusRw, DvdPlusRDl, BdRe}) {
      discs.emplace_back(kind, kCapacity);
    }
    return discs;
  }();
  return discs;
}

void Describe(KoDevHandle* device) {
  auto drive = Sized<koDevInfo>();
  auto disc = Sized<koDiscInfo>();
  auto track = Sized<koTrackInfo>();
  auto volume = Sized<koVolumeInfo>();
  auto defects = Sized<koDefectsInfo>();
  auto speeds = Sized<koSpeeds>();
  auto cache = Sized<koCacheInfo>();
  Ignore(Call(KoDevGetDevInfo, device, &drive));
  Ignore(Call(KoDevGetDiscInfo, device, &disc));
  // Asks for these numbers whether or not the disc has such tracks.
  for (const uint32_t number : {1, 2, 3, KO_MAX_TRACK}) Ignore(Call(KoDevGetTrackInfo, device, number, &track));
  Ignore(Call(KoDevGetVolumeInfo, device, &volume));
  Ignore(Call(KoDevGetDefectsInfo, device, &defects));
  Ignore(Call(KoDevGetSpeeds, device, &speeds));
  Ignore(Call(KoDevGetCacheInfo, device, &cache));
}

void AskForSpecialInfo(KoDevHandle* device) {
  AskFor<koAtipInfo>(device, {KO_INFO_ATIP});
  AskFor<koCodeInfo>(device, {KO_INFO_CATALOG, KO_INFO_ISRC});
  AskFor<koCdTextPacks>(device, {KO_INFO_CD_TEXT});
  AskFor<koLayerInfo>(device, {KO_INFO_LAYERS});
  AskFor<koPrePitId>(device, {KO_INFO_DVD_R_ID, KO_INFO_HD_DVD_R_ID});
  AskFor<koAdipId>(device, {KO_INFO_DVD_PLUS_ID});
  AskFor<koRamId>(device, {KO_INFO_DVD_RAM_ID, KO_INFO_HD_DVD_RAM_ID});
  AskFor<koBdId>(device, {KO_INFO_BD_ID});
}

void ReadTracks(KoDevHandle* device) {
  const koCopyParam all{sizeof(all), {1}};
  const TempDir files;
  Ignore(Call(KoDevBeginReadTracks, device, nullptr));
  // The temporary description lives until the end of the full expression, and so throughout the
  // call.
  Ignore(Call(KoDevReadTracks, device, (files / "track").c_str(), 0, &all, NewStruct<koCopyDesc>().get()));
}

void PlayAndCheck(KoDevHandle* device) {
  const koPlayParam play{.StructLength = sizeof(play), .Mode = KO_PLAY_WITH_ERRORS, .Tracks = {1}};
  const auto quality = Sized<koQualityParam>();
  auto codes = Sized<koCatalogIsrcInfo>();
  Ignore(Call(KoDevBeginReadTracks, device, nullptr));
  Ignore(Call(KoDevReadCatalogIsrcInfo, device, 1, &codes));
  // The callbacks discard what they are given; only the reading that leads up to them matters
  // here.
  const KoPlayCallback listen = [](const koPlayBuffer*, uint32_t*, uint32_t) { return 0; };
  const KoQualityCallback judge = [](const koQualityReport*) { return 0; };
  Ignore(Call(KoDevReadPlayTracks, device, listen, &play));
  Ignore(Call(KoDevReadCheckQuality, device, judge, &quality));
}

// Imports what the medium holds, lists it, changes it and records the result as a further session.
void ContinueSession(KoDevHandle* device) {
  auto info = Sized<koVolumeInfoW>();
  Ignore(Call(KoDevGetVolumeInfoW, device, &info));
  const Volume volume(OptionsFor(KO_FORMAT_SESSION));
  if (Failed(volume.Call(KoVolMountDev, device))) return;
  // A host may go on after a failed import.
  Ignore(volume.AddSession());
  Ignore(volume.Call(KoVolGetVolumeInfoW, &info));
  List(volume, u"", 4);
  // On a medium recorded from another tree these names may not exist; the edit then fails and the
  // write still follows.
  Ignore(volume.Call(KoVolRenameDir, "sub", "moved"));
  Ignore(volume.AddFile(SampleTree() + "/a.txt", {}, "added.txt"));
  Ignore(volume.Call(KoVolDeleteFile, "empty"));
  Ignore(volume.Write(KO_CLOSE_SESSION));
}

}  // namespace ko::test
