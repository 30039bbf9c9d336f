#include "export/Walk.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

#include "materials/TSClassOrTxture.h"
#include "sdk/CallBack.h"
#include "sdk/Geometry.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/ObjectType.h"
#include "support/ResourceStrings.h"

namespace {

// The containers being entered, outermost first, below the layer of the
// top-level object: a container met again on this path is a cycle of a
// damaged document.
std::vector<MCObjectHandle>& EnteredContainers() {
  static std::vector<MCObjectHandle> path;
  return path;
}
MCObjectHandle& WalkedLayer() {
  static MCObjectHandle layer = nullptr;
  return layer;
}
// Equal to the walked layer counts as on the path, which also holds for null when the object has
// no layer; both callers therefore rule out a null container first.
bool OnPath(MCObjectHandle container) {
  const auto& path = EnteredContainers();
  return container == WalkedLayer() || std::find(path.begin(), path.end(), container) != path.end();
}

class EnterContainer {
 public:
  explicit EnterContainer(MCObjectHandle container) {
    auto& path = EnteredContainers();
    // Null, a path already kMaxWalkDepth long, or a container on the path is refused. The caller
    // then skips the members without an error.
    fEntered = container && path.size() < size_t(kMaxWalkDepth) && !OnPath(container);
    if (fEntered) path.push_back(container);
  }
  ~EnterContainer() {
    // Pops only what this guard pushed; a refused container must not take its parent off the path.
    if (fEntered) EnteredContainers().pop_back();
  }
  EnterContainer(const EnterContainer&) = delete;
  EnterContainer& operator=(const EnterContainer&) = delete;
  bool entered() const { return fEntered; }

 private:
  bool fEntered;
};

// The layers a layer link has led into during this pass: each is walked
// through a link once, so links that share a layer cannot multiply the walk.
std::unordered_set<MCObjectHandle>& LinkedLayers() {
  static std::unordered_set<MCObjectHandle> layers;
  return layers;
}

tabShader* Table() { return Global ? Global->table : nullptr; }

// The key pass: the export pass's walk, in which nothing is converted or
// written. What the export would convert gives the keys of what its 3D form
// is made of: the object with its parts and, for a symbol or a plug-in
// object, the members; each such container once per pass, so that a
// definition placed many times costs one visit.
class KeyPass {
 public:
  explicit KeyPass(TSClassOrTxture& table) : fTable(table) {}

  void NoteFirst(MCObjectHandle h) {
    ShaderList keys;
    if (fTable.GetShader(h, keys) >= 0 && keys.count > 0) fTable.NoteKeyToExport(keys.keys[0]);
  }
  // The roof element's own material is made for the roof in texture mode.
  void RoofElement(MCObjectHandle h) {
    if (fTable.GetShaderInfo() == kModeTexture) NoteFirst(h);
  }
  void Volume(MCObjectHandle h) {
    if (Type(h) == kPluginObjectType && Global->block.PIOAsWhole)
      NoteFirst(h);  // every part takes the object's own
    else
      Converted(h, int(EnteredContainers().size()));
  }

 private:
  static Sint16 Type(MCObjectHandle h) { return h ? gSDK->GetObjectTypeN(h) : 0; }

  void NoteAll(MCObjectHandle h) {
    ShaderList keys;
    if (fTable.GetShader(h, keys) < 0) return;
    for (int i = 0; i < keys.count && i < kMaxObjectKeys; ++i) fTable.NoteKeyToExport(keys.keys[i]);
  }
  // No deeper than the walk goes.
  void Members(MCObjectHandle container, int depth) {
    if (depth >= kMaxWalkDepth || !container || !fConverted.insert(container).second) return;
    for (MCObjectHandle m = GS_FirstMemberObj(gCBP, container); m; m = GS_NextObject(gCBP, m)) Converted(m, depth + 1);
  }
  // 3D polygons and the meshes of 3D objects; 2D objects and the like give
  // no polygon.
  void Converted(MCObjectHandle h, int depth) {
    switch (Type(h)) {
      case kSymbolType: Members(GS_GetDefinition(gCBP, h), depth); break;
      case kPoly3DType: NoteAll(h); break;
      case kGroupType: case kSymbolDefType: Members(h, depth); break;
      case kExtrudeType: case kExtrude34Type: case kExtrude38Type: case kMeshType: case kWallType: case kRoofType:
      case kRoofElementType: case kSolidType: case kPluginObjectType: case k3DObject95Type: case k3DObject113Type:
        NoteAll(h);
        Members(h, depth);
        break;
      default: break;
    }
  }

