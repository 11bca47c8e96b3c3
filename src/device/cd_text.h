// The CD-Text codec: converts between the 18-byte packs of a CD's lead-in (MMC-3 annex J) and a group of plain strings.
#pragma once

#include <kodeon/cdtext.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace ko {

// Decodes the whole packs in `packs` into `group`, which is cleared behind its length word first. Any bytes are
// acceptable; false means that the texts do not fit into the group's pool.
[[nodiscard]] bool CdTextParsePacks(Bytes packs, koCdTextGroup& group);

// Where an encoding stopped, so that its refusal can name the cause.
struct CdTextEncodingStop {
  size_t block = 0;            // the block being encoded
  bool lacksSizeInfo = false;  // it has no KO_CDTEXT_SIZE_INFO
};

// Encodes `group`, whose strings may be a host's unchecked pointers, into `packs`; sets nData even when it fails.
// BadPointer: a string cannot be read. BadParameter: the group cannot be expressed in packs, `stop` telling where.
// Reports nothing.
ResultCode CdTextGroupToPacks(const koCdTextGroup& group, koCdTextPacks& packs, CdTextEncodingStop& stop);

// Empty for a code that is not assigned.
std::string_view CdTextLanguageName(uint8_t code);

// Null for a code that is not assigned.
const char* CdTextGenreName(uint64_t code);

}  // namespace ko
