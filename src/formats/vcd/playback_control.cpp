/*
 * Turns the titles and menus of a disc into its play sequence: encoded lists that refer to one
 * another by offset, and the table of those offsets. SequenceBuilder first creates the lists and
 * links them by pointer, while their places are still unknown. Build then assigns ids and offsets
 * in one pass and encodes the lists in a second, when each pointer can be turned into an offset.
 * Because of the pointers, no vector of lists may grow once linking has begun.
 */
#include "formats/vcd/playback_control.h"

#include <kodeon/volume.h>

#include <algorithm>

#include "base/endian.h"
#include "base/sector.h"

namespace ko {
namespace {

constexpr uint16_t kFirstEntryItem = 100;
constexpr uint16_t kFirstSegmentItem = 1000;
constexpr uint32_t kMenuTimeoutSeconds = 180;
constexpr uint8_t kPlayOnceThenJump = 0x81;
constexpr uint8_t kWaitForever = 0xFF;

// Up to a minute in seconds, beyond it in tens of seconds.
constexpr uint8_t EncodeWaitTime(uint32_t seconds) {
  // Chosen so that the longest time stays below kWaitForever: 60 + (2000 - 60) / 10 = 254. In the
  // same way 65 seconds become 60 + 1 = 61, since a started ten counts in full.
  constexpr uint32_t kLongest = 2000;
  // Has to come before the range checks, which would encode it as an ordinary time.
  if (seconds == KO_STILL_FOREVER) return kWaitForever;
  if (seconds <= kSecondsPerMinute) return static_cast<uint8_t>(seconds);
  return static_cast<uint8_t>(kSecondsPerMinute +
                              DivideRoundingUp(std::min(seconds, kLongest) - kSecondsPerMinute, 10));
}

struct ListLinks {
  Be16 listId;
  Be16 previous;
  Be16 next;
  Be16 returnTo;
};

struct PlayListRecord {
  uint8_t type = 0x10;
  uint8_t itemCount = 1;
  ListLinks links;
  Be16 playingTime = 0;
  uint8_t waitTime;
  uint8_t autoPauseWaitTime = 0;
  Be16 item;
};
// Play lists and end lists, of 16 and 8 bytes, are encoded without padding, so both sizes must
// remain multiples of kPsdOffsetUnit. Otherwise the list after them would begin at a place no
// offset can express.
static_assert(sizeof(PlayListRecord) == 16);

// The offsets of the selections follow it.
struct SelectionListRecord {
  uint8_t type = 0x18;
  uint8_t flags = 0;
  uint8_t selectionCount;
  uint8_t firstSelectionNumber = 1;
  ListLinks links;
  Be16 defaultList;
  Be16 timeoutList;
  uint8_t timeoutWaitTime;
  uint8_t loopAndJump;
  Be16 item;
};
static_assert(sizeof(SelectionListRecord) == 20);

struct EndListRecord {
  uint8_t type = 0x1F;
  uint8_t nextVolume;
  uint8_t reserved[6] = {};
};

class VideoCdPsdDescriptor {
 public:
  // The record. Its size does not depend on the ids and offsets, which are given later.
  virtual ByteVector Encode() const = 0;

  // The id and offset are zero until the first pass of Build sets them, so an encoding made
  // earlier is good for its size only.
  uint16_t listId = 0;
  uint16_t offset = 0;
  const VideoCdPsdDescriptor* previous = nullptr;
  const VideoCdPsdDescriptor* next = nullptr;
  const VideoCdPsdDescriptor* returnTo = nullptr;

 protected:
  // Lists are held by value in their concrete types and never deleted through this base.
  ~VideoCdPsdDescriptor() = default;

  // A missing link is written as kNoPsdOffset, not as 0, which is the offset of the first list.
  static Be16 OffsetOf(const VideoCdPsdDescriptor* list) { return list ? list->offset : kNoPsdOffset; }
  ListLinks links() const { return {listId, OffsetOf(previous), OffsetOf(next), OffsetOf(returnTo)}; }
};

template <Plain Record>
ByteVector BytesOf(const Record& record) {
  ByteVector bytes;
  Append(bytes, record);
  return bytes;
}

struct VideoCdPlayList final : VideoCdPsdDescriptor {
  ByteVector Encode() const override {
    return BytesOf(PlayListRecord{.links = links(), .waitTime = waitTime, .item = item});
  }