  TSClassOrTxture& fTable;
  std::unordered_set<MCObjectHandle> fConverted;
};

// Set for the length of a key pass.
KeyPass*& Keys() {
  static KeyPass* pass = nullptr;
  return pass;
}

// The temporary polygons go, and the walk is outside the volume again, also
// when the memory runs out while they are handled.
class ConvertedVolume {
 public:
  explicit ConvertedVolume(MCObjectHandle converted) : fConverted(converted) { gExp->insideVolume = true; }
  ~ConvertedVolume() {
    GS_DeleteObject(gCBP, fConverted, false);
    gExp->insideVolume = false;
  }
  ConvertedVolume(const ConvertedVolume&) = delete;
  ConvertedVolume& operator=(const ConvertedVolume&) = delete;

 private:
  MCObjectHandle fConverted;
};

class PluginScope {
 public:
  // The pop sits in the destructor, so each push is matched also when bad_alloc leaves the scope.
  PluginScope(tabShader* table, MCObjectHandle object) : fTable(table) {
    if (fTable) fTable->PushPIO(object);
  }
  ~PluginScope() {
    if (fTable) fTable->PopPIO();
  }
  PluginScope(const PluginScope&) = delete;
  PluginScope& operator=(const PluginScope&) = delete;

 private:
  tabShader* fTable;
};

}  // namespace

void WalkDrawing(Sint32* counter) {
  // Without this, layers reached through links in the counting pass would be skipped by the export
  // pass that follows.
  LinkedLayers().clear();
  GS_ForEachObject(gCBP, ExportCriteria(), ProcessObject, counter);
  LinkedLayers().clear();
}

Sint16 NoteKeysOfTheWalk(TSClassOrTxture& table) {
  KeyPass pass(table);
  struct Scope {
    KeyPass* outer;
    ~Scope() { Keys() = outer; }
  } scope{Keys()};
  Keys() = &pass;
  gExp->walkResult = 0;
  WalkDrawing(nullptr);
  const Sint16 r = Sint16(gExp->walkResult);
  gExp->walkResult = 0;
  return r;
}

// Sums the weights of GetTimeCoefObject: a visible group holding a wall and two meshes gives 1 +
// 40 + 2 + 2 = 45.
void CountObjects(Sint32& total) {
  total = 0;
  WalkDrawing(&total);
}

// The name check made before the file dialog uses the same criteria, so both traversals start from
// the same objects.
Sint16 ExportCriteria() { return Global->SelectedObjOnly ? kTraverseSelected : kTraverseAll; }

Sint32 ProcessObject(MCObjectHandle object, CallBackPtr, void* data) {
  Sint16 r;
  // Caught here so that the exception does not pass through the host's traversal. It also skipped
  // the alert in _ProcessObject, hence the DoError call in the handler.
  try {
    r = HandleObjectLayer(object, static_cast<Sint32*>(data));
  } catch (const std::bad_alloc&) {
    // The host's or our own memory: the walk stops here and says so.
    r = kErrOutOfMemory;
    DoError(r);
  }
  gExp->walkResult = r;
  return r;
}

Sint16 HandleObjectLayer(MCObjectHandle object, Sint32* counter) {
  TransformMatrix matrix;
  IdentityMatrix(matrix);
  MCObjectHandle layer = gSDK->GetParentOfType(object, kLayerType);
  if (layer && !counter && !Keys()) {
    gExp->layerZ = GetLayerZ(layer);
    matrix.offset.z += gExp->layerZ;
  }
  // The object's own layer heads the path: a link back to it is a cycle.
  MCObjectHandle outer = WalkedLayer();
  WalkedLayer() = layer;
  struct Restore {
    MCObjectHandle layer;
    ~Restore() { WalkedLayer() = layer; }
  } restore{outer};
  return _ProcessObject(object, matrix, counter);
}

