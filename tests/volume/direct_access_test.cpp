// Direct access, which only the editable video volumes offer to a host, on a plain volume.
#include "base/sector.h"
#include "support/sessions.h"
#include "volume/direct_volume.h"

namespace ko::test {
namespace {

class DirectAccess : public testing::Test, public KoDirectVolume {};

TEST_F(DirectAccess, ReadsWhatItWroteAcrossPacketsAndLocksTheVolume) {
  const Recorder recorder(KO_MEDIUM_DVD_PLUS_RW, 8192);
  ASSERT_OK(RecordFirstSession(recorder, DataOptions(), SourceTree().AddFile("old", 400 * kDataSectorSize)));
  // 291 is 18 * 16 + 3, so the area starts in the middle of a packet.
  constexpr uint32_t kFirst = 291;
  ByteVector expected = recorder.ReadSectors(kFirst, 800);
  ASSERT_OK(MountMedium(nullptr, recorder.device()));
  ByteVector read(expected.size());
  EXPECT_EQ(VdaRead(nullptr, kFirst, read), ResultCode::BadRequest);

  koDirectAccessInfo info{};
  ASSERT_OK(VdaBegin(nullptr, info));
  // Begun twice on purpose: the volume stays locked until VdaEnd has been called as often, as the
  // Busy below shows.
  ASSERT_OK(VdaBegin(nullptr, info));
  EXPECT_EQ(info.PacketSize, 16U);
  // Offset 5 is sector 296, so the first write stays inside one packet. {30, 70} covers sectors
  // 321 to 390 and touches five packets, {6, 1} goes back into the first write, and {90, 40}
  // overlaps the end of the long one.
  for (const auto& [offset, count] : {std::pair{5U, 3U}, {8, 1}, {30, 70}, {6, 1}, {90, 40}, {700, 1}}) {
    const ByteVector sectors = RandomBytes(count * kDataSectorSize, offset);
    ASSERT_OK(VdaWrite(nullptr, kFirst + offset, sectors));
    CopyBytes(MutableBytes(expected).subspan(offset * kDataSectorSize), sectors);
  }
  ASSERT_OK(VdaRead(nullptr, kFirst, read));
  // Read back while access is still open; the last check looks at the medium itself after
  // unmounting.
  EXPECT_TRUE(read == expected);

  ASSERT_OK(VdaEnd(nullptr));
  EXPECT_EQ(UnmountDev(nullptr), ResultCode::Busy);
  ASSERT_OK(VdaEnd(nullptr));
  EXPECT_OK(UnmountDev(nullptr));
  EXPECT_TRUE(recorder.ReadSectors(kFirst, 800) == expected);
}

}  // namespace
}  // namespace ko::test
