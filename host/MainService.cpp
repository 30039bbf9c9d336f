/*
 * Answers a plug-in's calls on the main service interface by reading and changing the host's open
 * document, its logs and its dialogs. A handle normally goes through Object, which counts the call
 * and resolves it; one that does not resolve then yields zero, false, null or no action.
 * Operations with a callback twin pass the host's callback block to that function. Alerts, undo
 * requests and queued answers are kept in Host, while the dialogs belong to the service and are
 * lent to outside code by Dialogs. Getters that return bool and do their own lookup leave the
 * output argument alone when they answer false.
 */
#include "host/MainService.h"

#include <algorithm>

#include "host/CallbackDecls.h"
#include "host/Filing.h"
#include "host/DialogHost.h"
#include "host/Host.h"

namespace host {
namespace {

// Where an operation has a callback too, the service answers through the
// callback's function, so that the two faces cannot drift apart.
class MainService : public ISDK {
 public:
  // The service keeps a reference to the host and calls it in nearly every method, so the host
  // must outlive it.
  explicit MainService(Host& host) : fHost(host) {}
  // The host owns this object; references only keep the count honest.
  Uint32 AddRef() override { return ++fRefs; }
  // At zero the count stays at zero; decrementing the unsigned value would wrap to its maximum.
  // Reaching zero deletes nothing.
  Uint32 Release() override { return fRefs ? --fRefs : 0; }

  // When the lookup finds nothing, outText keeps what the caller put there, so a caller can preset
  // a default.
  void GetResourceString(TXString& outText, const char* listName, const char* key, Sint16 flag) override {
    fHost.CountCall();
    if (!listName || !key) return;
    // Logged before the lookup, so strings that turn out to be absent are recorded too. Calls with
    // a null list name or key are counted but not logged.
    fHost.resourceRequests().push_back({listName, key, flag});
    if (auto text = fHost.resources().Lookup(listName, key)) outText = TXString(*text);
  }

  void AlertInform(const TXString& text) override {
    fHost.CountCall();
    fHost.RecordAlert(text.ToUTF8());
  }

  Sint16 GetObjectTypeN(MCObjectHandle h) override {
    HostObject* o = Object(h);
    return o ? o->type : 0;
  }

  MCObjectHandle GetActiveLayer() override { return cb::GetCurrentLayer(Cbp()); }

  MCObjectHandle GetParentOfType(MCObjectHandle h, Sint16 type) override {
    HostObject* o = Object(h);
    // The walk starts at the parent, so an object that itself has the wanted type is not its own
    // answer. A layer asked for its enclosing layer yields null unless another layer contains it.
    for (o = o ? o->parent : nullptr; o; o = o->parent)
      if (o->type == type) return o->handle();
    return nullptr;
  }

  Sint32 GetObjectUniqueID(MCObjectHandle h) override {
    HostObject* o = Object(h);
    return o ? o->uniqueId : 0;
  }

  bool GetActiveDocumentFile(IFileIdentifier** outFile) override {
    fHost.CountCall();
    // A document with no file path has no file to identify, and the caller's pointer is left as it
    // was.
    if (!outFile || Doc().filePath().empty()) return false;
    IFileIdentifier* file = NewFileIdentifier(fHost);
    file->SetFullPath(TXString(Doc().filePath()));
    // A new identifier has a reference count of 0. This raises it to 1 for the caller, who must
    // release it.
    file->AddRef();
    *outFile = file;
    return true;
  }

  bool GetRealSetting(Sint16 setting, double& value) override {
    fHost.CountCall();
    auto it = Doc().realSettings().find(setting);
    if (it == Doc().realSettings().end()) return false;
    value = it->second;
    return true;
  }

  bool IsExportPossible() override {
    fHost.CountCall();
    return Doc().exportPossible;
  }
  void ExportEnded() override {
    fHost.CountCall();
    ++fHost.exportsEnded;
  }
  bool GetLayerScale(MCObjectHandle h, double& scale) override {
    HostObject* o = Object(h);
    if (!o || o->type != kLayerType) return false;
    scale = o->layerScale();
    return true;
  }
  // Fails for an object without a model matrix, whereas cb::GetEntityMatrix hands back a matrix in
  // every case, a default one for an unknown handle.
  bool GetModelMatrix(MCObjectHandle h, TransformMatrix& matrix) override {
    HostObject* o = Object(h);
    if (!o || !o->hasModelMatrix()) return false;
    matrix = o->matrix();
    return true;
  }
  void ConvertedPolygonsMadeFrom(MCObjectHandle converted, MCObjectHandle source) override {
    fHost.CountCall();
    fHost.conversions().emplace_back(converted, source);
  }

