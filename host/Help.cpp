// The host's help: topics are noted, nothing is shown.
#include "host/CallbackDecls.h"

namespace host {
namespace cb {

void DisplayContextualHelp(CallBackPtr cbp, const TXString& helpID) {
  Count(cbp).helpTopics().push_back(helpID.ToUTF8());
}

}  // namespace cb
}  // namespace host
