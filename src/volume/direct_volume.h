// The base of the volumes whose medium can also be written without a layout: the data and DVD volumes. Direct recording
// streams one file onto the medium, in up to 50 sections; the volume is later recorded around it. Direct access reads
// and writes single sectors. A format offers either by forwarding KoVolume's operations to those here.
#pragma once

#include <deque>
#include <optional>

#include "volume/direct_access.h"
#include "volume/direct_rec_info.h"
#include "volume/ko_volume.h"

namespace ko {

class KoDirectVolume : public KoVolume {
 public:
  ~KoDirectVolume() override;

  ResultCode IsLocked() const override;
  // With VdrUnmount; the data zone is then free to go elsewhere on the next medium.
  ResultCode UnmountDev(Window window) override;
  // Makes a file object of the first section.
  ResultCode AddDirectRecFileSub(Window window, std::u16string_view name, std::u16string_view directory,
                                 AddAction action, const koObjectInfo* given) final;

  // Null when the mounted medium holds none.
  const VdrInfo* recordedFile() const { return file_ ? &*file_ : nullptr; }
  // Sections count from 1.
  ResultCode VdrRetrieveFile(uint32_t section, koDirectRecInfo& info) const;
  // The section that a koFile::Type names; 0 for any other type.
  static uint32_t VdrGetSectionFromId(uint32_t fileType);
  // An object of the volume now stands for the section's sectors, or no longer does.
  ResultCode VdrAdoptFileSection(uint32_t section, bool adopt);
  bool VdrIsFileAdopted() const;
  // Where the items of the recorded file belong: on a sequential medium the zone over its track, else the data zone.
  FsVolumeZone* GetRecordedFileZone() const { return incrementalZone_ ? incrementalZone_.get() : GetDataZone(); }

 protected:
  KoDirectVolume();

  // BadRequest while the volume has no zone, else IsLocked.
  ResultCode CheckReady() const { return GetFirstZone() ? IsLocked() : ResultCode::BadRequest; }
  // The same, and refreshes the medium.
  ResultCode CheckMediumIsReady(Window window);

  // ---- Direct access

  ResultCode VdaBegin(Window window, koDirectAccessInfo& info);
  ResultCode VdaRead(Window window, uint32_t sector, MutableBytes sectors);
  ResultCode VdaWrite(Window window, uint32_t sector, Bytes sectors);
  ResultCode VdaFlush(Window window);
  ResultCode VdaEnd(Window window);

  // ---- Direct recording

  ResultCode VdrCheck(Window window, uint32_t title, const koDirectRecParam& param, koDirectRecInfo& info);
  ResultCode VdrBegin(Window window, uint32_t title, const koDirectRecParam& param, koDirectRecInfo& info);
  ResultCode VdrWrite(Window window, Bytes sectors, koDirectRecInfo& info);
  // A failure unmounts.
  ResultCode VdrEnd(Window window);
  ResultCode VdrRecoverFile(Window window, uint32_t sectorCount);
  ResultCode VdrDeleteFile(Window window);

  // When mounting: finds the medium's recorded file and fits the zones to it. ObjectNotFound when there is none.
  ResultCode VdrImportFile(Window window);
  // Once the format has released the sections: forgets the file, and deletes its file object.
  ResultCode VdrUnmount();
  // In the place of KoVolume::Update.
  ResultCode VdrUpdate(Window window, DevSessionParam& session, LayoutFor purpose, SpaceRecord* space);

  // ---- The place of a new file

  // Decides whether a new file may be recorded, and has VdrFindRoom say where. The base refuses.
  virtual ResultCode VdrCheckVolume(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& info);
  // Refreshes the medium. WrongMedium for a type that takes no direct recording, and the failure of a drive that cannot
  // write a CD in packets.
  ResultCode VdrCheckMedium(Window window);
  // The address at which the structures that end the volume must begin for it to fill the medium.
  uint32_t GetEndOfFiles(Window window) const;

  struct FilePlacement {
    uint32_t title;
    DataPriority behind;  // the file goes between the items up to this priority and the next one
    DataPriority moveThreshold;
    bool alignToBlocks;  // sequential media always do
  };
  // `layOut` makes a trial layout, in which the next item lies where the room ends. BadStructure, without a message,
  // when there is no such item or no room for the information block; NoSpace when the reserves leave nothing.
  ResultCode VdrFindRoom(const koDirectRecParam& param, const FilePlacement& placement,
                         FunctionRef<ResultCode()> layOut, VdrInfo& info);

 private:
  class DrDataContainer;

  // With UDF, the information block of an overwritable medium lies in the packet in front of the anchor.
  static constexpr uint32_t kBlockEndWithUdf = 256;
  // Read at once while a block is looked for among the data.
  static constexpr uint32_t kSectorsPerSearch = 512;

  // The items that keep the layout off a section, and off what lies between it and the next.
  struct Section {
    bool adopted = false;
    FsVolumeZoneGap data;
    FsVolumeZoneGap trailing;
  };

  // Where the medium can hold information blocks, and how far it is written.
  struct BlockPlaces;

  uint32_t NewBlockSector() const;
  ResultCode PlanSection(Window window, uint32_t title, const koDirectRecParam& param, VdrInfo& file);
  ResultCode StartRecording(Window window);
  ResultCode PrepareMedium(Window window);
  ResultCode VdrWriteBegin(Window window);
  ResultCode VdrWriteEnd(Window window);
  ResultCode WriteInfoBlock(Window window, uint32_t sector);
  ResultCode WriteZerosUpTo(Window window, uint32_t end);
  ResultCode FinaliseMedium(Window window);
  ResultCode WriteSectors(Window window, uint32_t sector, Bytes sectors);

  ResultCode LocateBlocks(Window window, BlockPlaces& places) const;
  ResultCode ReadInfo(Window window, const BlockPlaces& places);
  VdrLimits LimitsOfBlocks(Window window) const;
  ResultCode FindLastBlock(Window window, const BlockPlaces& places);
  ResultCode FitZonesToFile(const BlockPlaces& places);
  void PlanContinuation(uint32_t start);
  ResultCode CoverSections(uint32_t end);
  ResultCode VdrMoveFilesToIncZone();
  ResultCode VdrMoveFilesFromIncZone();
  ResultCode DescribeFirstSection(const koObjectInfo* given, koObjectInfo& info) const;

  VolDirectAccess access_{*this};
  bool recording_ = false;
  CloseType closeType_ = CloseType::None;  // when the recording ends
  uint32_t writeEnd_ = kNoAddress;         // as VolDirectAccess::writtenEnd, counting what is still buffered

  std::optional<VdrInfo> file_;
  uint32_t blockSector_ = 0;  // on an overwritable medium, where the file's one information block lies
  std::unique_ptr<FsVolumeZone> incrementalZone_;
  FsVolumeZoneGap leadGap_;  // from the start of that zone to the first section
  std::deque<Section> sections_;
  VolDirEntry* fileObject_ = nullptr;
};

}  // namespace ko
