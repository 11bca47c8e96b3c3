/*
 * Turns UTF-8 paths and plain values into the structures and strings that the exported functions
 * take, and hands back their result codes. Paths go either through Marked to an 8-bit function or
 * through ConvertUtf8ToUtf16 to a UTF-16 one. Converted strings are temporaries or locals, which
 * live until the call that uses them has returned. Adding and writing methods leave the code for
 * the test to judge, while List and Info return data and fail the test themselves.
 */
#include "support/host.h"

#include <algorithm>
#include <memory>

#include "platform/text.h"

namespace ko::test {

std::string Marked(const std::string& path) { return std::string(kUtf8Bom) + path; }

koVolOptions OptionsFor(uint32_t format) {
  auto options = Sized<koVolOptions>();
  options.Format = format;
  return options;
}

koVolOptions DataOptions(uint32_t fileSystems, uint32_t format) {
  koVolOptions options = OptionsFor(format);
  options.For.Data.FileSystems = fileSystems;
  CopyText(options.For.Data.VolumeId, "TEST");
  return options;
}

// The initializer zeroes the fields it does not name, Path included. Copying at most one byte less
// than the array therefore leaves a terminating zero; a longer path is cut there.
koFile FileOf(const std::string& path, uint32_t type) {
  koFile file{.StructLength = sizeof(file), .Type = type};
  Marked(path).copy(file.Path, sizeof(file.Path) - 1);
  return file;
}

ResultCode RecordSessionAtOnce(KoDevHandle* device) {
  const koSpeedAndMode mode{.StructLength = sizeof(mode), .WriteOption1 = 1, .WriteOption2 = 1};
  return Call(KoDevSetSpeedAndMode, device, &mode);
}

Volume::Volume(const koVolOptions& options, Logging logging, const std::string& tmpDir)
    : HostHandle(
          test::Get(KoVolCreateFromOptions, &options, tmpDir.empty() ? nullptr : Marked(tmpDir).c_str(), logging)) {}

Volume Volume::Replay(const std::string& project, KoDevHandle* device) {
  return Volume(test::Get(KoVolCreateFromFileW, ConvertUtf8ToUtf16(project).c_str(), nullptr, kLogging, device));
}

ResultCode Volume::Add(AddFunction add, const std::string& source, const std::string& directory,
                       const std::string& name, int32_t action) const {
  // The object below holds bare pointers into these strings, so they must stay alive until the
  // call returns.
  const std::u16string texts[] = {ConvertUtf8ToUtf16(source), ConvertUtf8ToUtf16(directory), ConvertUtf8ToUtf16(name)};
  // Empty means "not given" and is passed as null, not as an empty string.
  const auto given = [](const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); };
  const koAddObjectW object{sizeof(object), given(texts[0]), given(texts[1]), given(texts[2]), action};
  return Call(add, &object);
}

ResultCode Volume::AddFile(const std::string& source, const std::string& directory, const std::string& name,
                           int32_t action) const {
  return Add(KoVolAddFileSubW, source, directory, name, action);
}

ResultCode Volume::AddDir(const std::string& source, const std::string& directory) const {
  return Add(KoVolAddDirSubW, source, directory, {});
}

ResultCode Volume::AddContents(const std::string& source, const std::string& directory) const {
  return Add(KoVolAddDirContentsSubW, source, directory, {});
}

ResultCode Volume::CreateDir(const std::string& name, const std::string& directory) const {
  return Add(KoVolCreateDirSubW, {}, directory, name);
}

ResultCode Volume::AddSession() const {
  const auto object = Sized<koAddObject>();
  return Call(KoVolAddSessionSub, 0, &object);
}

ResultCode Volume::AddTrack(const std::string& path, uint32_t mode) const {
  koTrackParam param{.StructLength = sizeof(param), .TrackMode = mode};
  // This function takes no volume handle, hence the free Call, which must be qualified because the
  // member of that name hides it. The requested mode is already in param when detection starts.
  KO_TRY(test::Call(KoVolDetermineTrackParam, Marked(path).c_str(), &param));
  return Call(KoVolAddTrack, 0, Marked(path).c_str(), &param);
}

ResultCode Volume::AddTitle(uint32_t title, const std::string& path, uint32_t type) const {
  const koFile file = FileOf(path, type);
  return Call(KoVolTitleAddFile, title, &file);
}