  uint16_t item = 0;
  uint8_t waitTime = 0;
};

struct VideoCdSelectionList final : VideoCdPsdDescriptor {
  ByteVector Encode() const override {
    const bool isMenu = item != 0;
    ByteVector bytes = BytesOf(SelectionListRecord{
        .selectionCount = static_cast<uint8_t>(selections.size()),
        .links = links(),
        .defaultList = OffsetOf(selections.empty() ? nullptr : selections.front()),
        .timeoutList = OffsetOf(isMenu ? returnTo : nullptr),
        .timeoutWaitTime = isMenu ? EncodeWaitTime(kMenuTimeoutSeconds) : kWaitForever,
        .loopAndJump = isMenu ? kPlayOnceThenJump : uint8_t{0},
        .item = item,
    });
    for (const VideoCdPsdDescriptor* selection : selections) Append(bytes, OffsetOf(selection));
    // Three selections make 20 + 3 * 2 = 26 bytes; the zeros added here let the next list start on
    // a whole offset unit.
    bytes.resize(RoundUp(bytes.size(), kPsdOffsetUnit));
    return bytes;
  }

  uint16_t item = 0;
  std::vector<const VideoCdPsdDescriptor*> selections;
};

struct VideoCdEndList final : VideoCdPsdDescriptor {
  ByteVector Encode() const override { return BytesOf(EndListRecord{.nextVolume = nextVolume}); }

  uint8_t nextVolume = 0;
};

// The lists of one title, or of the disc.
struct TitleLists {
  // The list through which a title or the disc is entered. Without a menu there must be at least
  // one entry, which LinkTitle ensures.
  VideoCdPsdDescriptor& first() {
    return menus.empty() ? static_cast<VideoCdPsdDescriptor&>(entries.front()) : menus.front();
  }

  std::vector<VideoCdSelectionList> menus;
  std::vector<VideoCdPlayList> entries;
};

// The lists point at each other and at end_ inside this object, so a linked builder must not be
// copied.
class SequenceBuilder {
 public:
  SequenceBuilder(std::span<const TitlePlayback> titles, std::span<const MenuPlayback> menus, uint8_t nextVolume)
      : titles_(titles.size()) {
    end_.nextVolume = nextVolume;
    for (const MenuPlayback& menu : menus) {
      // Title 0 stands for the disc and others count from 1. The number is used as an index
      // unchecked, so it must not exceed the count of titles.
      TitleLists& owner = menu.title == 0 ? disc_ : titles_[menu.title - 1];
      // Segments count from 1 too: a menu that starts at segment 3 becomes item 1002.
      owner.menus.emplace_back().item = static_cast<uint16_t>(kFirstSegmentItem + menu.firstSegment - 1);
    }
    hasDiscMenu_ = !disc_.menus.empty();
    if (!hasDiscMenu_) disc_.menus.emplace_back();

    // Titles are linked before the disc, because LinkDisc takes each title's first list, and for a
    // title without a menu that entry is created only here.
    for (size_t i = 0; i < titles.size(); ++i) LinkTitle(titles[i], titles_[i]);
    LinkDisc();
  }

  PlaySequence Build() {
    const std::vector<VideoCdPsdDescriptor*> lists = InOrder();
    PlaySequence sequence;
    size_t position = 0;
    for (VideoCdPsdDescriptor* list : lists) {
      // No list crosses into the next sector.
      const size_t size = list->Encode().size();
      // A 16-byte list due at 2040 would end at 2056, past the sector's 2048 bytes, so it starts
      // at 2048 instead.
      if (position % kDataSectorSize + size > kDataSectorSize) position = RoundUp(position, kDataSectorSize);
      list->offset = static_cast<uint16_t>(position / kPsdOffsetUnit);
      sequence.offsets.push_back(list->offset);
      list->listId = static_cast<uint16_t>(sequence.offsets.size());
      position += size;
    }
    for (const VideoCdPsdDescriptor* list : lists) {
      // Fills with zeros the gap left where a list was moved to the next sector.
      sequence.bytes.resize(size_t{list->offset} * kPsdOffsetUnit);
      AppendBytes(sequence.bytes, list->Encode());
    }
    return sequence;
  }

