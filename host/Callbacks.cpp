// The host functions behind the callback block's selectors, and the main
// service interface.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <cstdlib>
#include <cstring>

#include "host/CallbackDecls.h"
#include "host/Filing.h"
#include "host/MainService.h"

namespace host {
namespace {

}  // namespace

namespace cb {

Document& Doc(CallBackPtr cbp) { return Host::From(cbp).document(); }

// Adds one to the host's call count each time it runs. Obj calls it too, so a function that starts
// with Obj must not call Count itself, or one call would count as two.
Host& Count(CallBackPtr cbp) {
  Host& h = Host::From(cbp);
  h.CountCall();
  return h;
}

Boolean GetInterfaceRegistry(CallBackPtr cbp, Sint32 moduleVersion) {
  Count(cbp).SetLastModuleVersion(moduleVersion);
  return true;
}

VCOMError SdkQueryInterface(CallBackPtr cbp, const SdkIID* iid, ISdkUnknown** outInterface) {
  // Null arguments fail before anything is written; after that the result is cleared first, so an
  // unknown interface leaves null in it and not an old pointer.
  Host& h = Count(cbp);
  if (!iid || !outInterface) return kVCOMError_Failed;
  *outInterface = nullptr;
  if (*iid == IID_ISDK) {
    ISDK* service = h.mainService();
    service->AddRef();
    *outInterface = service;
    return kVCOMError_NoError;
  }
  // Null comes back both for an IID nobody registered and for a factory that declines, as the
  // progress dialog's does while offerProgress is false; the plug-in sees kVCOMError_NoInterface
  // for both.
  ISdkUnknown* made = h.CreateInterface(*iid);
  if (!made) return kVCOMError_NoInterface;
  made->AddRef();
  *outInterface = made;
  return kVCOMError_NoError;
}

VCOMError SdkRegisterInterface(CallBackPtr cbp, const SdkIID* iid, const SdkIID* category, void* moduleInfo,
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

// totalSize counts the host part as well as the plug-in's own bytes. Below kDataObjectHostPart or
// above 1 << 30, or for an unknown owner, the document makes nothing and the result is null.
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
  return object->type == kDataObjectType ? Sint32(object->bytes().size()) : 0;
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


HostObject* Obj(CallBackPtr cbp, MCObjectHandle h) {
  Count(cbp);
  return Doc(cbp).Resolve(h);
}

char* NewPtr(CallBackPtr cbp, Sint32 size) {
  Host& h = Count(cbp);
  // Zero is a legal size: the extra byte makes it a block of one zero byte. Size 10 gives 11
  // zeroed bytes, so text of 10 characters still ends in a zero.
  if (size < 0 || size > (1 << 30)) return nullptr;
  char* p = static_cast<char*>(std::calloc(1, size_t(size) + 1));
  if (p) h.pointers().insert(p);
  return p;
}

void DisposePtr(CallBackPtr cbp, char* p) {
  Host& h = Count(cbp);
  // Only memory this host gave out is freed; anything else is ignored.
  if (p && h.pointers().erase(p)) std::free(p);
}

void ColorIndexToRGB(CallBackPtr cbp, ColorRef index, RGBColor& rgb) {
  Count(cbp);
  const auto& palette = Doc(cbp).palette();
  rgb = index < palette.size() ? palette[index] : RGBColor{};
}

ColorRef RGBToColorIndex(CallBackPtr cbp, const RGBColor& rgb) {
  Count(cbp);
  return Doc(cbp).NearestColorIndex(rgb);
}

void GetColor(CallBackPtr cbp, MCObjectHandle h, ObjectColorType& colors) {
  HostObject* o = Obj(cbp, h);
  if (!o) return;
  // The object's own colours come first; then fill and pen are replaced separately. With only
  // fillColorByClass set, the caller gets the class's two fill colours and the object's two pen
  // colours.
  colors = o->colors;
  HostClass* c = Doc(cbp).FindClass(o->classId);
  if (c && o->fillColorByClass) {
    colors.fillFore = c->colors.fillFore;
    colors.fillBack = c->colors.fillBack;
  }
  if (c && o->penColorByClass) {
    colors.penFore = c->colors.penFore;
    colors.penBack = c->colors.penBack;
  }
}

void SetColor(CallBackPtr cbp, MCObjectHandle h, const ObjectColorType& colors) {
  if (HostObject* o = Obj(cbp, h)) {
    o->colors = colors;
    // Without this GetColor would go on answering with the class's colours and hide the ones just
    // set.
    o->fillColorByClass = o->penColorByClass = false;
  }
}

InternalIndex GetNoneClassID(CallBackPtr cbp) {
  Count(cbp);
  return Doc(cbp).noneClassId();
}

InternalIndex GetObjectClass(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o ? o->classId : 0;
}

void SetObjectClass(CallBackPtr cbp, MCObjectHandle h, InternalIndex classID) {
  HostObject* o = Obj(cbp, h);
  if (o && Doc(cbp).FindClass(classID)) o->classId = classID;
}

Boolean ValidClass(CallBackPtr cbp, InternalIndex classID) {
  Count(cbp);
  return Doc(cbp).FindClass(classID) != nullptr;
}

InternalIndex MaxClassID(CallBackPtr cbp) {
  Count(cbp);
  return Doc(cbp).classes().back().id;  // IDs only grow
}

void ClassIDToName(CallBackPtr cbp, InternalIndex classID, TXString& name) {
  Count(cbp);
  HostClass* c = Doc(cbp).FindClass(classID);
  name = c ? TXString(c->name) : TXString();
}

void GetClColor(CallBackPtr cbp, InternalIndex classID, ObjectColorType& colors) {
  Count(cbp);
  if (HostClass* c = Doc(cbp).FindClass(classID)) colors = c->colors;
}

Sint16 GetClassVisibility(CallBackPtr cbp, InternalIndex classID) {
  Count(cbp);
  HostClass* c = Doc(cbp).FindClass(classID);
  return c ? c->visibility : kVisibilityVisible;
}

void SetClassVisibility(CallBackPtr cbp, InternalIndex classID, Sint16 visibility) {
  Count(cbp);
  if (HostClass* c = Doc(cbp).FindClass(classID)) c->visibility = visibility;
}

void ResetVisibility(HostObject* o) {
  o->visibility = kVisibilityVisible;
  for (HostObject* child : o->children) ResetVisibility(child);
}

// Starts below the top level: a hidden layer stays hidden, while the objects in it become visible
// at every depth.
void ResetAllObjectsVisibility(CallBackPtr cbp) {
  Count(cbp);
  for (HostObject* o : Doc(cbp).topLevel())
    for (HostObject* child : o->children) ResetVisibility(child);
}

InternalIndex GetTextureRef(CallBackPtr cbp, MCObjectHandle h, Sint16 part, Boolean resolveByClass) {
  HostObject* o = Obj(cbp, h);
  if (!o) return 0;
  // A stored 0 means no texture of its own. If part 3 holds 0 and the class has texture 1000, the
  // result is 1000 with resolveByClass and 0 without it. The class has one texture for all parts.
  auto it = o->textures().find(part);
  if (it != o->textures().end() && it->second != 0) return it->second;
  HostClass* c = resolveByClass ? Doc(cbp).FindClass(o->classId) : nullptr;
  return c ? c->texture : 0;
}

void SetTextureRef(CallBackPtr cbp, MCObjectHandle h, InternalIndex texture, Sint16 part) {
  if (HostObject* o = Obj(cbp, h)) o->edit().textures[part] = texture;
}

void InternalIndexToNameN(CallBackPtr cbp, InternalIndex index, TXString& name) {
  Count(cbp);
  Document& d = Doc(cbp);
  if (const HostTexture* t = d.FindTexture(index)) name = TXString(t->name);
  else if (HostClass* c = d.FindClass(index)) name = TXString(c->name);
  else name.Clear();
}

InternalIndex NameToInternalIndexN(CallBackPtr cbp, const TXString& name) {
  Count(cbp);
  std::string text = name.ToUTF8();
  // Textures come before classes, as in InternalIndexToNameN, so a texture wins over a class of
  // the same name. 0 means no match: class IDs start at 1 and texture indexes at 1000.
  for (const HostTexture& t : Doc(cbp).textures())
    if (t.name == text) return t.index;
  const HostClass* c = Doc(cbp).FindClassByName(text);
  return c ? c->id : 0;
}

MCObjectHandle FirstMemberObj(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  // The drawing header's members are the top-level objects (layers, symbol
  // definitions).
  if (o && o == Doc(cbp).header())
    return Doc(cbp).topLevel().empty() ? nullptr : Doc(cbp).topLevel().front()->handle();
  return o && !o->children.empty() ? o->children.front()->handle() : nullptr;
}

MCObjectHandle NextObject(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  if (!o || o == Doc(cbp).header()) return nullptr;
  // These are made without a parent and stand in no sibling list, so NextSibling would look for
  // them among the top-level objects.
  if (o->owner()) {  // auxiliary objects: the next in the owner's list
    const auto& list = o->owner()->auxList();
    auto it = std::find(list.begin(), list.end(), o);
    return it != list.end() && it + 1 != list.end() ? (*(it + 1))->handle() : nullptr;
  }
  HostObject* next = Doc(cbp).NextSibling(o);
  return next ? next->handle() : nullptr;
}

// Regenerates nothing; the lookup is there only so that the call is counted.
void ResetObject(CallBackPtr cbp, MCObjectHandle h) { Obj(cbp, h); }

void SetVisibility(CallBackPtr cbp, MCObjectHandle h, Sint16 visibility) {
  if (HostObject* o = Obj(cbp, h)) o->visibility = visibility;
}

// One traversal: the layers' objects (and symbol definitions) in drawing
// order, filtered and widened by the options. Without the all-layers bit it
// covers the layers the user sees: every layer not hidden (grayed ones are
// shown, so they count).
class Traversal {
 public:
  Traversal(CallBackPtr cbp, Sint16 options, GS_ForEachObjectProcPtr proc, void* data)
      : fCbp(cbp), fDoc(Doc(cbp)), fOptions(options), fProc(proc), fData(data) {}

  void Run() {
    // A copy, because the callback may create or delete top-level objects while the loop runs.
    std::vector<HostObject*> top = fDoc.topLevel();
    for (HostObject* o : top) {
      if (fStopped) return;
      if (!fDoc.Resolve(o->handle())) continue;
      if (o->type == kLayerType && ((fOptions & kTraverseAllLayers) || o->visibility != kVisibilityInvisible))
        VisitList(o->children);
      else if (o->type == kSymbolDefType && (fOptions & kTraverseSymbolDefs))
        Visit(o);
    }
  }

 private:
  bool Wanted(HostObject* o, bool insideSelected) const {
    // The low two bits are one number that picks the selection mode; the other options are tested
    // as flags.
    switch (fOptions & 3) {
      case kTraverseSelected: return o->selected;
      case kTraverseSelectedAndInside: return o->selected || insideSelected;
      default: return true;
    }
  }
  // Takes the list by value: the callback may change the container's children, which would
  // invalidate a loop over the original.
  void VisitList(std::vector<HostObject*> list, bool insideSelected = false) {
    for (HostObject* o : list) {
      if (fStopped) return;
      // The callback may delete objects; skip those that went.
      if (fDoc.Resolve(o->handle())) Visit(o, insideSelected);
    }
  }
  void Visit(HostObject* o, bool insideSelected = false) {
    // A container is reported before its members. One that is not wanted is still opened below, so
    // a selected polygon in an unselected group is found when kTraverseDescend is set. A non-zero
    // result ends the whole traversal.
    if (Wanted(o, insideSelected) && fProc(o->handle(), fCbp, fData) != 0) {
      fStopped = true;
      return;
    }
    // The callback may have deleted o itself: nothing of it is read before
    // its handle is checked.
    if (!(fOptions & kTraverseDescend) || !fDoc.Resolve(o->handle())) return;
    bool container = o->type == kGroupType || o->type == kPluginObjectType || o->type == kSymbolDefType;
    // Being inside a selection is passed down through all levels: in a selected group that holds
    // an unselected group, the inner group's polygons count as inside too.
    if (container) VisitList(o->children, insideSelected || o->selected);
  }

  CallBackPtr fCbp;
  // The document must stay open for the whole run: SetDocument in a callback would destroy the one
  // this refers to.
  Document& fDoc;
  Sint16 fOptions;
  GS_ForEachObjectProcPtr fProc;
  void* fData;
  bool fStopped = false;
};

void ForEachObject(CallBackPtr cbp, Sint16 options, GS_ForEachObjectProcPtr proc, void* data) {
  Count(cbp);
  if (proc) Traversal(cbp, options, proc, data).Run();
}

// An unknown object or selector leaves `value` untouched, so a caller can tell only by what it put
// there before the call.
void GetObjectVariable(CallBackPtr cbp, MCObjectHandle h, Sint16 selector, TVariableBlock& value) {
  HostObject* o = Obj(cbp, h);
  if (!o) return;
  auto it = o->variables().find(selector);
  if (it != o->variables().end()) value = it->second;
}

void SetObjectVariable(CallBackPtr cbp, MCObjectHandle h, Sint16 selector, const TVariableBlock& value) {
  if (HostObject* o = Obj(cbp, h)) o->edit().variables[selector] = value;
}

void GetProgramVariable(CallBackPtr cbp, Sint16 selector, TVariableBlock& value) {
  Count(cbp);
  auto& vars = Doc(cbp).programVariables();
  auto it = vars.find(selector);
  if (it != vars.end()) value = it->second;
}

void GetUnits(CallBackPtr cbp, UnitsType& units) {
  Count(cbp);
  units = Doc(cbp).units();
}

void Kludge(CallBackPtr cbp, Sint16 selector, void*, void*) { Count(cbp).requestLog().push_back(selector); }

void SetObjectName(CallBackPtr cbp, MCObjectHandle h, const TXString& name) {
  if (HostObject* o = Obj(cbp, h)) Doc(cbp).NameObject(o, name.ToUTF8());
}

Sint16 CountVertices(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  // The result is 16 bits wide: 40000 vertices are reported as 32767, where a plain cast would
  // give a negative number.
  return o ? Sint16(std::min<size_t>(o->vertices.size(), 32767)) : 0;
}

void Get3DVertex(CallBackPtr cbp, MCObjectHandle h, Sint16 index, WorldPt3& vertex) {
  HostObject* o = Obj(cbp, h);
  // Vertices count from 1: index 1 reads vertices[0]. Index 0 or one past the end leaves `vertex`
  // as it was.
  if (o && index >= 1 && size_t(index) <= o->vertices.size()) vertex = o->vertices[size_t(index) - 1];
}

MCObjectHandle Create3DPoly(CallBackPtr cbp) {
  Count(cbp);
  Document& d = Doc(cbp);
  // With no layer in the drawing activeLayer is null and the polygon becomes a top-level object.
  return d.NewPoly3D(d.activeLayer(), {}, false)->handle();
}

void Add3DVertex(CallBackPtr cbp, MCObjectHandle h, const WorldPt3& vertex, Boolean) {
  HostObject* o = Obj(cbp, h);
  if (o && o->type == kPoly3DType) o->vertices.push_back(vertex);
}

void SetPolyShapeClose(CallBackPtr cbp, MCObjectHandle h, Boolean closed) {
  if (HostObject* o = Obj(cbp, h)) o->closed = closed;
}

MCObjectHandle GetDefinition(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o && o->definition() && Doc(cbp).Resolve(o->definition()->handle()) ? o->definition()->handle() : nullptr;
}

Sint16 GetSymbolDefinitionType(CallBackPtr cbp, MCObjectHandle h) {
  HostObject* o = Obj(cbp, h);
  return o ? o->symbolDefinitionType() : 0;
}

}  // namespace cb

namespace {
// Each selector's function, type-checked against the SDK's signature.
GSHostFunction Lookup(const CallBackBlock*, Sint32 selector) {
  // One case per entry of the definition file, so a selector listed twice does not compile. The
  // assignment to the typed pointer must stay ahead of the cast, since reinterpret_cast would
  // accept any signature.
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

Host::Host() : fDocument(std::make_unique<Document>()), fMainService(MakeMainService(*this)) {
  fCallBack.structSize = sizeof(CallBackBlock);
  fCallBack.hostVersion = 1;
  // The block leads back to this very host, so the host must stay at one address while a plug-in
  // uses the block.
  fCallBack.hostData = this;
  fCallBack.lookup = &Lookup;
  fFolderRoot = DefaultFolderRoot();
  RegisterStandardInterfaces(*this);
}

Host::~Host() {
  // Blocks the plug-in never disposed of; DisposePtr took the others off the list, so none is
  // freed twice.
  for (char* p : fPointers) std::free(p);
}

void Host::SetDocument(std::unique_ptr<Document> document) {
  // Null opens an empty document, so there is one at all times. The old document dies with its
  // objects, and handles taken from it must not be used again.
  fDocument = document ? std::move(document) : std::make_unique<Document>();
}

ISDK* Host::mainService() { return fMainService.get(); }

void Host::RegisterInterface(const SdkIID& iid, InterfaceFactory factory) {
  // A second registration of an IID replaces the factory, so the last one counts and
  // CreateInterface finds a single entry.
  for (auto& entry : fInterfaces)
    if (entry.first == iid) {
      entry.second = std::move(factory);
      return;
    }
  fInterfaces.emplace_back(iid, std::move(factory));
}

ISdkUnknown* Host::CreateInterface(const SdkIID& iid) {
  for (auto& entry : fInterfaces)
    if (entry.first == iid) return entry.second(*this);
  return nullptr;
}

void Host::RecordAlert(const std::string& text) {
  fAlerts.push_back(text);
  if (fEchoAlerts) std::fprintf(stderr, "%s: alert: %s\n", program_invocation_short_name, text.c_str());
}

}  // namespace host
