// What the volume functions make of a careless host.
#include <functional>

#include "support/host.h"
#include "support/message_log.h"
#include "support/temp_dir.h"

namespace ko::test {
namespace {

using enum ResultCode;

// Hands wrong lengths, fields, pointers and handles to the volume functions and checks the result
// code together with the messages left behind. The fixture gives each test a log, a data volume
// and a small file; Refused reads the log and clears it, so a check sees just the messages since
// the one before. Small helpers make the bad input: a pointer that is expected to be unreadable, a
// structure with a chosen length, and a text field without a terminator. Several tests also pass a
// valid neighbour of the bad value, which pins the limit from both sides.
template <class T>
T* Unmapped() {
  return reinterpret_cast<T*>(uintptr_t{4096});
}

// The length is changed after Sized has prepared the value, so the memory behind it is the full
// structure whatever the length claims.
template <class Struct>
Struct WithLength(uint32_t length) {
  auto value = Sized<Struct>();
  value.StructLength = length;
  return value;
}

// The array's size comes from its type, so the last element is filled too and no terminator
// remains. The same code serves 8-bit and UTF-16 fields.
template <class Char, size_t kSize>
void FillWithoutEnd(Char (&field)[kSize]) {
  std::fill_n(field, kSize, Char{'1'});
}

class VolumeArguments : public testing::Test {
 protected:
  // The call was refused with the result, and with a message that holds the text, or with none.
  testing::AssertionResult Refused(ResultCode actual, ResultCode expected, std::string_view message = {}) {
    // The text is copied before the log is cleared, because the failure report below still needs
    // it. Clearing on either outcome keeps one failed check from disturbing the next.
    const std::string text = log.text();
    log.Clear();
    // With no expected message the log has to be empty, so a check that names only a result also
    // proves that the call said nothing.
    const bool rightMessage = message.empty() ? text.empty() : text.find(message) != text.npos;
    if (actual == expected && rightMessage) return testing::AssertionSuccess();
    return testing::AssertionFailure() << testing::PrintToString(actual) << ", messages: " << text;
  }

  // The quotes belong to the text searched for, so a field's name has to match as a whole and not
  // as the tail of a longer one.
  testing::AssertionResult BadField(ResultCode actual, const std::string& field) {
    return Refused(actual, BadParameter, "field \"" + field + "\" is bad");
  }

  // The type is given apart from the value, so a test can pair them freely. A temporary passed as
  // the value lives until the call has returned.
  template <class Value>
  ResultCode Set(uint32_t type, const Value& value) {
    return volume.SetAttribute(type, &value);
  }

