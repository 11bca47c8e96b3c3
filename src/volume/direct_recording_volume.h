// Opens direct recording to the host on a KoDirectVolume. The class that derives from this supplies VdrCheckVolume.
#pragma once

#include "runtime/report.h"
#include "volume/direct_volume.h"

namespace ko {

// Forwards the host's calls to the Vdr methods of the base. The overrides are final, so a class
// built on this changes behaviour through those methods. `this->` is needed because names from a
// dependent base are not found without it.
template <class Base>
class WithDirectRecording : public Base {
 public:
  ResultCode DirectRecCheck(Window window, uint32_t title, const koDirectRecParam& param, koDirectRecInfo& info) final {
    return this->VdrCheck(window, title, param, info);
  }

  ResultCode DirectRecBegin(Window window, uint32_t title, const koDirectRecParam& param, koDirectRecInfo& info) final {
    return this->VdrBegin(window, title, param, info);
  }

  ResultCode DirectRecWrite(Window window, Bytes sectors, koDirectRecInfo& info) final {
    return this->VdrWrite(window, sectors, info);
  }

  ResultCode DirectRecEnd(Window window) final { return this->VdrEnd(window); }

  // Unlike check, begin, write and end, the calls from here on first test that the medium is
  // ready, and return that failure as it is.
  ResultCode DirectRecRetrieveFile(Window window, uint32_t section, koDirectRecInfo& info) final {
    KO_TRY(this->CheckMediumIsReady(window));
    return this->VdrRetrieveFile(section, info);
  }

  ResultCode DirectRecRecoverFile(Window window, uint32_t sectorCount) final {
    KO_TRY(this->CheckMediumIsReady(window));
    return this->VdrRecoverFile(window, sectorCount);
  }

  ResultCode DirectRecDeleteFile(Window window) final {
    KO_TRY(this->CheckMediumIsReady(window));
    // With no file set selected the request is refused before VdrDeleteFile is entered.
    if (this->fileSetMask() == FileSetMask::None) return ReportBadRequest("Session must first be added");
    return this->VdrDeleteFile(window);
  }
};

}  // namespace ko