 private:
  // Without a menu, nothing could select a title's later entries.
  void LinkTitle(const TitlePlayback& title, TitleLists& lists) {
    lists.entries.resize(lists.menus.empty() ? 1 : title.entries);
    // Entries return to the last menu of their title, or else to the disc's first list, which
    // exists even without a disc menu.
    const VideoCdPsdDescriptor* menu = lists.menus.empty() ? &disc_.first() : &lists.menus.back();
    std::vector<const VideoCdPsdDescriptor*> selections;
    for (VideoCdPlayList& entry : lists.entries) {
      entry.item = static_cast<uint16_t>(nextItem_ + selections.size());
      entry.waitTime = EncodeWaitTime(title.waitSeconds);
      entry.previous = selections.empty() ? nullptr : selections.back();
      // The next link does not lead to the following entry: it goes to the title's first entry
      // when the title repeats, and to the menu otherwise.
      entry.next = title.repeat ? &lists.entries.front() : menu;
      entry.returnTo = menu;
      selections.push_back(&entry);
    }
    // Counts all entries of the title, even when only one got a list. After a title with three
    // entries and no menu, which uses item 100, the next title starts at 103.
    nextItem_ += title.entries;
    LinkMenus(lists.menus, selections, hasDiscMenu_ ? disc_.first() : end_);
  }

  void LinkDisc() {
    if (!hasDiscMenu_) {
      VideoCdPsdDescriptor& list = disc_.first();
      list.previous = list.next = list.returnTo = &end_;
      return;
    }
    std::vector<const VideoCdPsdDescriptor*> selections;
    for (TitleLists& title : titles_) selections.push_back(&title.first());
    LinkMenus(disc_.menus, selections, end_);
  }

  // Each menu of a group offers the same selections and returns to the same list. They are chained
  // in both directions, and the ends of the chain keep null links.
  static void LinkMenus(std::vector<VideoCdSelectionList>& menus,
                        const std::vector<const VideoCdPsdDescriptor*>& selections, const VideoCdPsdDescriptor& above) {
    VideoCdSelectionList* previous = nullptr;
    for (VideoCdSelectionList& menu : menus) {
      menu.selections = selections;
      menu.returnTo = &above;
      menu.previous = previous;
      if (previous) previous->next = &menu;
      previous = &menu;
    }
  }

  // List n + 1 leads into title n, so that the number keys of a player reach the titles.
  std::vector<VideoCdPsdDescriptor*> InOrder() {
    std::vector<VideoCdPsdDescriptor*> lists = {&disc_.first()};
    const auto addLaterMenus = [&](TitleLists& owner) {
      for (size_t i = 1; i < owner.menus.size(); ++i) lists.push_back(&owner.menus[i]);
    };
    for (TitleLists& title : titles_) lists.push_back(&title.first());
    addLaterMenus(disc_);
    std::ranges::for_each(titles_, addLaterMenus);
    for (TitleLists& title : titles_) {
      // The only entry of such a title is its first list and already in the order. Added again, it
      // would get a second id and offset.
      if (title.menus.empty()) continue;
      for (VideoCdPlayList& entry : title.entries) lists.push_back(&entry);
    }
    lists.push_back(&end_);
    return lists;
  }

  TitleLists disc_;  // without a menu it has one list that shows and selects nothing
  bool hasDiscMenu_ = false;
  std::vector<TitleLists> titles_;
  VideoCdEndList end_;
  uint32_t nextItem_ = kFirstEntryItem;
};

}  // namespace

// The result holds encoded bytes and offsets but no pointers, so it outlives the builder.
PlaySequence BuildPlaySequence(std::span<const TitlePlayback> titles, std::span<const MenuPlayback> menus,
                               uint8_t nextVolume) {
  return SequenceBuilder(titles, menus, nextVolume).Build();
}

}  // namespace ko
