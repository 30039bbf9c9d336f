#include "support/ParametricRecords.h"

#include "sdk/ObjectTypes.h"
#include "sdk/ParametricObjects.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/Trace.h"

namespace {

constexpr int kNameBytes = 62;

// The host's parametric-object service for the length of one call.
class Service {
 public:
  Service() {
    ISdkUnknown* unknown = nullptr;
    if (GS_SdkQueryInterface(gCBP, &IID_ParametricObjects, &unknown) == kVCOMError_NoError)
      fService = static_cast<IParametricObjects*>(unknown);
  }
  ~Service() {
    if (fService) fService->Release();
  }
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;
  IParametricObjects* operator->() const { return fService; }
  explicit operator bool() const { return fService != nullptr; }

 private:
  IParametricObjects* fService = nullptr;
};

// The popup data of the object's parameter, or null.
const IWidgetDataPopup* Popup(IWidgetProvider* provider, short fieldIndex) {
  provider->Update();
  IWidget* widget = provider->GetWidgetByParamIndex(fieldIndex);
  IWidgetData* data = widget ? widget->GetData() : nullptr;
  // The kind is tested first because the static_cast below checks nothing: data of another kind
  // must not be read as a popup.
  if (!data || data->GetKind() != EWidgetDataKind::kPopup) return nullptr;
  return static_cast<const IWidgetDataPopup*>(data);
}

// What a name passes through: a Pascal string of at most 62 bytes of UTF-8.
TXString CutName(const TXString& text) {
  unsigned char pascal[256];
  TXStringToPascal(text, eUTF8, pascal, kNameBytes);
  return PascalToTXString(pascal, eUTF8);
}

}  // namespace

DVKParametric::DVKParametric(MCObjectHandle object, const TXString& formatName) {
  fObject = object;
  Init(formatName);
}

DVKParametric::DVKParametric(MCObjectHandle object, MCObjectHandle record) : DVKRecordHandler(object, TXString()) {
  // Only the record is replaced here; fFormat stays as the base constructor left it.
  fRecord = std::make_unique<TRecordHandler>(record);
}

DVKParametric::~DVKParametric() = default;

void DVKParametric::Init(const TXString& formatName) {
  // Both are dropped before the search, so a name that matches nothing leaves the wrapper unbound
  // instead of tied to its earlier record.
  fRecord.reset();
  fFormat.reset();
  // The step continues from the object after r, so a record already tested is not met again.
  for (MCObjectHandle r = GS_FindAuxObject(gCBP, fObject, kRecordType); r;
       r = GS_NextAuxObject(gCBP, GS_NextObject(gCBP, r), kRecordType)) {
    MCObjectHandle definition = GS_GetDefinition(gCBP, r);
    if (!definition) continue;
    TFormatHandler format(definition);
    if (format.IsParametric() && format.GetNameOfFormat() == formatName) {
      fRecord = std::make_unique<TRecordHandler>(r);
      fFormat = std::make_unique<TFormatHandler>(definition);
      return;
    }
  }
}

bool DVKParametric::Valid() const { return fRecord && fFormat; }

short DVKParametric::GetMenuChoice(short fieldIndex, short) const {
  if (!fFormat || !fRecord) return 0;
  TRecordItem item(fFormat->GetFieldStyle(fieldIndex), 0, 0);
  if (!fRecord->GetFieldObject(fieldIndex, item, 0)) return 0;
  TXString value;
  item.GetFieldValueAsString(value);
  if (value.IsEmpty()) {
    DvkDebugAlways("DVKParametric::GetMenuChoice() failed ! (field index %d)", fieldIndex);
    return 0;
  }
  Service service;
  if (!service) return 0;
  IWidgetProvider* provider = service->GetWidgetProvider(service->GetObjectNumber(fObject), -1);
  const IWidgetDataPopup* popup = provider ? Popup(provider, fieldIndex) : nullptr;
  if (!popup) return 0;
  Sint32 count = popup->GetChoiceCount();
  // The cap keeps i + 1 within a short: the last i is 32766, which gives 32767. A value equal to
  // the third choice is met at i = 2 and returns 3.
  for (Sint32 i = 0; i < count && i < 32767; ++i) {
    TXString choiceValue, text;
    if (popup->GetChoice(i, choiceValue, text) && choiceValue == value) return short(i + 1);
  }
  return 0;
}

short DVKParametric::GetMenuChoice(const unsigned char* fieldName, short reserved) const {
  if (!fFormat) return 0;
  short index = fFormat->GetFieldIndex(PascalToTXString(fieldName, eUTF8));
  // Index 0 is taken as a name the format does not have.
  return index == 0 ? 0 : GetMenuChoice(index, reserved);
}

short DVKParametric::GetMenuChoice(const TXString& fieldName, short reserved) const {
  unsigned char pascal[256];
  TXStringToPascal(fieldName, eUTF8, pascal, kNameBytes);
  return GetMenuChoice(static_cast<const unsigned char*>(pascal), reserved);
}

void DVKParametric::SetMenuChoice(short fieldIndex, short, short choice) const {
  Service service;
  if (!service) return;
  IWidgetProvider* provider = service->GetWidgetProvider(service->GetObjectNumber(fObject), -1);
  if (!provider) {
    DvkNoDebug("DVKParametric::SetMenuChoice() widgetProvider est null !");
    return;
  }
  const IWidgetDataPopup* popup = Popup(provider, fieldIndex);
  if (!popup || choice < 1 || choice > popup->GetChoiceCount()) return;
  TXString value, text;
  // Positions count from 1 but GetChoice from 0, so choice 3 fetches entry 2.
  if (!popup->GetChoice(choice - 1, value, text)) return;
  SetValue(fieldIndex, CutName(value));
}

void DVKParametric::SetMenuChoice(const unsigned char* fieldName, short reserved, short choice) const {
  if (!fFormat) return;
  short index = fFormat->GetFieldIndex(PascalToTXString(fieldName, eUTF8));
  if (index != 0) SetMenuChoice(index, reserved, choice);
}

void DVKParametric::SetMenuChoice(const TXString& fieldName, short reserved, short choice) const {
  unsigned char pascal[256];
  TXStringToPascal(fieldName, eUTF8, pascal, kNameBytes);
  SetMenuChoice(static_cast<const unsigned char*>(pascal), reserved, choice);
}
