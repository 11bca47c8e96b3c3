// The two managers, the still video set and the title sets of DVD-Audio, made of prepared files.
#pragma once

#include <memory>
#include <vector>

#include "formats/dvd/prepared/audio_structures.h"
#include "formats/dvd/prepared/raw_dvd_file_set.h"

namespace ko {

class RawAudioDvdVolume;

class RawAudioDvdFileSet : public RawDvdFileSet {
 public:
  explicit RawAudioDvdFileSet(RawAudioDvdVolume& volume);

 protected:
  const RawAudioDvdVolume& owner_;
};

class RawAudioDvdSimpleMgr final : public RawAudioDvdFileSet {
 public:
  using RawAudioDvdFileSet::RawAudioDvdFileSet;

  // Between the layout and the recording: reads the play pointers and relocates them.
  ResultCode UpdateSappt();

 private:
  dvd::FileSetFiles GetFiles() const override { return dvd::SimpleAudioManagerFiles(); }
  ResultCode AddFile(const koFile& file) override;
  ResultCode AdjustSize(uint64_t& size) const override;
  void UpdateIfo(MutableBytes piece) const override;

  std::unique_ptr<dvd::PlayPointerTable> playPointers_;  // without them the file is recorded as it is
};

class RawAudioDvdMgr final : public RawAudioDvdFileSet {
 public:
  using RawAudioDvdFileSet::RawAudioDvdFileSet;
  using TitlePointers = std::vector<dvd::AudioTitlePointer>;

  // Before the recording: reads the two tables below, for the other sets. Both are empty for a foreign file.
  ResultCode PreLoadSrpt();
  const TitlePointers& titlePointers() const { return titlePointers_; }
  const TitlePointers& audioOnlyTitlePointers() const { return audioOnlyTitlePointers_; }

 private:
  dvd::FileSetFiles GetFiles() const override { return dvd::AudioManagerFiles(); }
  ResultCode AddFile(const koFile& file) override;
  ResultCode ReadTitlePointers(uint32_t sector, TitlePointers& pointers) const;
  void UpdateIfo(MutableBytes piece) const override;

  TitlePointers titlePointers_;
  TitlePointers audioOnlyTitlePointers_;
};

class RawAudioDvdStillSet final : public RawAudioDvdFileSet {
 public:
  using RawAudioDvdFileSet::RawAudioDvdFileSet;

 private:
  dvd::FileSetFiles GetFiles() const override { return dvd::AudioStillSetFiles(); }
  ResultCode AddFile(const koFile& file) override;
  ResultCode AdjustSize(uint64_t& size) const override;
  void UpdateIfo(MutableBytes piece) const override;
};

class RawAudioDvdTitleSet final : public RawAudioDvdFileSet {
 public:
  RawAudioDvdTitleSet(RawAudioDvdVolume& volume, uint32_t number) : RawAudioDvdFileSet(volume), number_(number) {}

 private:
  dvd::FileSetFiles GetFiles() const override { return dvd::AudioTitleSetFiles(number_); }
  ResultCode AddFile(const koFile& file) override;
  void UpdateIfo(MutableBytes piece) const override;
  void PointToVideoObjects(dvd::AudioTitleSetTable& table) const;

  uint32_t number_;
};

}  // namespace ko
