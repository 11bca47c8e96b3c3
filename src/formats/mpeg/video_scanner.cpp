/*
 * Cuts a video stream into units at its start codes and builds frames from the picture headers
 * among them. Scan passes the bytes up to each code to Collect; BeginUnit then ends a frame that
 * is due, has ReadUnit parse the unit just finished, and starts the next. A header therefore takes
 * effect only when the following start code arrives, or in Interrupt. The state carries over
 * between calls, so pieces must come in stream order, with Interrupt at a break.
 */
#include "formats/mpeg/video_scanner.h"

#include <algorithm>

#include "base/numbers.h"
#include "formats/mpeg/bits.h"
#include "runtime/report.h"

namespace ko::mpeg {
namespace {

constexpr size_t kMaxUnitSize = size_t{256} * kKiB;

// ISO/IEC 13818-2 tables 6-2 and 6-14
constexpr unsigned kPictureCodingExtension = 8;
// One bit for each field, as in picture_structure, where 3 is a frame picture; the fields seen can
// thus be gathered with OR.
constexpr unsigned kTopField = 1;
constexpr unsigned kBottomField = 2;
constexpr unsigned kBothFields = kTopField | kBottomField;

size_t BytesToKeep(uint8_t code) {
  switch (code) {
    case kUserDataCode: return kMaxUnitSize;
    case kPictureCode:
    case kSequenceHeaderCode:
    case kExtensionCode: return SequenceHeader::kSize;
    default: return 0;
  }
}

bool EndsPictures(uint8_t code) {
  return code == kSequenceHeaderCode || code == kSequenceErrorCode || code == kSequenceEndCode || code == kGroupCode;
}

}  // namespace

ResultCode VideoScanner::Scan(Bytes piece) {
  size_t scanned = 0;
  const auto beginUnitBefore = [&](size_t end, uint8_t code) {
    KO_TRY(Collect(piece.subspan(scanned, end - scanned)));
    scanned = end;
    return BeginUnit(code, end);
  };

  // A code begun in an earlier piece ends within the first three bytes here, while one wholly
  // inside ends later, so none is found twice. After 00 00, a piece that starts with 01 B3
  // completes a code at its second byte.
  const size_t head = std::min(piece.size(), kPrefixSize);
  for (size_t at = 0; at < head; ++at) {
    lastBytes_ = (lastBytes_ << 8) | piece[at];
    if (lastBytes_ >> 8 == 1) KO_TRY(beginUnitBefore(at + 1, piece[at]));
  }
  uint8_t code = 0;
  // The search resumes at the code byte, because a picture code is 00 and may itself begin the
  // next prefix.
  for (size_t at = NextStartCode(piece, 0, code); at < piece.size();
       at = NextStartCode(piece, at + kPrefixSize, code)) {
    KO_TRY(beginUnitBefore(at + kStartCodeSize, code));
  }
  // The head is already in lastBytes_, so a piece of 5 bytes adds only its last 2 here.
  for (const uint8_t byte : piece.last(std::min(piece.size() - head, kPrefixSize)))
    lastBytes_ = (lastBytes_ << 8) | byte;
  return Collect(piece.subspan(scanned));
}

ResultCode VideoScanner::Interrupt() {
  // No new start code has been collected behind this unit, so nothing is cut off its end.
  KO_TRY(ReadUnit(unit_));
  EndFrame(kNoCode, 0);
  lastBytes_ = UINT32_MAX;
  code_ = previousHeader_ = kNoCode;
  unitSize_ = 0;
  unit_.clear();
  return ResultCode::Ok;
}

ResultCode VideoScanner::Collect(Bytes bytes) {
  unitSize_ += bytes.size();
  // Counts bytes that are not kept as well, so the limit holds for every kind of unit.
  if (unitSize_ > kMaxUnitSize) {
    return ReportInternalError("Size of object in video stream exceeds limits of this implementation");
  }
  const size_t keep = BytesToKeep(code_);
  if (unit_.size() < keep) {
    const auto kept = bytes.first(std::min(bytes.size(), keep - unit_.size()));
    unit_.insert(unit_.end(), kept.begin(), kept.end());
  }
  return ResultCode::Ok;
}

// What has been collected ends with the new start code.
ResultCode VideoScanner::BeginUnit(uint8_t code, size_t scanned) {
  // A picture code after a single field does not end the frame, since that picture may bring the
  // other field.
  if (EndsPictures(code) || (code == kPictureCode && fields_ == kBothFields)) EndFrame(code, scanned);
  // unitSize_ includes the new start code: user data of 10 bytes counts 4 + 10 + 4 = 18, and 14
  // are passed on.
  KO_TRY(ReadUnit(std::span(unit_).first(std::min(unit_.size(), unitSize_ - kStartCodeSize))));
  if (code_ != kUserDataCode && code_ != kExtensionCode) previousHeader_ = code_;

  code_ = code;
  unitSize_ = kStartCodeSize;
  // Byte by byte: a list built on the stack, then read back as one word, stalls the load.
  unit_.resize(kStartCodeSize);
  unit_[0] = 0;
  unit_[1] = 0;
  unit_[2] = 1;
  unit_[kPrefixSize] = code;
  OnStartCode(code, previousHeader_);
  return ResultCode::Ok;
}

void VideoScanner::EndFrame(uint8_t code, size_t scanned) {
  frame_.nextCode = code;
  frame_.scanned = scanned;
  if (fields_ == kBothFields) OnFrame(frame_);
  frame_ = {};
  fields_ = 0;
}

ResultCode VideoScanner::ReadUnit(Bytes unit) {
  if (unit.size() < kStartCodeSize) return ResultCode::Ok;
  switch (code_) {
    case kSequenceHeaderCode:
      // Later sequence headers are ignored, but one that could not be parsed leaves the next to be
      // tried.
      if (sequenceHeader_) break;
      sequenceHeader_ = ParseSequenceHeader(unit);
      if (!sequenceHeader_) break;
      version_ = Version::Mpeg1;
      return OnSequenceHeader(*sequenceHeader_);
    case kPictureCode: {
      BitReader bits(unit.subspan(kStartCodeSize));
      bits.Skip(10);  // temporal_reference
      pictureType_ = static_cast<PictureType>(bits.Read(3));
      // An MPEG-2 picture gets its fields from its coding extension instead.
      if (version_ == Version::Mpeg1) AddFields(kBothFields);
      break;
    }
    case kExtensionCode: ReadExtension(unit); break;
    case kUserDataCode: OnUserData(unit.subspan(kStartCodeSize)); break;
    default: break;
  }
  return ResultCode::Ok;
}

void VideoScanner::ReadExtension(Bytes unit) {
  if (previousHeader_ == kSequenceHeaderCode && sequenceHeader_) version_ = Version::Mpeg2;
  if (previousHeader_ != kPictureCode || version_ != Version::Mpeg2) return;

  BitReader bits(unit.subspan(kStartCodeSize));
  if (bits.Read(4) != kPictureCodingExtension) return;
  bits.Skip(18);  // f_code, intra_dc_precision
  const unsigned structure = bits.Read(2);
  // Zero stands for the fields still missing: after a top field, 3 & ~1 gives 2, the bottom one.
  AddFields(structure != 0 ? structure : kBothFields & ~fields_);
}

void VideoScanner::AddFields(unsigned fields) {
  fields_ |= fields;
  if (fields & kTopField) frame_.topField = pictureType_;
  if (fields & kBottomField) frame_.bottomField = pictureType_;
}

}  // namespace ko::mpeg