  // Members are set up in this order: the log is there before the volume is created and outlives
  // it, and the file's path is built from the temporary directory.
  MessageLog log;
  TempDir temp;
  Volume volume{DataOptions()};
  const std::string file = Marked(temp.Write("a.txt", "alpha"));
};

TEST_F(VolumeArguments, CreationChecksEveryField) {
  const struct {
    std::function<void(koVolOptions&)> spoil;
    const char* message;
  } cases[] = {
      {[](auto& o) { o.StructLength = 184; }, "koVolOptions::StructLength"},
      {[](auto& o) { o.Format = KO_FORMAT_STUB_CD; }, "\"koVolOptionsW::Format\""},
      {[](auto& o) { o.Format = KO_FORMAT_DATA_OR_SESSION + 1; }, "\"koVolOptionsW::Format\""},
      {[](auto& o) { o.For.Data.VolumeSetSize = 65536; }, "volume set size out of range"},
      {[](auto& o) { o.For.Data.VolumeSequenceNo = 1; }, "volume set sequence number out of range"},
      {[](auto& o) { FillWithoutEnd(o.For.Data.VolumeSetId); }, "volume set identifier too long"},
      {[](auto& o) { FillWithoutEnd(o.For.Data.VolumeId); }, "volume identifier too long"},
      {[](auto& o) { FillWithoutEnd(o.For.Data.CatalogueNo); }, "catalogue number too long"},
      {[](auto& o) { CopyText(o.For.Data.CatalogueNo, "12A"); }, "catalogue number too long"},
      {[](auto& o) { CopyText(o.For.Data.CatalogueNo, "12345"); }, "illegal catalogue number specified"},
      {[](auto& o) { o.For.Data.DataMode = KO_TRACK_MODE_AUDIO; }, "Illegal data mode"},
  };
  for (const auto& [spoil, message] : cases) {
    // Fresh valid options for each case mean that the one field spoiled is the only reason for a
    // refusal.
    koVolOptions options = DataOptions();
    spoil(options);
    EXPECT_TRUE(Refused(Call(KoVolCreate, &options), BadParameter, message)) << message;
  }
  EXPECT_TRUE(Refused(Call(KoVolCreate, Unmapped<koVolOptions>()), BadPointer));

  auto wide = Sized<koVolOptionsW>();
  EXPECT_TRUE(Refused(Call(KoVolCreateFromOptionsW, &wide, nullptr, Volume::kLogging), BadRequest));
  // The euro sign is one UTF-16 unit but three bytes in UTF-8, so these 100 characters come to 300
  // bytes there.
  EXPECT_TRUE(Refused(Call(KoVolCreateFromOptionsW, &wide, std::u16string(100, u'\u20AC').c_str(), 0), NameTooLong));
  wide.Format = KO_FORMAT_DATA_OR_SESSION + 1;
  EXPECT_TRUE(BadField(Call(KoVolCreateW, &wide), "koVolOptions::Format"));
  // The 8-bit options cannot make the stub that refuses everything; the UTF-16 ones can.
  wide.Format = KO_FORMAT_STUB_CD;
  // Starts as an error, so that the KO_OK expected below can only have been written by the call.
  KoResult result = KO_ERR_BUSY;
  const Volume stub(KoVolCreateW(nullptr, &result, &wide));
  EXPECT_EQ(result, KO_OK);
  EXPECT_EQ(stub.AddFile(file), BadRequest);
}

// The 8-bit DVD options hold the catalogue number in 16 bytes and the UTF-16 ones in 14; both take the same 13 digits.
TEST_F(VolumeArguments, ADvdCatalogueNumberHasThirteenDigitsInEitherWidth) {
  const char* const digits = "1234567890123";
  koVolOptions narrow = OptionsFor(KO_FORMAT_DVD_VIDEO);
  CopyText(narrow.For.Dvd.CatalogueNo, digits);
  const Volume fromNarrow(narrow);
  auto wide = Sized<koVolOptionsW>();
  wide.Format = KO_FORMAT_DVD_VIDEO;
  CopyText(wide.For.Dvd.CatalogueNo, digits);
  const Volume fromWide(Get(KoVolCreateW, &wide));
  EXPECT_TRUE(log.empty()) << log.text();
  // Even 15 digits and a terminator fit the 16 bytes of the narrow field, so these two are refused
  // for the count of digits. The filled field after the loop is refused for having no end.
  for (const char* const longer : {"12345678901234", "123456789012345"}) {
    CopyText(narrow.For.Dvd.CatalogueNo, longer);
    EXPECT_TRUE(Refused(Call(KoVolCreate, &narrow), BadParameter, "catalogue number too long")) << longer;
  }
  FillWithoutEnd(narrow.For.Dvd.CatalogueNo);
  EXPECT_TRUE(Refused(Call(KoVolCreate, &narrow), BadParameter, "catalogue number too long"));
}

TEST_F(VolumeArguments, OlderOptionsIgnoreWhatLiesBeyondThem) {
  koVolOptions options = DataOptions(KO_FS_UDF);
  // The length ends the structure before DataMode, whose audio value is refused in full-length
  // options. The calls on this volume succeed only if the field was not read.
  options.StructLength = 196;
  options.For.Data.DataMode = KO_TRACK_MODE_AUDIO;
  const Volume older(options);

  auto info = WithLength<koVolumeInfo>(176);
  // The value 77 is a marker: at a length of 176 this field lies past the end that the host
  // declared, and writing there would damage the memory of a host that has only the shorter
  // structure. The full-length answer below does fill the field.
  info.FileSystems = 77;
  ASSERT_OK(older.Call(KoVolGetVolumeInfo, &info));
  EXPECT_STREQ(info.VolumeId, "TEST");
  EXPECT_EQ(info.FileSystems, 77U);
  auto wide = Sized<koVolumeInfoW>();
  ASSERT_OK(older.Call(KoVolGetVolumeInfoW, &wide));
  EXPECT_EQ(wide.FileSystems, KO_FS_UDF);
}

TEST_F(VolumeArguments, AddObjectIsCheckedForEachUse) {
  // The object is taken by value, so the length is filled into a copy. A case that gives a
  // StructLength of its own, such as 36, keeps it.
  const auto call = [&](auto function, koAddObject object) {
    if (object.StructLength == 0) object.StructLength = sizeof(object);
    return volume.Call(function, &object);
  };
  // The two messages below fix KO_MAX_NAME at 256: one character more is not read to its end and
  // counts as a bad pointer, while exactly 256 can be read but exceed the 255 that a name may
  // have.
  const std::string longName(KO_MAX_NAME, 'n');
  const char* source = file.c_str();
  EXPECT_TRUE(BadField(call(KoVolAddFileSub, {.StructLength = 36, .pSource = source}), "koAddObject::StructLength"));
  EXPECT_TRUE(BadField(call(KoVolAddFileSub, {.pSource = source, .Action = 3}), "koAddObject::Action"));
  EXPECT_TRUE(BadField(call(KoVolAddFileSub, {.pSource = source, .Options = 0x10}), "koAddObject::Options"));
  EXPECT_TRUE(Refused(call(KoVolAddFileSub, {}), BadPointer));
  EXPECT_TRUE(Refused(call(KoVolAddFileSub, {.pSource = source, .pTargetDir = Unmapped<char>()}), BadPointer,
                      "\"koAddObject::pTargetDir\" cannot be read"));
  EXPECT_TRUE(Refused(call(KoVolAddFileSub, {.pSource = source, .pName = (longName + "n").c_str()}), BadPointer,
                      "\"koAddObject::pName\" cannot be read, or is longer than 256 characters"));
  EXPECT_TRUE(Refused(call(KoVolAddFileSub, {.pSource = source, .pName = longName.c_str()}), NameTooLong,
                      "\"koAddObject::pName\" cannot be read, or is longer than 255 characters"));
  // The name that a single file may carry is a bad field for a folder's contents and for a new
  // folder, whose name is already in pSource.
  EXPECT_TRUE(BadField(call(KoVolAddDirContentsSub, {.pSource = source, .pName = "x"}), "koAddObject::pName"));
  EXPECT_TRUE(BadField(call(KoVolCreateDirSub, {.pSource = "x", .pName = "y"}), "koAddObject::pName"));
  // The older length is accepted in itself: the answer is BadPointer for the absent source, not a
  // bad StructLength.
  EXPECT_TRUE(Refused(call(KoVolCreateDirSub, {.StructLength = sizeof(koAddObjectV1)}), BadPointer));
  const koAddObject withText{.StructLength = sizeof(withText), .pTargetDir = ""};
  EXPECT_TRUE(BadField(volume.Call(KoVolAddSessionSub, 0, &withText), "koAddObject::pTargetDir"));
  // None of the refused calls may have left an entry behind.
  EXPECT_TRUE(volume.List().empty());

  // The older structures are passed through pointers to the newer type. StructLength is what tells
  // the function where they end, so it must not read the later fields.
  const koAddObjectV1W directory{sizeof(directory), u"docs", nullptr, KO_ACTION_FAIL};
  ASSERT_OK(volume.Call(KoVolCreateDirSubW, reinterpret_cast<const koAddObjectW*>(&directory)));
  const koAddObjectV1 older{sizeof(older), source, "docs", KO_ACTION_KEEP};
  // The second round meets the file that the first one added, and KO_ACTION_KEEP makes that a
  // success. The size stays 5, the length of "alpha".
  for (int time = 0; time < 2; ++time)
    ASSERT_OK(volume.Call(KoVolAddFileSub, reinterpret_cast<const koAddObject*>(&older)));
  EXPECT_EQ(volume.Info("docs\\a.txt").Size, 5U);
}

TEST_F(VolumeArguments, APathThatDoesNotFitIsNotCutToNameAnother) {
  ASSERT_OK(volume.AddFile(temp / "a.txt", "", "a"));
  // The path has KO_MAX_PATH characters, which leaves no room for a terminator. Cut by one
  // character it would end in "\a" and name the file just added, so a function that shortened it
  // would delete or rename the wrong file.
  const std::string path = std::string(KO_MAX_PATH - 2, '\\') + "ab";
  EXPECT_EQ(volume.Call(KoVolDeleteFile, path.c_str()), NameTooLong);
  EXPECT_EQ(volume.Call(KoVolRenameFile, path.c_str(), "b"), NameTooLong);
  // Here the length shows only in bytes: 400 characters of three bytes each are 1200 in UTF-8.
  EXPECT_EQ(volume.AddFile(ConvertUtf16ToUtf8(std::u16string(400, u'\u20AC'))), NameTooLong);
  EXPECT_TRUE(volume.List().contains("a"));
}

TEST_F(VolumeArguments, AttributesAreCheckedByType) {
  EXPECT_TRUE(BadField(Set(3, 0), "koAttribute::Type"));
  EXPECT_TRUE(BadField(volume.SetAttribute(KO_ATTR_VOLUME_ID, nullptr, 2), "TitleNo"));
  // The attribute carries no value, yet neither call below answers BadPointer: one is refused with
  // title number 0, the other for the format. The still time after them is refused for its null.
  const koAttribute repeat{sizeof(repeat), KO_ATTR_TITLE_REPEAT, nullptr};
  EXPECT_TRUE(Refused(volume.Call(KoVolSetTitleAttribute, 0, &repeat), BadParameter));
  EXPECT_TRUE(Refused(volume.Call(KoVolSetVolAttribute, &repeat), BadRequest, "not allowed for this format"));
  EXPECT_TRUE(Refused(volume.SetAttribute(KO_ATTR_TITLE_STILL_TIME, nullptr), BadPointer));

  EXPECT_TRUE(BadField(Set(KO_ATTR_VOLUME_TIMES, Sized<koVolumeTimes>()), "koVolumeTimes::CreationTime"));
  EXPECT_TRUE(BadField(Set(KO_ATTR_FILE_TIMES, koFileTimes{16, 4}), "koFileTimes::Mode"));
  // Time is left out of the initializer and is therefore zero, which the mode that announces given
  // times does not accept.
  EXPECT_TRUE(BadField(Set(KO_ATTR_FILE_TIMES, koFileTimes{16, KO_FILE_TIMES_GIVEN}), "koFileTimes::Time"));
  EXPECT_TRUE(BadField(Set(KO_ATTR_UDF_RULES, koUdfRules{16}), "koUdfRules::StructLength"));
  EXPECT_TRUE(Refused(Set(KO_ATTR_UDF_RULES, koUdfRules{24, 0, 251}), BadParameter));
  EXPECT_TRUE(Refused(Set(KO_ATTR_UDF_RULES, koUdfRules{24, 0, KO_UDF_2_01, 4}), BadParameter));
  // The 251 and the 4 are refused at a length of 24 and pass at 8, because they lie beyond the end
  // of the shorter form.
  EXPECT_OK(Set(KO_ATTR_UDF_RULES, koUdfRules{8, KO_RULE_REPLACE, 251, 4}));

  auto id = Sized<koVolumeAttr>();
  FillWithoutEnd(id.VolumeId);
  EXPECT_TRUE(Refused(Set(KO_ATTR_VOLUME_ID, id), BadParameter, "volume identifier too long"));
  auto wideId = Sized<koVolumeAttrW>();
  FillWithoutEnd(wideId.VolumeId);
  const koAttribute wide{sizeof(wide), KO_ATTR_VOLUME_ID, &wideId};
  EXPECT_TRUE(Refused(volume.Call(KoVolSetVolAttributeW, &wide), BadParameter));
  // The same UTF-16 structure now goes to the 8-bit function, and its length gives the mix-up
  // away.
  EXPECT_TRUE(BadField(volume.Call(KoVolSetVolAttribute, &wide), "koVolumeAttr::StructLength"));

  auto texts = Sized<koIso9660Opt>();
  FillWithoutEnd(texts.DataPreparerId);
  EXPECT_TRUE(Refused(Set(KO_ATTR_ISO9660_OPT, texts), BadParameter));
  // DataPreparerId still has no terminator, but the short form ends before it, so the field no
  // longer counts.
  texts.StructLength = KO_ISO9660_OPT_SHORT_LENGTH;
  EXPECT_OK(Set(KO_ATTR_ISO9660_OPT, texts));
}

// Refused under UDF rules that change nothing: the messages say why, and nothing of the identifier set before.
TEST_F(VolumeArguments, ARefusedUdfVolumeIdentifierIsRefusedForItsOwnFault) {
  for (const char* former : {"", "ARCHIVE"}) {
    SCOPED_TRACE(former);
    koVolOptions options = DataOptions();
    CopyText(options.For.Data.VolumeId, former);
    const Volume udf(options);
    const auto refuse = Sized<koUdfRules>();
    ASSERT_OK(udf.SetAttribute(KO_ATTR_UDF_RULES, &refuse));
    auto id = Sized<koVolumeAttr>();
    CopyText(id.VolumeId, "TAB\tBED");
    EXPECT_TRUE(Refused(udf.SetAttribute(KO_ATTR_VOLUME_ID, &id), BadIdentifier));
    CopyText(id.VolumeId, "");
    // The result and the log are checked apart here because Refused only searches for a text.
    // Comparing the whole log also catches an extra message about the former identifier.
    EXPECT_EQ(udf.SetAttribute(KO_ATTR_VOLUME_ID, &id), BadRequest);
    EXPECT_EQ(log.text(), "An empty volume identifier is not allowed on a UDF volume\n");
    log.Clear();
  }
}

TEST_F(VolumeArguments, VideoFilesAreCheckedBeforeTheFormatIsAsked) {
  koFile files[2] = {FileOf("a.mpg"), {}};
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleAddFileSet, 1, 2, files), BadRequest, "KoVolTitleAddFileSet not allowed"));
  // The array has two entries, so the count has to be refused by its size, before anything tries
  // to read that many.
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleAddFileSet, 1, 0x400000, files), BadParameter));
  EXPECT_TRUE(BadField(volume.Call(KoVolTitleReplaceFileSet, 1, 0, files + 1), "koFile::StructLength"));
  // The pointer is null in both calls: the huge count is refused as a parameter first, and only a
  // plausible count gets as far as the pointer.
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleDefineEntries, 1, nullptr, 0x40000000), BadParameter));
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleDefineEntries, 1, nullptr, 1), BadPointer));

  FillWithoutEnd(files[0].Path);
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleAddFile, 1, files), BadParameter));
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleAddFileByHandle, 1, files), BadParameter));
  EXPECT_TRUE(Refused(volume.Call(KoVolTitleAddFileSet, 1, 1, files), BadParameter));
  auto wide = Sized<koFileW>();
  FillWithoutEnd(wide.Path);
  EXPECT_TRUE(Refused(volume.Call(KoVolMenuAddFileW, 1, &wide), BadParameter));
  // Ending the path in its last element makes it a proper text of KO_MAX_PATH - 1 characters, and
  // the answer changes from a bad parameter to a name that is too long.
  wide.Path[KO_MAX_PATH - 1] = 0;
  EXPECT_TRUE(Refused(volume.Call(KoVolMenuAddFileW, 1, &wide), NameTooLong));
}

