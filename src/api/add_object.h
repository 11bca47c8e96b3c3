// Reads a host's koAddObject, of either width and either form.
#pragma once

#include <kodeon/volume.h>

#include "api/volume_requests.h"

namespace ko {

// What the function makes of the structure's texts.
enum class AddObjectUse {
  HostObject,    // pSource is a host path
  HostContents,  // the same, and there is no name
  NewObject,     // either pSource or pName is a name
  Session,       // there are no texts
};

ResultCode ReadAddObject(const koAddObject* object, AddObjectUse use, AddRequest& request);
ResultCode ReadAddObject(const koAddObjectW* object, AddObjectUse use, AddRequest& request);

}  // namespace ko
