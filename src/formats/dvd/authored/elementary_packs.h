// The packs that carry a bare video stream, typically the still picture of a menu. They form one video object unit: the
// navigation pack, the first video pack, an invisible sub-picture for the buttons, and the rest of the video.
#pragma once

#include "formats/dvd/authored/vob_analysis.h"

namespace ko {
class VideoDvdVob;
}

namespace ko::dvd {

// Completes an analysis that has the stream's size and its sequence header.
void DescribeElementaryObject(VobAnalysis& analysis);

// The bytes of the stream that come before the pack with this number.
uint64_t StreamBytesBeforePack(const VobAnalysis& analysis, uint32_t number);

// `video` are those bytes of the stream that belong in the pack.
void BuildElementaryPack(const VideoDvdVob& object, uint32_t number, Bytes video, MutableBytes pack);

}  // namespace ko::dvd