// A Video CD takes no play lists, navigation objects or CD-i application of the host's, whether the calls are logged
// or not.
TEST_F(VolumeArguments, AVideoCdRefusesPlayListsNavigationObjectsAndCdiApplications) {
  for (const auto logging : {Volume::kNoLogging, Volume::kLogging}) {
    SCOPED_TRACE(logging);
    const Volume videoCd(OptionsFor(KO_FORMAT_VCD_20), logging);
    // Empties the log after the creation, so that the texts found below come from the refused
    // calls.
    log.Clear();
    const auto list = Sized<koPlayList>();
    EXPECT_TRUE(Refused(videoCd.Call(KoVolMenuCreatePlayList, 1, &list), BadRequest,
                        "MenuCreatePlayList() not yet implemented"));
    const auto object = Sized<koNavObject>();
    EXPECT_TRUE(Refused(videoCd.Call(KoVolMenuCreateNavigationObject, 1, &object), BadRequest,
                        "MenuCreateNavigationObject() not yet implemented"));
    EXPECT_TRUE(Refused(videoCd.Call(KoVolAddCdiApplication, "cdi.app", nullptr), BadRequest,
                        "AddCdiApplication() not allowed"));
  }
}

TEST_F(VolumeArguments, WritingIsCheckedBeforeAnythingIsWritten) {
  EXPECT_TRUE(BadField(volume.Call(KoVolWriteToDisc, 3), "koLiaLoaType"));
  // A live handle of the wrong kind is refused like a dead one, so the cast does not get a volume
  // treated as a device.
  EXPECT_TRUE(Refused(volume.Call(KoVolMountDev, reinterpret_cast<KoDevHandle*>(volume.handle())), BadHandle));
  EXPECT_TRUE(Refused(volume.WriteImage(""), NameTooLong, "The path of the image file is empty."));
  koImageOptions image = ImageOptions();
  image.Mode = 2;
  EXPECT_TRUE(Refused(volume.Call(KoVolGetUsedImageSpace, &image), BadRequest));
  // The volume of the fixture was not created with Volume::kLogging, which saving a project
  // depends on.
  EXPECT_TRUE(Refused(volume.Save(temp / "project"), BadRequest, "Logging has not been enabled"));
  const auto param = WithLength<koDirectRecParam>(20);
  EXPECT_TRUE(BadField(volume.Call(KoVolDirectRecBegin, &param), "koDirectRecParam::StructLength"));
}

