/*
 * Checks how a session is laid out on a blank emulated disc, with no recorder running. Each test
 * fills a DevSessionParam, lets CheckAndLayOutSession change it in place and reads the results
 * back from the same object. The status tells whether the request is acceptable; whether the
 * session fits has to be read from size and room.
 */
#include "device/session_layout.h"

#include <gmock/gmock.h>

#include "device/recorder/emulated_medium.h"
#include "support/recording.h"
#include "support/results.h"

namespace ko::test {
namespace {

using enum SectorMode;
using testing::ElementsAre;

constexpr RecordingMode kAtOnce = RecordingMode::SessionAtOnce;

DevMedium Blank(MediumType type, uint32_t capacity = 300'000) {
  EmulatedMedium medium;
  medium.identity.version = ImageVersion::WithCdExtension;
  medium.SetUp(type, kDataSectorSize, capacity);
  return medium;
}

// The engine hands a layout back several times, so each is laid out twice.
std::vector<uint32_t> Starts(const DevMedium& medium, DevSessionParam& session) {
  std::vector<uint32_t> starts[2];
  for (std::vector<uint32_t>& pass : starts) {
    EXPECT_OK(CheckAndLayOutSession(medium, session));
    for (const DevSessionTrack& track : session.tracks) pass.push_back(track.start);
  }
  // Both passes work on one session object, so what the first writes into it must not be added
  // again by the second. The last track of the at-once case grows from 300 to 302 by its run-out
  // and must not reach 304.
  EXPECT_EQ(starts[0], starts[1]);
  return starts[0];
}

TEST(SessionLayout, GivesCdTracksTheirGaps) {
  const DevMedium cd = Blank(MediumType::CdR);
  const std::vector<DevSessionTrack> tracks = {{.mode = Mode1, .length = 100},
                                               {.mode = Audio, .length = 400, .postGap = 10},
                                               {.mode = Audio, .length = 300},
                                               {.mode = AudioEmphasis, .preGap = 150, .length = 300},
                                               {.mode = Xa, .length = 300, .runOut = 2}};

  DevSessionParam byTrack = SessionOf(tracks, CloseType::Session);
  // A CD track lasts at least 300 sectors, so the first counts as 300, not 100: 300 + 150 + 2 =
  // 452. Audio follows audio without a gap unless one is given: 452 + 400 + 10 = 862, then 862 +
  // 300 + 150 + 2 = 1314.
  EXPECT_THAT(Starts(cd, byTrack), ElementsAre(0, 452, 862, 1314, 1766));
  EXPECT_EQ(byTrack.size, 150U + 1766 + 302);
  EXPECT_EQ(byTrack.format, SessionFormat::Mixed);
  EXPECT_EQ(byTrack.nextSessionStart, 1766U + 302 + 11'250);

  DevSessionParam atOnce = SessionOf(tracks, CloseType::Disc, kAtOnce);
  // At once, the 2 extra sectors between tracks are gone (300 + 150 = 450), and the step from
  // audio to Xa has 225: 1310 + 300 + 225 = 1835.
  EXPECT_THAT(Starts(cd, atOnce), ElementsAre(0, 450, 860, 1310, 1835));
  EXPECT_EQ(atOnce.tracks[4].length, 302U);
}

TEST(SessionLayout, ClosesACdThatHasNoRoomForAnotherSession) {
  DevSessionParam session = SessionOf({TrackOf(Mode1, 3000)}, CloseType::Session);
  ASSERT_OK(CheckAndLayOutSession(Blank(MediumType::CdR, 10'000), session));
  EXPECT_EQ(session.closeType, CloseType::Disc);
}

TEST(SessionLayout, AlignsDvdAndBdTracksToEccBlocks) {
  const struct {
    MediumType type;
    uint32_t secondStart;
    uint32_t size;
    uint32_t room;
  } kCases[] = {{MediumType::DvdR, 32, 160, 300'000 - 592},
                {MediumType::DvdPlusR, 32, 144, 300'000},
                {MediumType::BdR, 32, 160, 300'000}};
  for (const auto& expected : kCases) {
    // The empty track still takes up 32 sectors. On DvdPlusR, 100 sectors fill seven blocks of 16,
    // so 32 + 112 = 144; on BdR they fill four of 32, so 32 + 128 = 160. The at-once request is
    // dropped on these media.
    DevSessionParam session = SessionOf({TrackOf(Block2048, 0), TrackOf(Block2048, 100)}, CloseType::Disc, kAtOnce);
    EXPECT_THAT(Starts(Blank(expected.type), session), ElementsAre(0, expected.secondStart));
    EXPECT_FALSE(session.atOnce());
    EXPECT_EQ(session.size, expected.size);
    EXPECT_EQ(session.room, expected.room);
  }
}

TEST(SessionLayout, NeverLetsAHugeSessionWrapIntoOneThatFits) {
  for (const auto& [type, mode] : {std::pair{MediumType::CdR, Mode1}, {MediumType::DvdR, Block2048}}) {
    // The lengths add up to 2^32, which would be 0 in 32 bits and seem to fit.
    DevSessionParam session = SessionOf({TrackOf(mode, 0x80000000), TrackOf(mode, 0x80000000)});
    ASSERT_OK(CheckAndLayOutSession(Blank(type), session));
    EXPECT_GT(session.size, session.room);
  }
}

TEST(SessionLayout, RefusesWhatCannotBeOnTheDisc) {
  const auto check = [](void (*spoil)(DevSessionParam&), MediumType type = MediumType::CdR) {
    DevSessionParam session = SessionOf({TrackOf(Audio, 300)});
    spoil(session);
    return CheckAndLayOutSession(Blank(type), session);
  };
  using Session = DevSessionParam;
  constexpr DevStatus kBad = DevStatus::BadParameter;
  EXPECT_EQ(check([](Session& s) { s.catalogNumber = "400638133393X"; }), kBad);
  EXPECT_EQ(check([](Session& s) { s.tracks[0].isrc = "dEA012600001"; }), kBad);
  EXPECT_EQ(check([](Session& s) { s.tracks[0].indexPoints = {20, 20}; }), kBad);
  // Indexes are offsets into the track, so the last one possible here is 299.
  EXPECT_EQ(check([](Session& s) { s.tracks[0].indexPoints = {300}; }), kBad);
  EXPECT_EQ(check([](Session& s) { s.tracks[0].flags = SessionTrackFlags::Incremental; }), kBad);
  EXPECT_EQ(check([](Session& s) { s.tracks[0].mode = Mode1Raw; }), kBad);
  EXPECT_EQ(check([](Session&) {}, MediumType::DvdR), kBad);
  EXPECT_EQ(check([](Session& s) { s.tracks[0].mode = Block2048; }, MediumType::DvdPlusRw), kBad);
  EXPECT_EQ(check([](Session& s) { s.tracks.resize(99, TrackOf(Audio, 300)); }), DevStatus::Ok);
  EXPECT_EQ(check([](Session& s) { s.tracks.resize(100, TrackOf(Audio, 300)); }), DevStatus::NoSpace);
}

}  // namespace
}  // namespace ko::test