Sint16 _ProcessObject(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter) {
  if (gExp->walkResult != 0) return Sint16(gExp->walkResult);

  const Sint16 type = gSDK->GetObjectTypeN(object);
  Sint16 r = AvanceObjectType(type, counter);
  if (r != 0) return r;
  if (!GS_IsVisible(gCBP, object)) return 0;

  // Containers hand up their members' results, which were shown already.
  bool handedUp = false;
  switch (type) {
    case kGroupType:
      handedUp = true;
      r = ProcessGroup(object, matrix, counter);
      break;
    case kSymbolType:
    case kExtrudeType:
    case kExtrude34Type:
    case kExtrude38Type:
    case kWallType:
    case kRoofType:
    case kSolidType:
    case k3DObject95Type:
    case k3DObject113Type:
      r = ProcessVolume(object, matrix, counter);
      break;
    case kMeshType:
      ProcessVolume(object, matrix, counter);
      r = 0;
      break;
    case kSymbolDefType:
      handedUp = true;
      r = ProcessSymDef(object, matrix, counter);
      break;
    case kPoly3DType:
      r = ProcessPolyObj(object, matrix, counter);
      break;
    case kLayerLinkType:
      handedUp = true;
      r = ProcessLayerLink(object, matrix, counter);
      break;
    case kLightType:
      if (Keys()) {
        r = 0;
        break;
      }
      r = ProcessLight(object, matrix, counter);
      // Lights past the last place are left out, said once; the walk goes
      // on, so that the geometry after them is not lost.
      if (r == kErrTooManyLights) {
        if (!gExp->lightsLeftOutTold) DoError(r);
        gExp->lightsLeftOutTold = 1;
        r = 0;
      }
      break;
    case kRoofElementType:
      handedUp = true;
      if (KeyPass* keys = Keys())
        keys->RoofElement(object);
      else if (!counter)
        if (tabShader* table = Table()) table->PushRoofer(object);
      r = ProcessGroup(object, matrix, counter);
      break;
    case kPluginObjectType:
      if (IsViewport(object)) {
        handedUp = true;
        TransformMatrix viewport;
        IdentityMatrix(viewport);
        gSDK->GetModelMatrix(object, viewport);
        // Its own layer's elevation is already in the current matrix, whether
        // the walk began on that layer or came in through a link.
        viewport.offset.z -= GetLayerZ(gSDK->GetParentOfType(object, kLayerType));
        TransformMatrix placed;
        MatrixMultiply(viewport, matrix, placed);
        r = ProcessGroup(object, placed, counter);
      } else {
        PluginScope scope(Table(), object);
        r = ProcessVolume(object, matrix, counter);
      }
      break;
    default:
      r = 0;
      break;
  }
  if (r > 0 && !handedUp) DoError(r);
  return r;
}

// Relative costs of the types. Counting and progress both take them from here, so a changed weight
// alters the total and the advance together.
Sint32 GetTimeCoefObject(Sint16 type) {
  switch (type) {
    case kWallType:
      return 40;
    case kSymbolType:
    case kExtrudeType:
    case kExtrude34Type:
    case kExtrude38Type:
    case kRoofType:
    case kRoofElementType:
    case kSolidType:
    case k3DObject95Type:
    case k3DObject111Type:
    case k3DObject113Type:
      return 10;
    case kMeshType:
      return 2;
    default:
      return 1;
  }
}

Sint16 AvanceObjectType(Sint16 type, Sint32* counter) {
  const Sint32 weight = GetTimeCoefObject(type);
  if (counter) {
    *counter += weight;
    return 0;
  }
  if (gExp->insideVolume || Keys()) return 0;
  gExp->progressAcc += weight;
  const Sint32 step = std::max<Sint32>(gExp->progressStep, 1);
  if (gExp->progressAcc > step) {
    const Uint32 steps = Uint32(gExp->progressAcc / step);
    gExp->progressAcc = 0;
    if (IProgressDialog* progress = gExp->progress) {
      if (progress->Advance(steps)) return kWalkCancelled;
      progress->Yield();
    }
  }
  return 0;
}

// The guard lives until the loop ends, so the container stays on the path while its members are
// walked. The first result other than 0 ends the loop and leaves the remaining members out.
Sint16 ProcessGroup(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter) {
  EnterContainer guard(object);
  if (!guard.entered()) return 0;
  for (MCObjectHandle member = GS_FirstMemberObj(gCBP, object); member; member = GS_NextObject(gCBP, member)) {
    const Sint16 r = _ProcessObject(member, matrix, counter);
    if (r != 0) return r;
  }
  return 0;
}

Sint16 ProcessSymDef(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter) {
  if (counter) return 0;
  return ProcessGroup(object, matrix, counter);
}

Sint16 ProcessLayerLink(MCObjectHandle link, const TransformMatrix& matrix, Sint32* counter) {
  TransformMatrix placement;
  IdentityMatrix(placement);
  GS_GetEntityMatrix(gCBP, link, placement);
  TransformMatrix m;
  // The link's own placement is the first factor and the current matrix the second, the same order
  // as for a viewport.
  MatrixMultiply(placement, matrix, m);
  MCObjectHandle layer = GS_GetDefinition(gCBP, link);
  if (!layer) return 0;
  // A layer on the path is a cycle; one a link has led into is not walked
  // again, so the walk stays linear in the drawing.
  if (OnPath(layer) || !LinkedLayers().insert(layer).second) return 0;
  // Added after the multiplication, so a rotated link does not tilt the elevation. With the outer
  // layer at 3000, an unrotated link at 200 and the linked layer at 500, the members start at
  // 3700.
  m.offset.z += GetLayerZ(layer);
  return ProcessGroup(layer, m, counter);
}