TEST_F(VolumeArguments, AnswersAreClearedEvenWhenTheHandleIsBad) {
  // The fields start at other values than zero so that clearing shows. The older length bounds it:
  // RecordSectors becomes 0, while FreeSectors keeps its 4.
  koSpaceAndTimeInfo space{sizeof(koSpaceAndTimeInfoV1), 1, 2, 3, 4, 5};
  EXPECT_EQ(Call(KoVolGetSpaceAndTimeInfo, nullptr, &space), BadHandle);
  EXPECT_EQ(space.RecordSectors, 0U);
  EXPECT_EQ(space.FreeSectors, 4U) << "lies beyond the older form";

  auto info = Sized<koObjectInfo>();
  EXPECT_EQ(Call(KoVolGetObjectInfo, nullptr, "a", &info), BadHandle);
  // The cleared value is KO_NO_SECTOR, since 0 would be the number of a real sector.
  EXPECT_EQ(info.StartSector, KO_NO_SECTOR);
  // The missing object is reported even though there is nowhere to put an answer.
  EXPECT_EQ(volume.Call(KoVolGetObjectInfo, "a", nullptr), ObjectNotFound);
}

TEST_F(VolumeArguments, CommentsKeepTheirBytesAndTheirBounds) {
  const ByteVector bytes = RandomBytes(KO_MAX_COMMENT + 1);
  koSetComment set{sizeof(set), KO_COMMENT_APPLICATION, bytes.data(), KO_MAX_COMMENT + 1};
  EXPECT_EQ(volume.Call(KoVolSetFileComment, &set), BadParameter);
  set.Length = KO_MAX_COMMENT;
  ASSERT_OK(volume.Call(KoVolSetFileComment, &set));

  // The buffer is one byte longer than the largest comment and filled with the one byte that is
  // not part of it. Comparing it whole with the source therefore checks the copied bytes and also
  // that the byte after them was left alone.
  ByteVector buffer(bytes.size(), bytes.back());
  koGetComment get{sizeof(get), KO_COMMENT_APPLICATION, buffer.data(), KO_MAX_COMMENT - 1};
  EXPECT_EQ(volume.Call(KoVolGetFileComment, &get), BadParameter);
  // More room than needed is fine, and the call then replaces the length by that of the comment.
  get.Length = KO_MAX_COMMENT + 1;
  ASSERT_OK(volume.Call(KoVolGetFileComment, &get));
  EXPECT_EQ(get.Length, uint32_t{KO_MAX_COMMENT});
  EXPECT_EQ(buffer, bytes);

  for (const uint32_t length : {16, 20}) {
    get.StructLength = length;
    EXPECT_TRUE(BadField(volume.Call(KoVolGetFileComment, &get), "koGetComment::StructLength"));
    // The answer is cleared only as far as the declared structure reaches: 16 bytes end before
    // Length, which keeps its value, and 20 include it, so it becomes 0. Both lengths are refused.
    EXPECT_EQ(get.Length == 0, length == 20);
  }
}

