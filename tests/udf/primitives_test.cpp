/*
 * Checks the small parts of UDF without recording an image: tags, timestamps, strings of fixed
 * size, file identifiers and the texts of a volume. The first three work on raw bytes, with both
 * directions compared where there are two. The others need a UdfTestVolume, whose file set holds
 * the rules for names.
 */
#include <gmock/gmock.h>

#include "support/message_log.h"
#include "udf_test_volume.h"

namespace ko::test {
namespace {

using testing::ElementsAre;

const FileTime kNoon = *CsSystemTimeToFileTime({2024, 2, 29, 12, 0, 0});

TEST(UdfTag, CarriesTheCrcOfTheStandardsExampleAndReadsAsEmptyWhenDamaged) {
  ByteVector descriptor(sizeof(TAG));
  AppendBytes(descriptor, ByteVector{0x70, 0x6A, 0x77});  // ECMA-167 3/7.2.6
  TAG{.identifier = 5, .descriptorVersion = 2, .serialNumber = 1, .location = 256}.Store(descriptor);

  const TAG tag = TAG::Read(descriptor);
  EXPECT_EQ(tag.crc, 0x3299);
  EXPECT_TRUE(tag.CheckCrc(descriptor));
  descriptor.back() ^= 1;
  EXPECT_FALSE(tag.CheckCrc(descriptor));
  // The tag states three bytes of contents, but 18 - 16 leaves two.
  EXPECT_TRUE(tag.CheckCrc(Bytes(descriptor).first(18))) << "a CRC that is too long is not tested";
  // This damages the tag itself, which its own checksum guards, so nothing of it is believed.
  descriptor[0] ^= 1;
  EXPECT_TRUE(TAG::Read(descriptor).IsEmpty());
}

TEST(UdfTimestamp, IsShownInItsZoneAndKeepsMicroseconds) {
  // The unit is 100 ns: 12,345 are 1,234.5 microseconds, stored as 12 hundreds and 34 single ones.
  // The half is lost, which leaves 12,340.
  const TimestampField east = TIMESTAMP(kNoon + 12'345, 60).Store();
  // Type 1 for local time and 60 minutes make 0x103C, low byte first; 2024 is 0x07E8. Noon UTC is
  // shown as 13 o'clock.
  EXPECT_THAT(AsBytes(east), ElementsAre(0x3C, 0x10, 0xE8, 0x07, 2, 29, 13, 0, 0, 0, 12, 34));
  EXPECT_EQ(TIMESTAMP::Read(east).time(), kNoon + 12'340);

  // A negative offset has to survive its field of 12 bits.
  for (const int16_t offset : {int16_t{-720}, TIMESTAMP::kUnknownOffset}) {
    EXPECT_EQ(TIMESTAMP::Read(TIMESTAMP(kNoon, offset).Store()).time(), kNoon);
  }
  EXPECT_TRUE(IsAllZero(AsBytes(TIMESTAMP::Read({}).Store())));
}

TEST(UdfTimestamp, KeepsTheInstantOfARecordedUtcTime) {
  // Type 0 means that the hour is UTC although a zone is given. Stored again as local time, 12
  // becomes 13 and the instant stays.
  const TimestampField known = TIMESTAMP::Read({60, 2024, 2, 29, 12}).Store();
  EXPECT_EQ(known.typeAndZone, 0x103C);
  EXPECT_EQ(known.hour, 13);
  // 0x801 is -2,047 in 12 bits, the mark for an unknown zone. It is stored as offset 0, with the
  // hour unchanged.
  const TimestampField unknown = TIMESTAMP::Read({0x801, 2024, 2, 29, 12}).Store();
  EXPECT_EQ(unknown.typeAndZone, 0x1000);
  EXPECT_EQ(unknown.hour, 12);
}

TEST(UdfTimestamp, ClampsNumbersButRefusesADateThatDoesNotExist) {
  MessageLog log;
  // Numbers out of range move to the nearest limit: 1500 to 1601, month 13 to 12, day 0 to 1 and
  // hour 24 to 23.
  EXPECT_EQ(TIMESTAMP::Read({0x1000, 1500, 13, 0, 24}).time(), CsSystemTimeToFileTime({1601, 12, 1, 23}));
  // Day 31 is within the range of a day, so clamping does not help here.
  EXPECT_FALSE(TIMESTAMP::Read({0x1000, 2024, 2, 31}).IsSet());
  EXPECT_FALSE(TIMESTAMP::Read({0x2000, 2024, 2, 1}).Check());
}

TEST(UdfDString, CountsAFinalZeroByteOfAWideCharacterAndCutsToItsField) {
  UdfDString<32> field{};
  field.SetText(u"A\u0100");
  // One byte for the width and two for each character: the last byte is the zero of U+0100 and
  // still counts.
  EXPECT_EQ(field.length, 5);
  EXPECT_EQ(field.GetText(), u"A\u0100");
  field.SetText(std::u16string(20, u'€'));
  // Of 32 bytes one holds the width and one the length. The other 30 take 15 wide or 30 narrow
  // characters.
  EXPECT_EQ(field.GetText().size(), 15u);
  field.SetText(std::u16string(40, u'Ä'));
  EXPECT_EQ(field.GetText().size(), 30u);
  field.payload[0] = 9;
  EXPECT_EQ(field.GetText(), u"");
}

// A refusal comes back as the text "refused", so one table can hold both outcomes.
std::u16string IdentifierOf(const UdfFileSet& fileSet, std::u16string_view name) {
  ObjectId id;
  if (Failed(fileSet.MakeObjectId(EntryKind::File, name, Strictness::Strict, id))) return u"refused";
  return std::u16string(fileSet.GetStringFromId(id).view());
}

TEST(UdfIdentifiers, DropWhatIsForbiddenAndKeepTheExtensionWhenCut) {
  const auto many = [](size_t count, char16_t unit) { return std::u16string(count, unit); };
  // An identifier has 255 bytes, one of them for the width, which leaves 254 narrow or 127 wide
  // characters. So 250 letters stay before ".txt", but 125 before a wide extension of two. A pair
  // of surrogates is dropped whole: 126 + 2 would be 128.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"Report:Q3?.txt", u"ReportQ3.txt"},
      {u".profile", u".profile"},
      {u"?*", u"refused"},
      {many(300, u'a') + u".txt", many(250, u'a') + u".txt"},
      {many(200, u'a') + u"一", many(200, u'a')},
      {many(200, u'a') + u".一", many(125, u'a') + u".一"},
      {many(126, u'я') + u"😀", many(126, u'я')},
      {many(122, u'я') + u"😀.txt", many(122, u'я') + u".txt"},
  };
  const UdfTestVolume volume;
  for (const auto& [name, expected] : cases) EXPECT_EQ(IdentifierOf(volume.fileSet(), name), expected);
}

TEST(UdfIdentifiers, FollowTheReplacementMode) {
  UdfTestVolume volume;
  NameRules& rules = volume.fileSet().rules();
  for (int i = 0; i < 3; ++i) volume.AddFile(volume.root(), u"same.txt");
  EXPECT_THAT(NamesIn(volume.root()), ElementsAre(u"same.txt", u"same~1.txt", u"same~2.txt"));

  rules.mode = ReplacementMode::ReplaceWithHash;
  EXPECT_EQ(IdentifierOf(volume.fileSet(), u"con:1"), u"con1~7492");
  rules.mode = ReplacementMode::Refuse;
  EXPECT_EQ(IdentifierOf(volume.fileSet(), u"CON:1"), u"refused");
  // Without flags names are put in capitals. Refuse still accepts that, as no character is
  // replaced.
  rules.flags = NameFlags::None;
  EXPECT_EQ(IdentifierOf(volume.fileSet(), u"größe"), u"GRÖßE") << "upper-casing is no change";
}

TEST(UdfIdentifiers, AreStillFoundAfterTheCaseRuleChanges) {
  UdfTestVolume volume;
  volume.AddFile(volume.AddDirectory(volume.root(), u"Dir"), u"File");
  DirEntry* found = nullptr;
  // The entries exist already, so the lookup has to follow the new rule without their being added
  // again.
  ASSERT_OK(volume.fileSet().SetTreeOptions(UdfTreeOptions::CaseSensitive));
  EXPECT_OK(volume.fileSet().ResolvePath(u"Dir\\File", found));
  EXPECT_EQ(volume.fileSet().ResolvePath(u"Dir\\FILE", found), ResultCode::ObjectNotFound);
  ASSERT_OK(volume.fileSet().SetTreeOptions(UdfTreeOptions::None));
  EXPECT_OK(volume.fileSet().ResolvePath(u"dir\\FILE", found));
}

TEST(UdfTexts, AreRefusedWithoutChangingWhatWasSet) {
  MessageLog log;
  UdfTestVolume volume;
  UdfFileSet& fileSet = volume.fileSet();
  ASSERT_OK(fileSet.SetVolumeId(u"Two\nlines"));
  ASSERT_OK(fileSet.SetVolumeSet(u"Set", 3, 2));

  // Once the line break is dropped nothing is left, unlike in "Two\nlines" above, which becomes
  // "Twolines".
  EXPECT_EQ(fileSet.SetVolumeId(u"\n"), ResultCode::BadRequest);
  EXPECT_EQ(fileSet.SetVolumeSet(u"Other", 0, 4), ResultCode::BadParameter);
  fileSet.rules().mode = ReplacementMode::Refuse;
  EXPECT_EQ(fileSet.SetVolumeId(u"A\tB"), ResultCode::BadIdentifier);
  EXPECT_EQ(fileSet.SetVolumeSet(std::u16string(111, u's'), 9, 9), ResultCode::BadIdentifier);

  EXPECT_EQ(fileSet.GetVolumeId(), u"Twolines");
  EXPECT_EQ(fileSet.GetVolumeSetId(), u"Set");
  EXPECT_EQ(fileSet.volumeSetSize(), 3);
  // An empty text with zeros clears the volume set.
  ASSERT_OK(fileSet.SetVolumeSet(u"", 0, 0));
  EXPECT_EQ(fileSet.GetVolumeSetId(), u"");
}

}  // namespace
}  // namespace ko::test