Sint16 ProcessPolyObj(MCObjectHandle polygon, const TransformMatrix& matrix, Sint32* counter) {
  if (counter) return 0;
  if (GS_GetFillPat(gCBP, polygon) == 0) return 0;
  const Sint16 count = GS_CountVertices(gCBP, polygon);
  if (count < 3) return 0;
  // Whether the face collapses is known only from the point store: the key
  // pass counts the key of every filled polygon of three vertices or more.
  if (KeyPass* keys = Keys()) {
    keys->NoteFirst(polygon);
    return 0;
  }

  // A 16-bit counter would never pass the host's largest count.
  // Most polygons are small: no allocation for them.
  constexpr Sint16 kInline = 16;
  const bool many = count > kInline;
  Sint32 inlineIndices[kInline] = {};
  WorldPt3 inlineVertices[kInline];
  std::vector<Sint32> manyIndices(many ? size_t(count) : 0, 0);
  std::vector<WorldPt3> manyVertices(many ? size_t(count) : 0);
  Sint32* indices = many ? manyIndices.data() : inlineIndices;
  WorldPt3* vertices = many ? manyVertices.data() : inlineVertices;
  for (int i = 1; i <= count; ++i) GS_Get3DVertex(gCBP, polygon, Sint16(i), vertices[i - 1]);
  // The material is asked for, and so numbered and written, only for a face
  // that will be kept: a number without a face would still take a place in
  // the scene's shader list.
  if (!PolygonKeepsAFace(count, vertices, matrix)) return 0;
  const short material = GetAndExportIndexMatiere(polygon);
  if (material < 0) return 0;

  // Every vertex is stored before the face is begun, so that a full point
  // store leaves no face with a missing or wrong index.
  if (const short r = RegisterPoints(count, vertices, indices, matrix)) return r;
  BeginRegisterIndex(material);
  RegisterIndex(count, indices);
  EndRegisterIndex();
  return 0;
}

Sint16 ProcessVolume(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter) {
  if (counter) return 0;
  if (KeyPass* keys = Keys()) {
    keys->Volume(object);
    return 0;
  }
  MCObjectHandle converted = MyConvertToPoly3D(object);
  if (!converted) return 0;
  ConvertedVolume volume(converted);
  Sint16 r = 0;
  for (MCObjectHandle member = GS_FirstMemberObj(gCBP, converted); member && r == 0;
       member = GS_NextObject(gCBP, member))
    if (gSDK->GetObjectTypeN(member) == kPoly3DType) r = ProcessPolyObj(member, matrix, nullptr);
  return r;
}

Sint16 ProcessMesh(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter) {
  ProcessVolume(object, matrix, counter);
  return 0;
}

Sint16 ProcessSlab(MCObjectHandle object, const TransformMatrix& matrix, Sint32* counter) {
  if (counter) return 0;
  // Brings the object's own material into the scene ahead of those of its polygons. The index is
  // not needed here, as ProcessPolyObj asks for each polygon's own.
  GetAndExportIndexMatiere(object);
  return ProcessVolume(object, matrix, counter);
}

// The caller has to delete the result; ProcessVolume leaves that to ConvertedVolume.
MCObjectHandle MyConvertToPoly3D(MCObjectHandle object) {
  MCObjectHandle converted = GS_ConvertTo3DPolygons(gCBP, object, true);
  if (converted) gSDK->ConvertedPolygonsMadeFrom(converted, object);
  return converted;
}

bool IsViewport(MCObjectHandle object) {
  TXString format;
  DV_GetObjectType(object, format);
  return format == "NNA_DesignLayerViewport";
}

bool HasHole(MCObjectHandle object) {
  for (MCObjectHandle aux = GS_FirstAuxObject(gCBP, object); aux; aux = GS_NextObject(gCBP, aux))
    if (gSDK->GetObjectTypeN(aux) == kPolylineType) return true;
  return false;
}

namespace {
// Sets the key on 3D polygons and descends only through groups; other types are left as they are.
// No path is kept here, so the depth limit is what ends the recursion on a group that contains
// itself.
void SetShaderBelow(MCObjectHandle object, int key, int depth) {
  tabShader* table = Table();
  if (!table || depth > kMaxWalkDepth) return;
  const Sint16 type = gSDK->GetObjectTypeN(object);
  if (type == kPoly3DType) {
    table->SetShader(object, key);
  } else if (type == kGroupType) {
    for (MCObjectHandle member = GS_FirstMemberObj(gCBP, object); member; member = GS_NextObject(gCBP, member))
      SetShaderBelow(member, key, depth + 1);
  }
}
}  // namespace

void RecurSetShader(MCObjectHandle object, int key) { SetShaderBelow(object, key, 0); }
