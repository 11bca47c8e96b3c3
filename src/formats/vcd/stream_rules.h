// What the Video CD and Super Video CD standards ask of a stream, and how their tables describe one. A stream that
// breaks a rule is refused with a message and BadFile; the relaxed formats waive most rules.
#pragma once

#include <cstdint>

#include "formats/vcd/stream_analysis.h"

namespace ko {

ResultCode CheckFrameRate(const mpeg::SequenceHeader& header, VideoCdFormat format);
// The rules for titles and menus alike.
ResultCode CheckStream(const StreamInfo& info, VideoCdFormat format);
ResultCode CheckTitleStream(const StreamInfo& info, VideoCdFormat format);
ResultCode CheckMenuStream(const StreamInfo& info, VideoCdFormat format);

// A content code has the kind of audio in bits 0 and 1 and the kind of video in bits 2 to 4.
inline constexpr uint8_t kPalContent = 0x10;
inline constexpr uint8_t kContinuedContent = 0x20;  // a later segment of a play item

uint8_t ContentCodeOf(const StreamInfo& info, VideoCdFormat format);

}  // namespace ko