ResultCode Volume::AddMenu(uint32_t title, const std::string& path) const {
  const koFile file = FileOf(path);
  return Call(KoVolMenuAddFile, title, &file);
}

ResultCode Volume::AddFileSet(uint32_t title, const std::vector<koFile>& files) const {
  return Call(KoVolTitleAddFileSet, title, static_cast<uint32_t>(files.size()), files.data());
}

ResultCode Volume::SetAttribute(uint32_t type, const void* value, uint32_t title) const {
  const koAttribute attribute{sizeof(attribute), type, value};
  return title == 0 ? Call(KoVolSetVolAttribute, &attribute) : Call(KoVolSetTitleAttribute, title, &attribute);
}

std::map<std::string, Volume::Entry> Volume::List(const std::string& directory, const std::string& pattern) const {
  std::map<std::string, Entry> entries;
  koFindDataW data;
  char16_t source[KO_MAX_PATH];
  KoResult result = KO_OK;
  // Closes the search on return; a null handle from a failed start is not closed.
  const HostHandle<KoFindHandle, KoVolFindClose> find(
      KoVolFindFirstW(nullptr, &result, handle(), ConvertUtf8ToUtf16(directory + "\\" + pattern).c_str(),
                      KO_DIR_ALL_INFO, &data, source));
  // KoVolFindFirstW delivers the first entry itself, so the body runs before the first
  // KoVolFindNextW. Both write to the same result, and whatever is not KO_OK ends the loop. The
  // check behind it then tells the ordinary end, ObjectNotFound, from a search that broke off.
  for (; result == KO_OK; KoVolFindNextW(nullptr, &result, find.handle(), &data, source)) {
    const std::string name = ConvertUtf16ToUtf8(data.cFileName);
    EXPECT_TRUE(entries.emplace(name, Entry{data, ConvertUtf16ToUtf8(source)}).second) << name << " is listed twice";
  }
  EXPECT_EQ(static_cast<ResultCode>(result), ResultCode::ObjectNotFound);
  return entries;
}

std::map<std::string, Volume::Entry> Volume::ListTree(const std::string& directory) const {
  std::map<std::string, Entry> tree;
  for (const auto& [name, entry] : List(directory)) {
    // Two separators are in play: keys use "/", the library's paths "\\". A directory docs that
    // holds a.txt yields "docs/" and, from the recursive call's key "a.txt", "docs/a.txt".
    tree[entry.IsDirectory() ? name + "/" : name] = entry;
    if (!entry.IsDirectory()) continue;
    for (const auto& [path, below] : ListTree(directory + "\\" + name)) tree[name + "/" + path] = below;
  }
  return tree;
}

koObjectInfo Volume::Info(const std::string& path) const {
  auto info = Sized<koObjectInfo>();
  EXPECT_OK(Call(KoVolGetObjectInfoW, ConvertUtf8ToUtf16(path).c_str(), &info)) << path;
  return info;
}

// Fills block 0 of the caller's album with the volume's own table of contents before the packs are
// made from it, so the album is changed even when a later step fails.
ResultCode Volume::AddCdText(koCdTextGroup& album) const {
  koCdTextToc1 toc{};
  KO_TRY(Call(KoVolGetCdTextToc1, &toc));
  album.Blocks[0].Toc = toc.Toc;
  // Entry 0 of TrackTimes is left out: TrackTimes[1] lands in TocTimes[0], TrackTimes[2] in
  // TocTimes[1].
  std::copy_n(toc.TrackTimes + 1, KO_CDTEXT_MAX_TRACK, album.Blocks[0].TocTimes);
  auto packs = std::make_unique<koCdTextPacks>();
  packs->StructLength = sizeof(koCdTextPacks);
  KO_TRY(test::Call(KoCdTextGetFromGroup, &album, packs.get()));
  return Call(KoVolAddCdTextFromPacks, packs.get());
}

ResultCode Volume::WriteAndVerify(koLiaLoaType closing) const {
  const koRecOptions options{
      .StructLength = sizeof(options), .VerifyMode = KO_VERIFY_COMPARE, .Option3 = 1, .Option4 = 1, .Option5 = 1};
  KO_TRY(Call(KoVolSetRecOptions, &options));
  return Write(closing);
}

ResultCode Volume::WriteImage(const std::string& path, const koImageOptions& options) const {
  return Call(KoVolWriteToImageW, ConvertUtf8ToUtf16(path).c_str(), &options);
}

}  // namespace ko::test
