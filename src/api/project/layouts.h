// The data records of a project file, field by field. Each Layout writes its value to a FieldWriter or reads it from a
// FieldReader; to be read, the value must start out as zeros but for its StructLength.
#pragma once

#include <kodeon/video.h>

#include "api/project/fields.h"
#include "api/volume_requests.h"

namespace ko {

template <class Io, class T>
using Field = typename Io::template Ref<T>;

// Fills a flag byte, or the end of an ISRC, up to a word.
inline constexpr size_t kRestOfWord = 3;

// ---- Creation

void VolumeIdsLayout(auto& io, auto& options) {
  io.Numbers(options.VolumeSetSize, options.VolumeSequenceNo);
  io.FixedText(options.VolumeSetId);
  io.FixedText(options.VolumeId);
}

template <class Io>
void Layout(Io& io, Field<Io, koVideoCdOptionsW> options) {
  VolumeIdsLayout(io, options);
  io.Numbers(options.StartListId2, options.StartTrack3);
  io.FixedText(options.CatalogueNo);
  io.Numbers(options.JolietFileSet);
}

template <class Io>
void Layout(Io& io, Field<Io, koDvdOptionsW> options) {
  VolumeIdsLayout(io, options);
  io.FixedText(options.CatalogueNo);
  io.FlagByte(options.DvdFlag1, options.DvdFlag2, options.JolietFileSet, options.DvdFlag4);
  io.Padding(kRestOfWord);
}

template <class Io>
void Layout(Io& io, Field<Io, koHdDvdOptionsW> options) {
  VolumeIdsLayout(io, options);
  io.FlagByte(options.HdDvdFlag1, options.HdDvdFlag2, options.HdDvdFlag3, options.HdDvdFlag4, options.HdDvdFlag5);
  io.Padding(kRestOfWord);
}

template <class Io>
void Layout(Io& io, Field<Io, koDataOptionsW> options) {
  io.Numbers(options.FileSystems);
  VolumeIdsLayout(io, options);
  io.FixedText(options.CatalogueNo);
  io.Numbers(options.DataMode);
}

template <class Io>
void Layout(Io& io, Field<Io, koSessionOptions> options) {
  io.Numbers(options.ReferenceSession, options.ExtendAvSession);
  io.Padding(sizeof(uint32_t));
}

// The format stands in the call record.
template <class Io>
void Layout(Io& io, Field<Io, koVolOptionsW> options) {
  switch (GroupOfFormat(options.Format)) {
    case OptionsGroup::VideoCd: return Layout(io, options.For.VideoCd);
    case OptionsGroup::Dvd: return Layout(io, options.For.Dvd);
    case OptionsGroup::HdDvd: return Layout(io, options.For.HdDvd);
    case OptionsGroup::Data: return Layout(io, options.For.Data);
    case OptionsGroup::Tracks: return io.FixedText(options.For.Tracks.CatalogueNo);
    case OptionsGroup::Session: return Layout(io, options.For.Session);
    case OptionsGroup::None: return;
  }
}

// ---- Attributes

template <class Io>
void Layout(Io& io, Field<Io, uint32_t> number) {
  io.Numbers(number);
}

template <class Io>
void Layout(Io& io, Field<Io, std::string> text) {
  io.FinalText(text);
}

template <class Io>
void Layout(Io& io, Field<Io, koVolumeAttrW> volume) {
  io.FixedText(volume.VolumeId);
}

template <class Io>
void Layout(Io& io, Field<Io, koVolumeSetAttrW> set) {
  io.Numbers(set.VolumeSetSize, set.VolumeSequenceNo);
  io.FixedText(set.VolumeSetId);
}

template <class Io>
void Layout(Io& io, Field<Io, koVolumeTimes> times) {
  for (auto* time : {&times.CreationTime, &times.ModificationTime, &times.ExpirationTime, &times.EffectiveTime}) {
    io.Numbers(time->Low, time->High);
  }
}

template <class Io>
void Layout(Io& io, Field<Io, koFileTimes> times) {
  io.Numbers(times.Mode, times.Time.Low, times.Time.High);
}

template <class Io>
void Layout(Io& io, Field<Io, koIso9660Rules> rules) {
  io.Numbers(rules.Level, rules.NameMode, rules.MaxDepth, rules.MaxPathLength, rules.Flags);
  io.Numbers(rules.MaxFileName, rules.MaxFileExtension, rules.MaxFileTotal);
  io.Numbers(rules.MaxDirName, rules.MaxDirExtension, rules.MaxDirTotal);
}

template <class Io>
void Layout(Io& io, Field<Io, koIso9660OptW> texts) {
  io.FixedText(texts.SystemId);
  io.FixedText(texts.PublisherId);
  io.FixedText(texts.ApplicationId);
  if (!io.HasLongForm(texts.StructLength, KO_ISO9660_OPTW_SHORT_LENGTH)) return;
  io.FixedText(texts.DataPreparerId);
  io.FixedText(texts.CopyrightFileId);
  io.FixedText(texts.AbstractFileId);
  io.FixedText(texts.BibliographicFileId);
}

template <class Io>
void Layout(Io& io, Field<Io, koJolietRules> rules) {
  io.Numbers(rules.MaxPathLength, rules.Flags);
}

template <class Io>
void Layout(Io& io, Field<Io, koUdfRules> rules) {
  io.Numbers(rules.StructLength, rules.Flags, rules.Revision, rules.PartitionKind, rules.OptionFlags,
             rules.OptionValue);
}

template <class Io>
void Layout(Io& io, Field<Io, koUdfOptW> texts) {
  io.FixedText(texts.ImplementationUse);
  io.FixedText(texts.CopyrightFileId);
  io.FixedText(texts.AbstractFileId);
}

// The type stands in the call record.
template <class Io>
void Layout(Io& io, Field<Io, Attribute> attribute) {
  std::visit([&](auto& value) { Layout(io, value); }, attribute.value);
}

// ---- Objects, tracks and titles

template <class Io>
void Layout(Io& io, Field<Io, HostPath> path) {
  io.CountedText(path);
}

template <class Io>
void Layout(Io& io, Field<Io, std::u16string> path) {
  io.CountedText(path);
}

template <class Io>
void Layout(Io& io, Field<Io, AddRequest> request) {
  io.CountedText(request.source);
  io.CountedText(request.directory);
  io.CountedText(request.name);
  io.Numbers(request.action, request.options);
}

template <class Io>
void Layout(Io& io, Field<Io, koRecOptions> options) {
  io.Numbers(options.VerifyMode, options.Option1, options.Option2);
  io.Padding(sizeof(uint16_t));
  io.Numbers(options.Option3, options.Option4, options.Option5);
}

template <class Io>
void Layout(Io& io, Field<Io, koBootImageParam> param) {
  io.FlagByte(param.Bootable);
  io.FlagByte(param.Reserved1);
  io.FlagByte(param.Reserved2);
  io.Numbers(param.PlatformId, param.MediaType, param.SystemType, param.LoadSegment, param.SectorCount);
  io.Characters(param.IdString);
  io.Numbers(param.Reserved3);
}

template <class Io>
void Layout(Io& io, Field<Io, koTrackParam> param) {
  io.Numbers(param.Recognised, param.DataOffset, param.TrackMode);
  io.Characters(std::span(param.Isrc).first(sizeof(param.Isrc) - 1));
  io.Padding(kRestOfWord);
  io.Numbers(param.SectorSize, param.PreGapLength, param.PreGapInFile, param.TrackLength, param.PostGapLength);
  if (param.TrackMode != KO_TRACK_MODE_AUDIO) {
    auto& data = param.Source.Data;
    return io.Numbers(data.FileSystems, data.StartSector, data.SectorCount, data.MissingSectors);
  }
  auto& audio = param.Source.Audio;
  io.CountedText(audio.Text);
  io.Numbers(audio.PreEmphasis, audio.BigEndianSamples, audio.KeepChannelOrder);
  io.Numbers(audio.ExtraFrames, audio.StartFrame, audio.FrameCount, audio.MissingFrames);
  io.CountedTable(audio.IndexCount, audio.IndexTable);
  if (io.HasMore()) io.Numbers(audio.SourceFormat);
}

// A file on its own.
template <class Io>
void Layout(Io& io, Field<Io, koFile> file) {
  io.Numbers(file.Type);
  io.FinalText(file.Path);
}

// A file set; the number of its files stands in the call record.
template <class Io, class File>
requires std::same_as<const File, const koFile>
void Layout(Io& io, std::span<File> files) {
  for (File& file : files) {
    io.Numbers(file.Type);
    io.CountedText(file.Path);
  }
}

// Entry points, or plain bytes.
template <class Io, std::integral Int>
void Layout(Io& io, std::span<Int> numbers) {
  for (Int& number : numbers) io.Numbers(number);
}

}  // namespace ko
