/*
 * Checks text conversion, cutting, case mapping and path handling through small inputs with exact
 * expected outputs, many of them at the edge where a character could be split or misread. The last
 * test checks how system versions map to flag bits.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include "platform/message.h"
#include "platform/os.h"

namespace ko::test {
namespace {

TEST(Text, Utf8RoundTripsEveryWidthAndALoneSurrogate) {
  // The first five units are characters of 1, 2, 3 and 4 UTF-8 bytes, the last being a surrogate
  // pair. 0xD800 is followed by z, so it has no partner.
  const std::u16string text = std::u16string(u"aé€\U0001F4BF") + char16_t{0xD800} + u"z";
  EXPECT_EQ(ConvertUtf16ToUtf8(text.substr(0, 5)), "aé€\U0001F4BF");
  EXPECT_EQ(ConvertUtf8ToUtf16(ConvertUtf16ToUtf8(text)), text);
}

TEST(Text, MalformedUtf8IsReadByteWiseAsLatin1AndNeverBecomesASeparator) {
  // C0 AF and E0 81 9C are overlong forms of / and \. Decoding them leniently would yield a
  // separator that a check on the bytes had missed.
  for (const std::string_view bytes : {"\xC0\xAF", "\xE0\x81\x9C", "\xE2\x82", "\xF8\x88\x80\x80", "\x80"}) {
    std::u16string latin1;
    for (const char byte : bytes) latin1 += static_cast<char16_t>(static_cast<uint8_t>(byte));
    EXPECT_EQ(ConvertUtf8ToUtf16(bytes), latin1);
  }
  // The fallback works per byte, not per string: E9 becomes é while the valid sequence after it is
  // still read as €.
  EXPECT_EQ(ConvertUtf8ToUtf16("caf\xE9 \xE2\x82\xAC"), u"café €");
}

TEST(Text, AFieldIsCutBetweenCharacters) {
  char16_t wide[3];
  // Three units hold two and the terminator. The pair would need units two and three, so it is
  // dropped whole.
  EXPECT_FALSE(CopyText(wide, u"a\U0001F4BF"));
  EXPECT_EQ(TextOf(wide), u"a");
  EXPECT_TRUE(CopyText(wide, "ab"));
  // a and € take 1 + 3 = 4 bytes, one more than allowed.
  EXPECT_EQ(CutUtf8("a€b", 3), "a");
  EXPECT_EQ(MsgTruncate(HostPath("some/long/path.mpg"), 12), "...path.mpg");
}

TEST(Text, UpperCasingCoversTheAlphabetsAndLeavesTheRest) {
  EXPECT_EQ(CsCharUpper(u"az`{àþ÷ÿāĀžωςяёａ日ßı"), u"AZ`{ÀÞ÷ŸĀĀŽΩΣЯЁＡ日ßı");
  EXPECT_EQ(CompareNameW(u"Привет", u"пРИВЕТ", false), 0);
  EXPECT_NE(CompareNameW(u"a", u"A", true), 0);
  EXPECT_LT(CompareNameW(u"a", u"AB", false), 0);
}

TEST(Text, TheOemCodePageJoinsAccentsAndReportsWhatItLacks) {
  // Starts as true so that the check below proves the call clears it.
  bool defaultUsed = true;
  EXPECT_EQ(CharSetHelp::ConvertToOem(u"üe\u0301", '_', defaultUsed), "\x81\x82");
  EXPECT_FALSE(defaultUsed);
  EXPECT_EQ(CharSetHelp::ConvertToOem(u"a日", '_', defaultUsed), "a_");
  EXPECT_TRUE(defaultUsed);
  EXPECT_EQ(CharSetHelp::ConvertFromOem("\x81\xE1"), u"üß");
}

TEST(HostPath, KeepsItsEncodingWhenSplitAndJoined) {
  const HostPath path(u"dir/日本.txt");
  EXPECT_EQ(path.Decode(path.FileName()), u"日本.txt");
  EXPECT_EQ(path.Directory().Join("x").ToUtf16(), u"dir/x");
  EXPECT_EQ(HostPath(u"name").FileName(), "name");
  EXPECT_EQ(HostPath("a").Join("b").text(), std::string("a") + kHostSeparator + "b");
}

TEST(OsVersion, OnlyVersionsBeyondTheKnownOnesAreMarkedNewer) {
  // The bits accumulate up to 6.3, 10.0 adds none, and later versions add 0x40000000.
  const uint32_t cases[][3] = {{5, 0, 0x400},   {5, 2, 0xC00},       {6, 1, 0x3C00},     {6, 3, 0x7C00},
                               {10, 0, 0x7C00}, {10, 1, 0x40007C00}, {11, 0, 0x40007C00}};
  for (const auto& [major, minor, flags] : cases) EXPECT_EQ(Raw(OsFlagsOfVersion(major, minor, false)), flags);
  // Fails if the running system yields a bit outside 0x7C00.
  EXPECT_EQ(Raw(CsOsFlags()), 0x7C00U & Raw(CsOsFlags())) << "this system must be a known one";
}

}  // namespace
}  // namespace ko::test
