/*
 * Builds the cue sheet that describes a session to the drive before it is written at once, and
 * converts CD-Text packs to the symbols sent in the lead-in. BuildCueSheet expects a finished
 * layout with at least one track, since it takes start, number and gaps from the tracks as they
 * stand. It emits 8-byte entries in the order of the disc: catalogue number, lead-in, the tracks,
 * lead-out. AppendTrack puts a track's ISRC in front of its positions.
 */
#include "device/drive/cue_sheet.h"

#include "base/endian.h"
#include "device/session_layout.h"

namespace ko {
namespace {

enum class EntryKind : uint8_t { Position = 1, CatalogNumber = 2, Isrc = 3 };

// The main form in the high bits is combined with a low bit if the drive generates the sectors, as
// it does in the lead-in and lead-out: for Mode 1 that gives 0x14.
enum class DataForm : uint8_t {
  Audio = 0x00,
  Mode1 = 0x10,
  Xa = 0x20,
  Mode2 = 0x30,
  // The drive makes the sectors itself.
  GeneratedAudio = 0x01,
  GeneratedData = 0x04,
  // The host sends the R to W sub-channels.
  WithSubChannel = 0x40,
};
KO_FLAGS(DataForm);

constexpr uint8_t kLeadInTrack = 0x00;
constexpr uint8_t kLeadOutTrack = 0xAA;
constexpr uint8_t kAlternatingCopyBit = 0x80;

// Copied into the sheet byte for byte, so the order and size of the members are the format the
// drive reads.
struct PositionEntry {
  uint8_t controlAndKind;
  uint8_t track;
  uint8_t index;
  DataForm form;
  uint8_t copyManagement;
  Msf time;
};
static_assert(sizeof(PositionEntry) == 8);

DataForm FormOf(SectorMode mode) {
  if (IsAudio(mode)) return DataForm::Audio;
  if (IsXa(mode)) return DataForm::Xa;
  return SectorModeKind(mode) == SectorKind::Mode2 ? DataForm::Mode2 : DataForm::Mode1;
}

DataForm GeneratedFormOf(SectorMode mode) {
  return FormOf(mode) | (IsAudio(mode) ? DataForm::GeneratedAudio : DataForm::GeneratedData);
}

// Control goes in the high four bits and the kind of entry in the low four: a data track's control
// of 4 makes 0x41 for a position. The incremental bit is removed from data tracks, as this session
// is written without interruption.
uint8_t HeadOf(const DevSessionTrack& track, EntryKind kind) {
  TrackControl control = CdControlNibble(track);
  if (!IsAudio(track.mode)) control &= ~TrackControl::Incremental;
  return static_cast<uint8_t>(Raw(control) << 4 | Raw(kind));
}

// A code takes two entries, each of them `head` and as much of the text as fits.
void AppendCode(ByteVector& sheet, Bytes head, std::string_view text) {
  // The head of a catalogue number is one byte, leaving 7, so 13 digits split into 7 and 6. An
  // ISRC has two, leaving 6 and 6. Empty text adds no entry.
  const size_t room = sizeof(PositionEntry) - head.size();
  for (size_t offset = 0; offset < text.size(); offset += room) {
    const size_t end = sheet.size() + sizeof(PositionEntry);
    AppendBytes(sheet, head);
    AppendBytes(sheet, TextBytes(text.substr(offset, room)));
    // Fills a short last entry with zeros up to its 8 bytes.
    sheet.resize(end);
  }
}

void AppendTrack(ByteVector& sheet, const DevSessionTrack& track, SectorMode modeBefore) {
  const uint8_t isrcHead[] = {HeadOf(track, EntryKind::Isrc), track.number};
  AppendCode(sheet, isrcHead, track.isrc);

  const uint8_t copyManagement = Has(track.flags, SessionTrackFlags::SerialCopyManagement) ? kAlternatingCopyBit : 0;
  const auto mark = [&](uint8_t index, SectorMode mode, uint32_t sector) {
    // Only mode and flags matter here. The mode is the one passed in, so a gap in the previous
    // track's mode also gets control bits to match.
    DevSessionTrack part{.mode = mode, .flags = track.flags};
    Append(sheet, PositionEntry{HeadOf(part, EntryKind::Position), track.number, index, FormOf(mode), copyManagement,
                                Msf::FromSector(sector)});
  };
  // Both gaps are index 0, but in different modes. With start 10,000, a pre-gap of 150 and a gap
  // of 75 before it, the entries are at 9,775, 9,850 and 10,000.
  if (track.gapBefore != 0) mark(0, modeBefore, track.start - track.preGap - track.gapBefore);
  if (track.preGap != 0) mark(0, track.mode, track.start - track.preGap);
  uint8_t index = 1;
  mark(index, track.mode, track.start);
  for (const uint32_t offset : track.indexPoints) {
    // An offset of 0 would repeat index 1. Offsets 0, 500 and 900 therefore give only indexes 2
    // and 3, at 500 and 900.
    if (offset != 0) mark(++index, track.mode, track.start + offset);
  }
}

}  // namespace

// The first track has none before it, so its own mode is used.
SectorMode ModeOfGapBefore(const DevSessionParam& session, size_t index) {
  return session.tracks[index == 0 ? 0 : index - 1].mode;
}

ByteVector BuildCueSheet(const DevSessionParam& session, bool withCdText) {
  ByteVector sheet;
  AppendCode(sheet, AsBytes(EntryKind::CatalogNumber), session.catalogNumber);

  const DevSessionTrack& first = session.tracks.front();
  const DataForm leadIn = GeneratedFormOf(first.mode) | (withCdText ? DataForm::WithSubChannel : DataForm{});
  Append(sheet,
         PositionEntry{.controlAndKind = HeadOf(first, EntryKind::Position), .track = kLeadInTrack, .form = leadIn});
  for (size_t index = 0; index < session.tracks.size(); ++index) {
    AppendTrack(sheet, session.tracks[index], ModeOfGapBefore(session, index));
  }
  const DevSessionTrack& last = session.tracks.back();
  Append(sheet, PositionEntry{.controlAndKind = HeadOf(last, EntryKind::Position),
                              .track = kLeadOutTrack,
                              .index = 1,
                              .form = GeneratedFormOf(last.mode),
                              .time = Msf::FromSector(last.start + last.length + last.postGap)});
  return sheet;
}

ByteVector ToSubChannelSymbols(const DevCdTextRequest& text) {
  constexpr int kSymbolBits = 6;
  constexpr int kSymbolsPerGroup = 4;
  if (text.sixBitSymbols) return {text.packs.begin(), text.packs.end()};

  ByteVector symbols;
  // Three bytes make four symbols, so a pack of 18 bytes becomes 24.
  for (size_t offset = 0; const auto group = LoadAt<Be24>(text.packs, offset); offset += sizeof(Be24)) {
    for (int place = kSymbolsPerGroup - 1; place >= 0; --place) {
      // Highest six bits first: 0x800001 gives 0x20, 0, 0 and 1.
      symbols.push_back(static_cast<uint8_t>((*group >> (place * kSymbolBits)) % (1U << kSymbolBits)));
    }
  }
  return symbols;
}

}  // namespace ko