  void SetUndoMethod(Sint16 undoKind) override {
    fHost.CountCall();
    // Both undo calls write to one log, so the leading word tells them apart: kind 3 is stored as
    // "method 3" and the name Move as "name Move".
    fHost.undoLog().push_back("method " + std::to_string(undoKind));
  }
  void NameUndoEvent(const TXString& name) override {
    fHost.CountCall();
    fHost.undoLog().push_back("name " + name.ToUTF8());
  }

  bool LibraryRoutineExists(const TXString& name) override {
    fHost.CountCall();
    return fHost.FindLibraryRoutine(name.ToUTF8()) != nullptr;
  }
  // False means either that no routine has this name or that the routine itself answered false;
  // LibraryRoutineExists separates the two cases.
  bool CallLibraryRoutine(const TXString& name, VSFunctionArgs& args, Sint32) override {
    fHost.CountCall();
    const Host::LibraryRoutine* routine = fHost.FindLibraryRoutine(name.ToUTF8());
    return routine && (*routine)(args);
  }

  void GetColorIndices(MCObjectHandle h, ObjectColorType& colors) override { cb::GetColor(Cbp(), h, colors); }
  void SetColorIndices(MCObjectHandle h, const ObjectColorType& colors) override { cb::SetColor(Cbp(), h, colors); }
  bool IsFillColorByClass(MCObjectHandle h) override { return Flag(h, &HostObject::fillColorByClass); }
  void SetFillColorByClass(MCObjectHandle h) override { SetFlag(h, &HostObject::fillColorByClass); }
  bool IsPenColorByClass(MCObjectHandle h) override { return Flag(h, &HostObject::penColorByClass); }
  void SetPenColorByClass(MCObjectHandle h) override { SetFlag(h, &HostObject::penColorByClass); }
  bool IsFillPatByClass(MCObjectHandle h) override { return Flag(h, &HostObject::fillPatByClass); }
  void SetFillPatByClass(MCObjectHandle h) override { SetFlag(h, &HostObject::fillPatByClass); }
  bool IsPenPatByClass(MCObjectHandle h) override { return Flag(h, &HostObject::penPatByClass); }
  void SetPenPatByClass(MCObjectHandle h) override { SetFlag(h, &HostObject::penPatByClass); }
  bool IsLineWeightByClass(MCObjectHandle h) override { return Flag(h, &HostObject::lineWeightByClass); }
  void SetLineWeightByClass(MCObjectHandle h) override { SetFlag(h, &HostObject::lineWeightByClass); }

  Sint32 GetFillPattern(MCObjectHandle h) override { return cb::GetFillPat(Cbp(), h); }
  void SetFillPattern(MCObjectHandle h, Sint32 pattern) override {
    if (HostObject* o = Object(h)) {
      o->fillPattern = pattern;
      // An explicit pattern takes the object off its class's pattern. Without this,
      // IsFillPatByClass would still answer true after the object was given its own value.
      o->fillPatByClass = false;
    }
  }
  Sint32 GetPenPattern(MCObjectHandle h) override {
    HostObject* o = Object(h);
    return o ? o->penPattern : 0;
  }
  void SetPenPattern(MCObjectHandle h, Sint32 pattern) override {
    if (HostObject* o = Object(h)) {
      o->penPattern = pattern;
      // As with the fill pattern, a pattern set directly ends the by-class state.
      o->penPatByClass = false;
    }
  }
  Sint16 GetLineWeight(MCObjectHandle h) override {
    HostObject* o = Object(h);
    return o ? o->lineWeight : 0;
  }
  void SetLineWeight(MCObjectHandle h, Sint16 mils) override { cb::SetLineWeight(Cbp(), h, mils); }

