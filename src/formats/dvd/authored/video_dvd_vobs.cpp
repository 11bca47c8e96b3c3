/*
 * Lays video objects end to end in one range of sectors and cuts that range into VOB files of
 * limited size. CreateFiles must come before AddVob, because the files determine the room. Each
 * added object gets the next id and start sector, and the files then take new shares of the larger
 * total. At recording, each file asks the set for its own sectors, and the set passes the request
 * on to the objects that lie there.
 */
#include "formats/dvd/authored/video_dvd_vobs.h"

#include "formats/dvd/authored/ifo_tables.h"
#include "formats/dvd/base_av_dvd_volume.h"
#include "runtime/report.h"

namespace ko {
namespace {

uint16_t VideoAttributesOf(const VideoDvdVob& object) {
  constexpr uint16_t kMpeg2 = 0x4000;
  constexpr uint16_t k625Lines = 0x1000;
  constexpr uint16_t kWideInAnyDisplayMode = 0x0C00;
  constexpr uint16_t kNarrowAsItIs = 0x0300;
  enum Size : uint16_t { kFull = 0 << 3, kCropped = 1 << 3, kHalf = 2 << 3, kQuarter = 3 << 3 };

  const dvd::VobAnalysis& analysis = object.analysis();
  const auto [width, height] = analysis.video.size;
  // Height matters only for the narrow sizes: 352 by 480 or 576 is half, 352 by 240 or 288 is a
  // quarter.
  const Size size = width == 720 ? kFull : width == 704 ? kCropped : height >= 480 ? kHalf : kQuarter;
  return (analysis.videoVersion == mpeg::Version::Mpeg2 ? kMpeg2 : 0) |
         (analysis.clock().Is525Lines() ? 0 : k625Lines) | (object.IsWide() ? kWideInAnyDisplayMode : kNarrowAsItIs) |
         size;
}

}  // namespace

class VideoDvdVobs::VobFile final : public VideoDvdFile {
 public:
  VobFile(BaseAvDvdVolume& volume, const VideoDvdVobs& set, size_t index)
      : VideoDvdFile(volume), set_(set), firstSector_(static_cast<uint32_t>(index * dvd::kMaxObjectFileSectors)) {}

  // Each file takes what is left behind its start, up to the limit: a set of two and a half files
  // gives two full ones, a half one, and empty ones that are left out.
  void TakeShareOf(uint32_t sectorsOfSet) {
    SetSize(uint64_t{std::min(Remainder(sectorsOfSet, firstSector_), dvd::kMaxObjectFileSectors)} * kDataSectorSize);
  }

 private:
  ResultCode Place(Window /*window*/) override {
    // Only the file that begins the set is moved. A gap before a later one would put its sectors
    // out of step with the addresses, which count through the whole set.
    if (firstSector_ == 0 && volume().dvdOptions().alignToBlocks) MoveToBlockBoundary();
    return ResultCode::Ok;
  }

  ResultCode Write(Window window) override {
    return set_.WriteSectors(window, *zone(), firstSector_, GetSectorCount());
  }

  const VideoDvdVobs& set_;
  uint32_t firstSector_;  // in the set
};

// Defined here, where VobFile is complete, as destroying the list of files needs that.
VideoDvdVobs::VideoDvdVobs() = default;
VideoDvdVobs::~VideoDvdVobs() = default;

ResultCode VideoDvdVobs::CreateFiles(BaseAvDvdVolume& volume, const VolDirEntry& directory,
                                     const dvd::FileGroup& files) {
  for (const std::u16string& name : files.names) {
    // The number of files so far is the index of the new one. Files keep a reference to this set,
    // so it must not move.
    files_.push_back(std::make_unique<VobFile>(volume, *this, files_.size()));
    KO_TRY(files_.back()->AddEntry(directory, name, files.orderKey, WhenEmpty::LeftOut));
  }
  return ResultCode::Ok;
}

// A program chain has room for fewer cells than there are ids for objects, so the ids cannot run out.
ResultCode VideoDvdVobs::AddVob(std::unique_ptr<VideoDvdVob> object) {
  const auto room = static_cast<uint32_t>(files_.size() * dvd::kMaxObjectFileSectors);
  // The used sectors never exceed the room, so this subtraction cannot wrap, while adding the
  // sizes first could.
  if (object->packs() > room - sectors_) {
    const std::string text = Format("Size of video object set exceeds limit of %u KB", room * (kDataSectorSize / kKiB));
    return ReportFailure(text, ResultCode::BadRequest);
  }
  // The old total is the new object's start: objects of 1000 and 500 packs begin at 0 and 1000.
  object->SetPlace(static_cast<uint16_t>(objects_.size() + 1), sectors_);
  sectors_ += objects_.emplace_back(std::move(object))->packs();
  for (const auto& file : files_) file->TakeShareOf(sectors_);
  return ResultCode::Ok;
}

// With 4 per page and 6 in all, three pages get buttons 1 to 4, 5 and 6, and none, with offsets 0,
// 4 and 6. Buttons for which there is no page are left out. Each page is replaced, so this can be
// repeated.
void VideoDvdVobs::DistributeButtons(uint32_t perPage, uint32_t count, FunctionRef<dvd::VmCommand(uint8_t)> commandOf) {
  uint8_t given = 0;
  for (const auto& object : objects_) {
    dvd::ButtonPage page{.numberOffset = given};
    while (page.commands.size() < perPage && given < count) page.commands.push_back(commandOf(++given));
    object->SetButtons(std::move(page));
  }
}

uint32_t VideoDvdVobs::GetFirstSector() const { return files_.front()->GetSectorAddress(); }

dvd::StreamAttributes VideoDvdVobs::GetAttributes() const {
  if (empty()) return {};
  dvd::StreamAttributes attributes{.video = VideoAttributesOf(*objects_.front())};
  uint16_t count = 0;
  // Present streams close up in the same order as in the program chains, so an entry's position
  // means the same stream in both.
  for (const auto& stream : objects_.front()->analysis().audio) {
    if (stream) attributes.audio[count++] = dvd::AttributesOf(*stream);
  }
  attributes.audioStreams = count;
  return attributes;
}

ByteVector VideoDvdVobs::BuildCellAdt() const {
  ByteVector entries;
  for (const auto& object : objects_) {
    for (size_t cell = 0; cell < object->cellCount(); ++cell) Append(entries, object->AddressOfCell(cell));
  }
  // The count is that of the objects, not of the entries: objects with 3 and 1 cells give a count
  // of 2 and four entries.
  return dvd::MakeTable(objects_.size(), entries);
}

ByteVector VideoDvdVobs::BuildVobuAdmap() const {
  // Leaves room for the end address, which is known only when the last unit has been added.
  ByteVector map(sizeof(Be32));
  for (const auto& object : objects_) {
    for (const dvd::VideoUnit& unit : object->units()) Append(map, Be32(object->startSector() + unit.firstPack));
  }
  StoreAt(map, 0, dvd::EndAddressOf(map.size()));
  return map;
}

ResultCode VideoDvdVobs::WriteSectors(Window window, FsVolumeZone& zone, uint32_t first, uint32_t count) const {
  for (const auto& object : objects_) {
    // Cuts the request to the part inside this object. With objects of 1000 and 500 sectors, a
    // request for 400 from 800 on takes the last 200 of the first and the first 200 of the second.
    const uint32_t from = std::max(first, object->startSector());
    const uint32_t to = std::min(first + count, object->startSector() + object->packs());
    if (from < to) KO_TRY(object->Write(window, zone, from - object->startSector(), to - from));
  }
  return ResultCode::Ok;
}

}  // namespace ko
