// Further sessions and direct recordings, made as a host makes them.
#pragma once

#include "support/host.h"
#include "support/recorder.h"
#include "support/source_tree.h"

namespace ko::test {

inline constexpr uint32_t kAllFileSystems = KO_FS_ISO9660 | KO_FS_JOLIET | KO_FS_UDF;

ResultCode AddTree(const Volume& volume, const SourceTree& tree, const TempDir& sources);
// Leaves room for another session.
ResultCode RecordFirstSession(const Recorder& recorder, const koVolOptions& options, const SourceTree& tree);
// Mounted, and with its session added. A failure fails the test.
Volume ContinueSession(const Recorder& recorder, uint32_t format = KO_FORMAT_SESSION);
// Records an image that another program made as the disc's first session, leaving room for another.
void RecordImage(const Recorder& recorder, const std::string& image);
// Mounted, and its session refused with `result` and `message` as the one message told.
Volume ExpectSessionRefused(const Recorder& recorder, ResultCode result, const std::string& message);

koDirectRecParam DataFileParam(uint64_t headReserve = 0, uint64_t tailReserve = 0);
// Writes the sectors in pieces of ever different sizes, or of `pieceSectors` each.
ResultCode WriteInPieces(KoRecHandle* recording, Bytes sectors, uint32_t pieceSectors = 0);
ResultCode RecordSection(const Volume& volume, Bytes sectors, const koDirectRecParam& param = DataFileParam());
koDirectRecInfo RetrieveSection(const Volume& volume, uint32_t section = 1);
// Into the root. Without a size the file fills its section.
ResultCode AddRecordedFile(const Volume& volume, const char* name, uint64_t size = 0, int32_t action = KO_ACTION_FAIL);

}  // namespace ko::test
