/*
 * Turns a caller's structure, of either width and either form, into one AddRequest. Read checks
 * the length, brings the structure to the present form, checks its texts and action, asks
 * ForbiddenText whether the use admits the texts given, and only then lets Convert write the
 * request. A structure refused by those checks therefore leaves the request untouched, while a
 * failed conversion leaves it partly filled.
 */
#include "api/add_object.h"

#include "api/arguments.h"
#include "runtime/report.h"

namespace ko {
namespace {

bool NamesHostObject(AddObjectUse use) { return use == AddObjectUse::HostObject || use == AddObjectUse::HostContents; }

// The old form has no pName, so it comes out null here. The result carries the present length and
// no longer tells which form was given.
template <class Object, class OldForm>
Object InPresentForm(const Object* object, bool isOld) {
  if (!isOld) return ZeroExtended(object);
  const auto old = AsForm<OldForm>(object);
  return {sizeof(Object), old.pSource, old.pTargetDir, nullptr, old.Action, old.Options};
}

// As "koAddObject::pName", for messages.
std::string FieldName(std::string_view structName, std::string_view field) {
  return std::string(structName) + "::" + std::string(field);
}

// The first text that this use does not take, or none.
std::string_view ForbiddenText(const auto& object, AddObjectUse use) {
  const bool source = object.pSource != nullptr;
  const bool name = object.pName != nullptr;
  switch (use) {
    case AddObjectUse::HostObject: break;
    case AddObjectUse::HostContents: return name ? "pName" : "";
    // A new folder takes its name from one of the two.
    case AddObjectUse::NewObject: return source && name ? "pName" : "";
    // An empty text is not null and so counts as given: "" in pTargetDir is refused too.
    case AddObjectUse::Session:
      return source ? "pSource" : object.pTargetDir != nullptr ? "pTargetDir" : name ? "pName" : "";
  }
  return "";
}

// A text that does not fit once converted is named as the field that held it.
ResultCode ToVolumeField(const auto* text, size_t size, const std::string& field, std::u16string& converted) {
  const ResultCode result = ToVolumeText(text, size, converted);
  if (result == ResultCode::NameTooLong) ReportBadText(field, size - 1);
  return result;
}

ResultCode Convert(const auto& object, AddObjectUse use, std::string_view structName, AddRequest& request) {
  // The directory starts as an empty text, which stands for the root when pTargetDir is null and
  // gives the conversion below something to write into.
  request = {.directory = u"", .action = object.Action, .options = object.Options};
  const auto* name = object.pName;
  std::string_view nameField = "pName";
  if (NamesHostObject(use)) {
    KO_TRY(ToHostPath(object.pSource, request.source.emplace()));
  } else {
    request.name = u"";
    // ForbiddenText has ruled out both at once, so pSource cannot displace a pName: "docs" in
    // pSource with a null pName gives the name "docs".
    if (object.pSource != nullptr) {
      name = object.pSource;
      nameField = "pSource";
    }
  }
  if (object.pTargetDir != nullptr) {
    KO_TRY(ToVolumeField(object.pTargetDir, KO_MAX_PATH, FieldName(structName, "pTargetDir"), *request.directory));
  }
  // Without a name, request.name stays unset for a host object and empty for the other uses.
  if (name == nullptr) return ResultCode::Ok;
  return ToVolumeField(name, KO_MAX_NAME, FieldName(structName, nameField), request.name.emplace());
}

template <class Object, class OldForm>
ResultCode Read(const Object* given, std::string_view structName, AddObjectUse use, AddRequest& request) {
  KO_TRY(CheckInput(given, structName, {sizeof(OldForm), sizeof(Object)}));
  const bool isOld = given->StructLength == sizeof(OldForm);
  const auto object = InPresentForm<Object, OldForm>(given, isOld);

  // An old structure can name a new folder only in pSource, so there a null one is an error.
  const bool needsSource = NamesHostObject(use) || (use == AddObjectUse::NewObject && isOld);
  if (needsSource && object.pSource == nullptr) return ResultCode::BadPointer;
  KO_TRY(CheckOptionalText(object.pSource, KO_MAX_PATH, FieldName(structName, "pSource")));
  KO_TRY(CheckOptionalText(object.pTargetDir, KO_MAX_PATH, FieldName(structName, "pTargetDir")));
  KO_TRY(CheckOptionalText(object.pName, KO_MAX_NAME, FieldName(structName, "pName")));
  KO_TRY(CheckAddAction(object.Action, object.Options, structName));
  if (const std::string_view field = ForbiddenText(object, use); !field.empty()) {
    return ReportBadParameter(FieldName(structName, field));
  }
  return Convert(object, use, structName, request);
}

}  // namespace

ResultCode ReadAddObject(const koAddObject* object, AddObjectUse use, AddRequest& request) {
  return Read<koAddObject, koAddObjectV1>(object, "koAddObject", use, request);
}

ResultCode ReadAddObject(const koAddObjectW* object, AddObjectUse use, AddRequest& request) {
  return Read<koAddObjectW, koAddObjectV1W>(object, "koAddObjectW", use, request);
}

}  // namespace ko
