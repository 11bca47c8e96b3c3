// The host's message and status callbacks, and the functions of ours that feed them.
#pragma once

#include <kodeon/core.h>

#include "platform/message.h"

namespace ko {

// There is one message callback: setting one width removes the other.
void RegisterMsgCbFunc(KoMsgCbFunc callback);
void RegisterMsgCbFuncW(KoMsgCbFuncW callback);
void RegisterStatCbFunc(KoStatCbFunc callback);

KoStatCbFunc RegisteredStatCbFunc();

// Hands a message to the host, and logs it when the host has no callback or debug messages are on.
void MsgCbFunc(MsgSeverity severity, const std::u16string& text);

}  // namespace ko
