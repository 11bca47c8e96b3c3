/*
 * Probes the pointer checks at the borders of three adjoining pages, one writable, one only
 * readable and one inaccessible, where a single byte more changes the answer.
 */
#include "platform/pointer_check.h"

#include <gtest/gtest.h>

#include "support/guarded_pages.h"

namespace ko::test {
namespace {

TEST(PointerCheck, ARangeIsOnlyAsGoodAsItsLastByte) {
  const GuardedPages pages;
  EXPECT_FALSE(ResIsBadWritePtr(pages.writable(), kPageSize));
  EXPECT_TRUE(ResIsBadWritePtr(pages.writable(), kPageSize + 1));
  EXPECT_FALSE(ResIsBadReadPtr(pages.writable(), 2 * kPageSize));
  EXPECT_TRUE(ResIsBadReadPtr(pages.writable(), 2 * kPageSize + 1));
  // A length that wraps round the address space must not pass as a short range.
  EXPECT_TRUE(ResIsBadReadPtr(pages.writable(), SIZE_MAX));
  EXPECT_TRUE(ResIsBadReadPtr(reinterpret_cast<void*>(16), 1));

  *pages.writable<uint32_t>() = kPageSize + 1;
  EXPECT_FALSE(ResIsBadStructLenReadPtr(pages.writable()));
  EXPECT_TRUE(ResIsBadStructLenWritePtr(pages.writable()));
}

TEST(PointerCheck, AStringMustEndWithinItsLimitAndItsMemory) {
  const GuardedPages pages;
  EXPECT_FALSE(ResIsBadStringPtrOrLen("abc", 3));
  EXPECT_TRUE(ResIsBadStringPtrOrLen(u"abc", 2));
  // Ten characters before the inaccessible page, far fewer than the limit, so the memory ends
  // first.
  EXPECT_TRUE(ResIsBadStringPtrOrLen(pages.inaccessible() - 10, 1024));
  EXPECT_TRUE(ResIsBadStringPtrOrLen(pages.inaccessible<char16_t>() - 10, 1024));
}

TEST(PointerCheck, TellsCodeFromData) {
  const GuardedPages pages;
  EXPECT_FALSE(ResIsBadCodePtr(&ResClearStructLen));
  EXPECT_TRUE(ResIsBadCodePtr(pages.readOnly()));
}

}  // namespace
}  // namespace ko::test