TEST_F(VolumeArguments, AFindDeliversEitherWidthAndEndsWithItsVolume) {
  EXPECT_EQ(volume.Call(KoVolFindFirst, "*", KO_DIR_ALL_INFO, nullptr, nullptr), ObjectNotFound);
  EXPECT_EQ(volume.Call(KoVolFindFirst, nullptr, KO_DIR_ALL_INFO, nullptr, nullptr), BadHandle);
  EXPECT_TRUE(BadField(volume.Call(KoVolFindFirst, "*", 6, nullptr, nullptr), "koDirDetail"));
  ASSERT_OK(volume.AddFile(temp / "a.txt"));
  ASSERT_OK(volume.AddFile(temp / "a.txt", "", "b.txt"));

  koFindData data;
  char source[KO_MAX_PATH];
  // The pattern is in capitals and still finds "a.txt", so case does not matter in the match.
  KoFindHandle* find = volume.Get(KoVolFindFirst, "*.TXT", KO_DIR_FILE_INFO, &data, source);
  EXPECT_STREQ(data.cFileName, "a.txt");
  EXPECT_EQ(data.nFileSizeLow, 5U);
  EXPECT_EQ(source, temp / "a.txt");
  // The failed call must not use up an entry: the next one still delivers "b.txt". It also shows
  // that a find begun in 8-bit text can go on in UTF-16.
  EXPECT_EQ(Call(KoVolFindNextW, find, Unmapped<koFindDataW>(), nullptr), BadPointer);
  koFindDataW wide;
  ASSERT_OK(Call(KoVolFindNextW, find, &wide, nullptr));
  EXPECT_TRUE(TextOf(wide.cFileName) == u"b.txt");
  EXPECT_EQ(Call(KoVolFindNext, find, &data, source), ObjectNotFound);
  // At the end of the list the path of the previous entry is cleared rather than left to be taken
  // for a new one.
  EXPECT_STREQ(source, "");
  ASSERT_OK(Call(KoVolFindClose, find));
  EXPECT_EQ(Call(KoVolFindClose, find), BadHandle);

  // This find is left open on purpose, to see what becomes of its handle when the volume goes.
  KoFindHandle* orphan = volume.Get(KoVolFindFirstW, u"*", KO_DIR_ALL_NAMES, nullptr, nullptr);
  EXPECT_EQ(Call(KoVolDirectRecEnd, reinterpret_cast<KoRecHandle*>(orphan)), BadHandle);
  // Kept before the volume is closed, so that destroying it a second time can be tried.
  KoVolHandle* destroyed = volume.handle();
  volume.Close();
  EXPECT_EQ(Call(KoVolFindNext, orphan, nullptr, nullptr), BadHandle);
  EXPECT_EQ(Call(KoVolDestroy, destroyed), BadHandle);
}

}  // namespace
}  // namespace ko::test
