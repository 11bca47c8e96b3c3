// The files of a Video CD that the host has prepared: control files, which are copied as they are, and tracks and
// segment play items, which are images of Mode 2 sectors.
#pragma once

#include <cstdint>

#include "formats/vcd/base_file.h"

namespace ko {

class SectorWriter;
class VideoCdRawVolume;

struct PreparedData {
  HostPath path;
  uint64_t size = 0;
  ByteVector firstSector;  // filled up with zeros
};

ResultCode OpenPreparedData(const HostPath& path, PreparedData& data);

// Without a path it has no sectors.
struct PreparedSectors {
  uint32_t total() const { return dataSectors + emptySectors; }

  HostPath path;
  uint64_t offset = 0;
  uint32_t sectorSize = 0;  // in the file: with or without sync pattern and header
  uint32_t dataSectors = 0;
  uint32_t emptySectors = 0;  // at the end of the file; these are not copied but made anew
};

// Takes bare sectors of 2,336 or 2,352 bytes and RIFF files of the form "CDXA"; else BadFile.
ResultCode OpenPreparedSectors(const HostPath& path, PreparedSectors& sectors);

class VideoCdRawDataFile final : public VideoCdBaseFile {
 public:
  VideoCdRawDataFile(VideoCdBaseVolume& volume, VideoCdFileCode code) : VideoCdBaseFile(volume, code) {}

  const PreparedData& source() const { return source_; }
  void SetSourceFile(PreparedData source) { source_ = std::move(source); }

 private:
  ResultCode Place(Window window) override;
  ResultCode Write(Window window) override;

  PreparedData source_;
};

class VideoCdRawStream : public VideoCdFile {
 public:
  const PreparedSectors& source() const { return source_; }
  void SetSource(PreparedSectors source) { source_ = std::move(source); }

  // Those of the source, and the empty ones that make up the length.
  virtual uint32_t sectors() const = 0;

 protected:
  VideoCdRawStream(VideoCdBaseVolume& volume, uint8_t fileNumber) : VideoCdFile(volume), fileNumber_(fileNumber) {}

  ResultCode Place(Window window) override;
  ResultCode Write(Window window) final;

 private:
  ResultCode CopySectors(SectorWriter& writer) const;
  void SetFileNumber(MutableBytes sector) const;

  uint8_t fileNumber_;
  PreparedSectors source_;
};

class VideoCdRawAvFile final : public VideoCdRawStream {
 public:
  VideoCdRawAvFile(VideoCdBaseVolume& volume, uint32_t title);

  ResultCode Create() { return AddAsTrack(title_); }

  // The length that brings the next track to its address; 0 leaves the track its own.
  void SetTrackLength(uint32_t length) { trackLength_ = length; }
  uint32_t sectors() const override;

 private:
  uint32_t title_;
  uint32_t trackLength_ = 0;
};

class VideoCdRawSegmentFile final : public VideoCdRawStream {
 public:
  VideoCdRawSegmentFile(VideoCdRawVolume& volume, uint32_t item);

  ResultCode Create() { return AddAsSegmentItem(item_); }

  uint32_t sectors() const override;

 private:
  ResultCode Place(Window window) override;

  const VideoCdRawVolume& disc_;
  uint32_t item_;
};

}  // namespace ko
