// The host functions behind the callback block's selectors, and the main
// service interface.
#include <cstdio>

#include "host/Host.h"

namespace host {
namespace {

Document& Doc(CallBackPtr cbp) { return Host::From(cbp).document(); }

Host& Count(CallBackPtr cbp) {
  Host& h = Host::From(cbp);
  h.CountCall();
  return h;
}

class MainService : public ISDK {
 public:
  explicit MainService(Host& host) : fHost(host) {}
  // The host owns this object; references only keep the count honest.
  Uint32 AddRef() override { return ++fRefs; }
  Uint32 Release() override { return fRefs ? --fRefs : 0; }

  void GetResourceString(TXString& outText, const char* listName, const char* key, Sint16) override {
    fHost.CountCall();
    if (!listName || !key) return;
    if (auto text = fHost.resources().Lookup(listName, key)) outText = TXString(*text);
  }

  void AlertInform(const TXString& text) override {
    fHost.CountCall();
    fHost.RecordAlert(text.ToUTF8());
  }

 private:
  Host& fHost;
  Uint32 fRefs = 0;
};

}  // namespace

namespace cb {

Boolean GetInterfaceRegistry(CallBackPtr cbp, Sint32 moduleVersion) {
  Count(cbp).SetLastModuleVersion(moduleVersion);
  return true;
}

VCOMError VWQueryInterface(CallBackPtr cbp, const VWIID* iid, IVWUnknown** outInterface) {
  Host& h = Count(cbp);
  if (!iid || !outInterface) return kVCOMError_Failed;
  *outInterface = nullptr;
  if (*iid != IID_ISDK) return kVCOMError_NoInterface;
  ISDK* service = h.mainService();
  service->AddRef();
  *outInterface = service;
  return kVCOMError_NoError;
}

VCOMError VWRegisterInterface(CallBackPtr cbp, const VWIID* iid, const VWIID* category, void* moduleInfo,
                              Boolean) {
  Host& h = Count(cbp);
  if (!iid || !category) return kVCOMError_Failed;
  h.registrations().push_back({*iid, *category, moduleInfo});
  return kVCOMError_NoError;
}

MCObjectHandle GetDrawingHeader(CallBackPtr cbp) {
  Count(cbp);
  return Doc(cbp).header()->handle();
}

MCObjectHandle FindDataObject(CallBackPtr cbp, MCObjectHandle owner, OSType tag) {
  Count(cbp);
  Document& d = Doc(cbp);
  HostObject* found = d.FindDataObject(d.Resolve(owner), tag);
  return found ? found->handle() : nullptr;
}

MCObjectHandle NewDataObject(CallBackPtr cbp, MCObjectHandle owner, OSType tag, Sint32 totalSize) {
  Count(cbp);
  Document& d = Doc(cbp);
  HostObject* made = d.NewDataObject(d.Resolve(owner), tag, totalSize);
  return made ? made->handle() : nullptr;
}

Sint32 GetHandleSize(CallBackPtr cbp, Handle h) {
  Count(cbp);
  HostObject* object = Doc(cbp).Resolve(h);
  if (!object) return 0;
  return object->type == kDataObjectType ? Sint32(object->bytes.size()) : 0;
}

void DeleteAuxObject(CallBackPtr cbp, MCObjectHandle object, MCObjectHandle owner) {
  Count(cbp);
  Document& d = Doc(cbp);
  d.DeleteAux(d.Resolve(object), d.Resolve(owner));
}

void MarkCurrentDocChanged(CallBackPtr cbp) {
  Count(cbp);
  Doc(cbp).MarkChanged();
}

}  // namespace cb

namespace {
// Each selector's function, type-checked against the SDK's signature.
GSHostFunction Lookup(const CallBackBlock*, Sint32 selector) {
  switch (selector) {
#define GS_CALLBACK(sel, name, ret, params, args)        \
  case sel: {                                            \
    sdk::GSFunctionOf<sel> f = &cb::name;                \
    return reinterpret_cast<GSHostFunction>(f);          \
  }
#include "sdk/GSCallbacks.def"
#undef GS_CALLBACK
    default:
      return nullptr;
  }
}
}  // namespace

Host::Host() : fDocument(std::make_unique<Document>()), fMainService(std::make_unique<MainService>(*this)) {
  fCallBack.structSize = sizeof(CallBackBlock);
  fCallBack.hostVersion = 1;
  fCallBack.hostData = this;
  fCallBack.lookup = &Lookup;
}

Host::~Host() = default;

void Host::SetDocument(std::unique_ptr<Document> document) {
  fDocument = document ? std::move(document) : std::make_unique<Document>();
}

ISDK* Host::mainService() { return fMainService.get(); }

void Host::RecordAlert(const std::string& text) {
  fAlerts.push_back(text);
  if (fEchoAlerts) std::fprintf(stderr, "alert: %s\n", text.c_str());
}

}  // namespace host
