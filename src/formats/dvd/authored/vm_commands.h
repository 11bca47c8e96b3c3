// The few instructions of a DVD player's virtual machine that an authored disc needs.
#pragma once

#include "formats/dvd/ifo_structures.h"

namespace ko::dvd {

enum class MenuKind : uint8_t { None = 0, Title = 2, Root = 3, Chapter = 7 };

namespace vm {

inline constexpr uint8_t kLink = 0x20;
inline constexpr uint8_t kJump = 0x30;

inline constexpr uint8_t kToProgramChain = 0x04;  // with kLink
inline constexpr uint8_t kToProgram = 0x06;
inline constexpr uint8_t kToTitle = 0x02;  // with kJump
inline constexpr uint8_t kToChapter = 0x05;
inline constexpr uint8_t kToMenu = 0x06;
inline constexpr uint8_t kToMenuAndResume = 0x08;

inline constexpr uint8_t kManagerTitleMenu = 0x40 | static_cast<uint8_t>(MenuKind::Title);
inline constexpr uint8_t kTitleSetChapterMenu = 0x80 | static_cast<uint8_t>(MenuKind::Chapter);

// A title set holds one title, and playing resumes at its beginning.
inline constexpr uint8_t kOnlyTitle = 1;
inline constexpr uint8_t kResumeCell = 1;

constexpr VmCommand LinkProgramChain(uint8_t number) { return {kLink, kToProgramChain, 0, 0, 0, 0, 0, number}; }
constexpr VmCommand LinkProgram(uint8_t number) { return {kLink, kToProgram, 0, 0, 0, 0, 0, number}; }
constexpr VmCommand JumpToTitle(uint8_t title) { return {kJump, kToTitle, 0, 0, 0, title}; }
constexpr VmCommand JumpToChapter(uint8_t chapter) { return {kJump, kToChapter, 0, chapter, 0, kOnlyTitle}; }
constexpr VmCommand JumpToTitleMenu() { return {kJump, kToMenu, 0, 0, 0, kManagerTitleMenu}; }
constexpr VmCommand JumpToChapterMenu(uint8_t titleSet) {
  return {kJump, kToMenu, 0, kOnlyTitle, titleSet, kTitleSetChapterMenu};
}
constexpr VmCommand CallTitleMenu() { return {kJump, kToMenuAndResume, 0, 0, kResumeCell, kManagerTitleMenu}; }
constexpr VmCommand CallChapterMenu() { return {kJump, kToMenuAndResume, 0, 0, kResumeCell, kTitleSetChapterMenu}; }

}  // namespace vm
}  // namespace ko::dvd
