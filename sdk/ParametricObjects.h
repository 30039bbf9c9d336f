// The host's parametric-object service: the widgets through which a
// parametric object's parameters are shown, with the data behind them.
#pragma once

#include "sdk/TXString.h"
#include "sdk/Types.h"
#include "sdk/VCOM.h"

// {2257EB99-E08E-480C-88A7-D66B5E2FB386}; stored as 99 eb 57 22 8e e0 0c 48 88 a7 d6 6b 5e 2f b3 86.
constexpr SdkIID IID_ParametricObjects = {0x2257EB99, 0xE08E, 0x480C, {0x88, 0xA7, 0xD6, 0x6B, 0x5E, 0x2F, 0xB3, 0x86}};

enum class EWidgetDataKind : Sint32 {
  kValue = 0,  // a parameter edited as its value
  kPopup = 1,  // a parameter chosen from a list: the data is an IWidgetDataPopup
};

class IWidgetData {
 public:
  virtual ~IWidgetData() = default;
  virtual EWidgetDataKind GetKind() const = 0;
};

class IWidgetDataPopup : public IWidgetData {
 public:
  virtual Sint32 GetChoiceCount() const = 0;
  // Choice `index` (from 0): the value its parameter holds when it is chosen
  // and the text shown for it. False, both untouched, for no such choice.
  virtual bool GetChoice(Sint32 index, TXString& value, TXString& text) const = 0;
};

class IWidget {
 public:
  virtual ~IWidget() = default;
  // Owned by the widget; null when it has none.
  virtual IWidgetData* GetData() = 0;
};

// The widgets of one object's parameters. Widgets exist after Update and
// stay valid until the next Update or until the service is released.
class IWidgetProvider {
 public:
  virtual ~IWidgetProvider() = default;
  // Builds the widgets from the object's parameters as they are now; false
  // when the object is gone.
  virtual bool Update() = 0;
  // The widget of parameter `index` (a field index of the object's
  // parametric record, from 1); null for none, and before the first Update.
  virtual IWidget* GetWidgetByParamIndex(Sint32 index) = 0;
};

class IParametricObjects : public ISdkUnknown {
 public:
  // The service's number for a parametric object; 0 for another object.
  virtual Sint32 GetObjectNumber(MCObjectHandle object) = 0;
  // The widgets of the object of that number, owned by the service; null for
  // an unknown number. `context` is -1: the object's own parameters, the only
  // context this host has.
  virtual IWidgetProvider* GetWidgetProvider(Sint32 objectNumber, Sint32 context) = 0;
};
