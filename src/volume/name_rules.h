// Turns the rule records that a host sets as attributes into the name rules of a file set.
#pragma once

#include <kodeon/volume.h>

#include "base/result.h"

namespace ko {

class UdfFileSet;
struct NameRules;

// Each rewrites all that its record covers, and affects only the objects that are added afterwards.
void ApplyRules(const koIso9660Rules& given, NameRules& rules);
void ApplyRules(const koJolietRules& given, NameRules& rules);
// `given` may be of any of its three lengths. It also chooses the revision of the volume.
ResultCode ApplyRules(const koUdfRules& given, UdfFileSet& fileSet);

}  // namespace ko
