// What the fuzz targets share. An input is a list of pieces, such as the stretches of an image that are not zero, the
// records of a file or the replies of a drive, so that a mutation of one piece leaves the others where they are.
#pragma once

#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/endian.h"
#include "support/host.h"
#include "support/temp_dir.h"

namespace ko::test {

struct Piece {
  uint32_t key = 0;  // says where the bytes belong
  ByteVector bytes;
  bool fixed = false;  // only leads to the reader, and is never mutated
};

struct Input {
  uint32_t variant = 0;
  std::vector<Piece> pieces;
};

using Inputs = std::vector<Input>;

// Registers itself under its name. `run` may fail in any call; it must not crash, hang, leak or fail an expectation.
struct Target {
  Target(const char* name, void (*run)(const Input&), Inputs (*seeds)());

  void (*run)(const Input&);
  Inputs (*seeds)();
};

// The only place where a target writes.
const TempDir& Scratch();

// For a file that is mostly zeros: the variant is its size, and a key an offset.
Input SparseInput(Bytes file, uint32_t fixedBelow = 0);
ByteVector SparseContents(const Input& input);
// Into the scratch folder, writing only what is not zero. Returns the path.
std::string WriteSparseFile(std::string_view name, Bytes contents);
// The file of a sparse input, written piece by piece without building its contents in memory.
std::string WriteSparseFile(std::string_view name, const Input& input);

Input Split(Bytes bytes, size_t pieceSize);
ByteVector Concatenated(const Input& input);

// On a new image recorder, as far as the library takes the volume.
void TryToRecord(const Volume& volume, uint32_t medium, bool atOnce = false);

}  // namespace ko::test
