// The host's progress dialog.
#pragma once

#include "sdk/TXString.h"
#include "sdk/VCOM.h"

// {7E8C933D-CC09-4202-B14F-EFFB04FA4220}
constexpr SdkIID IID_ProgressDialog = {0x7E8C933D, 0xCC09, 0x4202, {0xB1, 0x4F, 0xEF, 0xFB, 0x04, 0xFA, 0x42, 0x20}};

class IProgressDialog : public ISdkUnknown {
 public:
  virtual VCOMError SetTitle(const TXString& title) = 0;
  // 0: the dialog may be cancelled.
  virtual VCOMError SetStyle(Sint32 style) = 0;
  virtual VCOMError SetSteps(Uint32 steps) = 0;
  virtual VCOMError SetMessage(const TXString& message) = 0;
  virtual VCOMError SetTopAndBottomText(const TXString& top, const TXString& bottom) = 0;
  // Moves the bar on; true when the user has cancelled.
  virtual bool Advance(Uint32 steps) = 0;
  // Lets the dialog draw after an advance.
  virtual void Yield() = 0;
  virtual VCOMError Close() = 0;
};
