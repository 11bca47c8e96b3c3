// Follows an MPEG video stream that arrives in pieces of any size, and tells the derived class what it finds. The
// stream is a chain of units, each from one start code to the next; only headers and user data are ever copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "formats/mpeg/headers.h"
#include "formats/mpeg/start_code.h"

namespace ko::mpeg {

enum class PictureType : uint8_t { None, Intra, Predicted, Bidirectional };

// A whole frame: one frame picture, whose type stands for both fields, or two field pictures.
struct Frame {
  PictureType topField = PictureType::None;
  PictureType bottomField = PictureType::None;
  uint8_t nextCode = 0;  // the start code that ended it
  size_t scanned = 0;    // bytes of the current piece up to the end of that start code
};

class VideoScanner {
 public:
  // Fails with what OnSequenceHeader gives, or as an internal error when a unit exceeds 256 KiB.
  ResultCode Scan(Bytes piece);
  // Where the stream ends or is cut: the unit and the frame under way end too, and scanning starts afresh.
  ResultCode Interrupt();

  // The stream's first.
  const std::optional<SequenceHeader>& sequenceHeader() const { return sequenceHeader_; }
  // Unknown before the first sequence header.
  Version videoVersion() const { return version_; }

 protected:
  VideoScanner() = default;
  ~VideoScanner() = default;

  // Called for the first sequence header only.
  virtual ResultCode OnSequenceHeader(const SequenceHeader& header) = 0;
  // A frame counts once a start code has ended it, so the last one needs a sequence end code.
  virtual void OnFrame(const Frame& frame) = 0;
  // `previousHeader` is the code of the last unit that was neither user data nor an extension.
  virtual void OnStartCode(uint8_t /*code*/, uint8_t /*previousHeader*/) {}
  virtual void OnUserData(Bytes /*data*/) {}
  // As FindStartCode, and the code there; a derived class may know where the codes of its pieces lie.
  virtual size_t NextStartCode(Bytes piece, size_t from, uint8_t& code) {
    const size_t at = FindStartCode(piece, from);
    if (at < piece.size()) code = piece[at + kPrefixSize];
    return at;
  }

 private:
  static constexpr uint8_t kNoCode = 0xFF;

  ResultCode Collect(Bytes bytes);
  ResultCode BeginUnit(uint8_t code, size_t scanned);
  void EndFrame(uint8_t code, size_t scanned);
  ResultCode ReadUnit(Bytes unit);
  void ReadExtension(Bytes unit);
  void AddFields(unsigned fields);

  uint32_t lastBytes_ = UINT32_MAX;  // finds the start codes that span pieces
  uint8_t code_ = kNoCode;
  uint8_t previousHeader_ = kNoCode;
  size_t unitSize_ = 0;
  std::vector<uint8_t> unit_;  // as much of the unit as will be read

  std::optional<SequenceHeader> sequenceHeader_;
  Version version_ = Version::Unknown;
  PictureType pictureType_ = PictureType::None;
  unsigned fields_ = 0;  // the frame's so far, as in picture_structure
  Frame frame_;
};

}  // namespace ko::mpeg
