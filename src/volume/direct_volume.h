// The base of the volumes whose medium can also be written without a layout: the data and DVD volumes.
#pragma once

#include "volume/ko_volume.h"

namespace ko {

class KoDirectVolume : public KoVolume {
 protected:
  KoDirectVolume() = default;
};

}  // namespace ko