  bool GetPlanarRef(MCObjectHandle h, TPlanarRefID& id) override {
    HostObject* o = Object(h);
    // A negative stored reference means that the object has none. Zero is a valid answer and names
    // the layer plane.
    if (!o || o->planarRef() < 0) return false;
    id = TPlanarRefID(o->planarRef());
    return true;
  }
  bool IsLayerPlane(TPlanarRefID id) override {
    fHost.CountCall();
    return id == 0;
  }
  bool GetPlanarRefMatrix(TPlanarRefID id, TransformMatrix& matrix) override {
    fHost.CountCall();
    // The layer plane has no need of an entry in the document's table: its matrix is the default
    // one. Other identifiers must be found there.
    if (id == 0) {
      matrix = TransformMatrix();
      return true;
    }
    auto it = Doc().planarRefs().find(id);
    if (it == Doc().planarRefs().end()) return false;
    matrix = it->second;
    return true;
  }
  bool GetWallWidth(MCObjectHandle h, double& width) override {
    HostObject* o = Object(h);
    if (!o || o->type != kWallType) return false;
    width = o->wall().width;
    return true;
  }
  bool GetWallEndPoints(MCObjectHandle h, WorldPt& start, WorldPt& end) override {
    HostObject* o = Object(h);
    if (!o || o->type != kWallType) return false;
    start = o->wall().start;
    end = o->wall().end;
    return true;
  }
  bool SetPlanarRef(MCObjectHandle h, TPlanarRefID id) override {
    HostObject* o = Object(h);
    // Zero is accepted without a lookup, matching GetPlanarRefMatrix. Any other identifier must
    // already be in the document, so an object cannot be given a reference whose matrix is
    // unknown.
    if (!o || (id != 0 && !Doc().planarRefs().count(id))) return false;
    o->edit().planarRef = id;
    return true;
  }
  // The stand-in keeps no undo history, so there is nothing to prepare.
  void BeforeDeletion(MCObjectHandle h) override { Object(h); }
  MCObjectHandle CreateLocus(const WorldPt& p) override { return NewLocus(kLocusType, WorldPt3(p)); }
  MCObjectHandle CreateLocus3D(const WorldPt3& p) override { return NewLocus(kLocus3DType, p); }
  bool InsertIntoContainer(MCObjectHandle h, MCObjectHandle container) override {
    // The callback's outcome is not reported directly, so success is judged afterwards by whether
    // the object's parent is the container. Both handles are resolved through the document here
    // because Object would count further calls.
    cb::AddObjectToContainer(Cbp(), h, container);
    HostObject* o = Doc().Resolve(h);
    HostObject* c = Doc().Resolve(container);
    return o && c && o->parent == c;
  }

  void GetObjectName(MCObjectHandle h, TXString& name) override {
    HostObject* o = Object(h);
    // An unknown handle clears the name instead of leaving the caller's old text in place.
    name = o ? TXString(o->name) : TXString();
  }

  // The question is logged even when no answer is waiting. Each queued answer serves one question:
  // with yes and no queued, three questions give 1, 0 and then 0 because the queue is empty.
  Sint16 AskYesNo(const TXString& question, Sint16) override {
    fHost.CountCall();
    fHost.questions().push_back(question.ToUTF8());
    if (fHost.yesNoAnswers().empty()) return 0;
    bool yes = fHost.yesNoAnswers().front();
    fHost.yesNoAnswers().pop_front();
    return yes ? 1 : 0;
  }

  void GetItemText(Sint32 dialog, Sint32 item, TXString& text) override {
    cb::GetItemText(Cbp(), dialog, item, text);
  }
  bool GetBooleanItem(Sint32 dialog, Sint32 item, bool& on) override {
    return cb::GetBooleanItem(Cbp(), dialog, item, on);
  }
  void SetBooleanItem(Sint32 dialog, Sint32 item, bool on) override { cb::SetBooleanItem(Cbp(), dialog, item, on); }
  void SetImageItem(Sint32 dialog, Sint32 item, const TXString& spec) override {
    if (DialogItem* found = DialogItemOf(dialog, item, sdk::kItemImage)) found->image = spec.ToUTF8();
  }
  void EnableItem(Sint32 dialog, Sint32 item, bool enable) override { cb::EnableItem(Cbp(), dialog, item, enable); }
  void SetColorPopup(Sint32 dialog, Sint32 item, Sint32 colorIndex) override {
    if (DialogItem* found = DialogItemOf(dialog, item, sdk::kItemColorPopup)) found->color = colorIndex;
  }
  bool GetColorPopup(Sint32 dialog, Sint32 item, Sint32& colorIndex) override {
    DialogItem* found = DialogItemOf(dialog, item, sdk::kItemColorPopup);
    if (found) colorIndex = found->color;
    return found != nullptr;
  }
  Sint32 InsertListBrowserColumn(Sint32 dialog, Sint32 item, Sint32 column, const TXString& title,
                                 Sint32 width) override {
    DialogItem* found = DialogItemOf(dialog, item, sdk::kItemListBrowser);
    // Negative positions must be refused before the insertion below, where the position is
    // converted to size_t and would become huge.
    if (!found || column < 0) return -1;
    ListBrowser& list = found->list;
    // A position past the end means append. With two columns, a request for position 5 becomes 2,
    // and 2 is what the caller gets back.
    column = std::min(column, static_cast<Sint32>(list.columns.size()));
    // Rows made before the first column already have their column-0 cell.
    bool first = list.columns.empty();
    list.columns.insert(list.columns.begin() + column, ListBrowserColumn{title.ToUTF8(), width, 0, 0});
    if (!first)
      for (ListBrowserRow& row : list.rows)
        row.cells.insert(row.cells.begin() + std::min<size_t>(column, row.cells.size()), ListBrowserCell{});
    return column;
  }
  Sint32 InsertListBrowserRow(Sint32 dialog, Sint32 item, Sint32 row, const TXString& text) override {
    return cb::InsertListBrowserItem(Cbp(), dialog, item, row, text);
  }
  void GetNameFromInternalIndex(Sint32 index, TXString& name) override {
    cb::InternalIndexToNameN(Cbp(), index, name);
  }
  void AlertMessage(const TXString& text) override { AlertInform(text); }

