// A program chain (PGC): cells played one after the other, grouped into programs, and what the player does afterwards.
#pragma once

#include <optional>
#include <vector>

#include "base/bytes.h"
#include "formats/dvd/authored/vm_commands.h"

namespace ko {

class VideoDvdVob;

struct VideoDvdPgci {
  static constexpr size_t kMaxPrograms = 99;
  static constexpr uint8_t kEndlessStill = 255;
  // In a pointer to a chain: the player may enter it from outside.
  static constexpr uint8_t kEntryChain = 0x80;

  struct Cell {
    const VideoDvdVob* object;
    size_t index;
    uint8_t stillSeconds;
  };

  void AppendCells(const VideoDvdVob& object, uint8_t stillSeconds = 0);
  ByteVector StoreObject() const;

  dvd::MenuKind menuKind = dvd::MenuKind::None;
  uint32_t prohibitedOperations = 0;
  std::optional<dvd::VmCommand> postCommand;
  std::vector<Cell> cells;
  std::vector<uint8_t> programs;  // the number of each one's first cell, from 1
};

}  // namespace ko
