#include "api/add_object.h"

#include "api/arguments.h"

namespace ko {
namespace {

bool NamesHostObject(AddObjectUse use) { return use == AddObjectUse::HostObject || use == AddObjectUse::HostContents; }

template <class Object, class OldForm>
Object InPresentForm(const Object* object, bool isOld) {
  if (!isOld) return ZeroExtended(object);
  const auto old = AsForm<OldForm>(object);
  return {sizeof(Object), old.pSource, old.pTargetDir, nullptr, old.Action, old.Options};
}

bool HasForbiddenText(const auto& object, AddObjectUse use) {
  switch (use) {
    case AddObjectUse::HostObject: break;
    case AddObjectUse::HostContents: return object.pName != nullptr;
    case AddObjectUse::NewObject: return object.pSource != nullptr && object.pName != nullptr;
    case AddObjectUse::Session:
      return object.pSource != nullptr || object.pTargetDir != nullptr || object.pName != nullptr;
  }
  return false;
}

ResultCode Convert(const auto& object, AddObjectUse use, AddRequest& request) {
  request = {.directory = u"", .action = object.Action, .options = object.Options};
  const auto* name = object.pName;
  if (NamesHostObject(use)) {
    KO_TRY(ToHostPath(object.pSource, request.source.emplace()));
  } else {
    request.name = u"";
    if (object.pSource != nullptr) name = object.pSource;
  }
  if (object.pTargetDir != nullptr) KO_TRY(ToVolumeText(object.pTargetDir, KO_MAX_PATH, *request.directory));
  return name == nullptr ? ResultCode::Ok : ToVolumeText(name, KO_MAX_NAME, request.name.emplace());
}

template <class Object, class OldForm>
ResultCode Read(const Object* given, std::string_view structName, AddObjectUse use, AddRequest& request) {
  KO_TRY(CheckInput(given, structName, {sizeof(OldForm), sizeof(Object)}));
  const bool isOld = given->StructLength == sizeof(OldForm);
  const auto object = InPresentForm<Object, OldForm>(given, isOld);

  const bool needsSource = NamesHostObject(use) || (use == AddObjectUse::NewObject && isOld);
  if (needsSource && object.pSource == nullptr) return ResultCode::BadPointer;
  KO_TRY(CheckOptionalText(object.pSource, KO_MAX_PATH));
  KO_TRY(CheckOptionalText(object.pTargetDir, KO_MAX_PATH));
  KO_TRY(CheckOptionalText(object.pName, KO_MAX_NAME));
  KO_TRY(CheckAddAction(object.Action, object.Options, structName));
  if (HasForbiddenText(object, use)) return ResultCode::BadParameter;
  return Convert(object, use, request);
}

}  // namespace

ResultCode ReadAddObject(const koAddObject* object, AddObjectUse use, AddRequest& request) {
  return Read<koAddObject, koAddObjectV1>(object, "koAddObject", use, request);
}

ResultCode ReadAddObject(const koAddObjectW* object, AddObjectUse use, AddRequest& request) {
  return Read<koAddObjectW, koAddObjectV1W>(object, "koAddObjectW", use, request);
}

}  // namespace ko