  MCObjectHandle GetNamedObject(const TXString& name) override {
    fHost.CountCall();
    HostObject* found = FindNamed(Doc().topLevel(), name);
    return found ? found->handle() : nullptr;
  }
  MCObjectHandle CreateSymbolDefinition(const TXString& name) override {
    fHost.CountCall();
    // The name must be free among all named objects, not just symbol definitions, because
    // GetNamedObject searches by name without regard to type.
    if (name.IsEmpty() || FindNamed(Doc().topLevel(), name)) return nullptr;
    HostObject* definition = Doc().NewObject(kSymbolDefType, name.ToUTF8(), nullptr);
    Doc().MarkChanged();
    return definition->handle();
  }
  void UpdateSymbolPreview(Sint32 dialog, Sint32 item, const TXString& symbolName,
                           const sdk::SymbolPreviewView* view) override {
    DialogItem* found = DialogItemOf(dialog, item, sdk::kItemImage);
    if (!found || !view) return;
    HostObject* definition = FindNamed(Doc().topLevel(), symbolName);
    found->previewSymbol = symbolName.ToUTF8();
    // Counts direct children, so an empty definition gives 0. The value -1 marks a name that was
    // not found or whose first match is some other type of object.
    found->previewMembers =
        definition && definition->type == kSymbolDefType ? static_cast<Sint32>(definition->children.size()) : -1;
    found->previewView = *view;
  }

  DialogHost& dialogs() { return fDialogs; }

 private:
  Document& Doc() { return fHost.document(); }
  CallBackPtr Cbp() { return fHost.callbackBlock(); }
  // Shared by the 2D and 3D locus calls, which differ in type alone. Without an active layer
  // nothing is made and the result is null; cb::CreateLightN, by contrast, creates a layer in that
  // case.
  MCObjectHandle NewLocus(Sint16 type, const WorldPt3& p) {
    fHost.CountCall();
    HostObject* layer = Doc().activeLayer();
    if (!layer) return nullptr;
    HostObject* locus = Doc().NewObject(type, "", layer);
    locus->vertices = {p};
    Doc().MarkChanged();
    return locus->handle();
  }
  // Searches depth first, testing an object before its children, and returns the first match.
  // Unnamed objects are passed over but their children are still searched, so an empty name
  // matches nothing.
  static HostObject* FindNamed(const std::vector<HostObject*>& objects, const TXString& name) {
    for (HostObject* o : objects) {
      if (!o->name.empty() && TXString(o->name) == name) return o;
      if (HostObject* inner = FindNamed(o->children, name)) return inner;
    }
    return nullptr;
  }
  // Finds a dialog item and counts the call. With kItemNone the kind is left out of the lookup;
  // otherwise it is passed on. Callers must be ready for null.
  DialogItem* DialogItemOf(Sint32 dialog, Sint32 item, Sint16 kind = sdk::kItemNone) {
    fHost.CountCall();
    return kind == sdk::kItemNone ? fDialogs.Item(dialog, item) : fDialogs.Item(dialog, item, kind);
  }
  // Counts as well as resolves, so a method that calls this must not also call CountCall, or one
  // plug-in call would be counted twice.
  HostObject* Object(MCObjectHandle h) {
    fHost.CountCall();
    return Doc().Resolve(h);
  }
  // Takes the flag as a pointer to member, so one body serves all the by-class queries. An unknown
  // handle answers false.
  bool Flag(MCObjectHandle h, bool HostObject::*flag) {
    HostObject* o = Object(h);
    return o && o->*flag;
  }
  // Only turns a flag on. The object's own pattern, weight or colour is left as stored; flags are
  // cleared by the setters that give an explicit value.
  void SetFlag(MCObjectHandle h, bool HostObject::*flag) {
    if (HostObject* o = Object(h)) o->*flag = true;
  }

  Host& fHost;
  Uint32 fRefs = 0;
  // DialogItemOf and the code that calls Dialogs work on this same object, so a dialog changed by
  // one is seen by the other.
  DialogHost fDialogs;
};

}  // namespace

// Dialogs casts the host's service straight to MainService, so returning another ISDK class from
// here would make that cast invalid.
std::unique_ptr<ISDK> MakeMainService(Host& host) { return std::make_unique<MainService>(host); }

// The host only ever makes its main service interface with MakeMainService.
DialogHost& Dialogs(Host& host) { return static_cast<MainService*>(host.mainService())->dialogs(); }

}  // namespace host
