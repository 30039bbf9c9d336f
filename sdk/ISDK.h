// The host's main service interface, kept by a plug-in in gSDK. Operations are
// named by role; the host implements all of them.
#pragma once

#include "sdk/TXString.h"
#include "sdk/VCOM.h"

// {9C3E6ED0-8290-410F-9984-0C44B71702ED}
constexpr VWIID IID_ISDK = {0x9C3E6ED0, 0x8290, 0x410F, {0x99, 0x84, 0x0C, 0x44, 0xB7, 0x17, 0x02, 0xED}};

class ISDK : public IVWUnknown {
 public:
  // Resource-string lookup: sets outText to entry `key` of the string list
  // `listName` ("<resource id>/Strings/<table> *"). Leaves outText as it was
  // when there is no such entry.
  virtual void GetResourceString(TXString& outText, const char* listName, const char* key, Sint16 flag) = 0;
  // One-text alert.
  virtual void AlertInform(const TXString& text) = 0;
};
