// The stand-in host's document model: a drawing header and a tree of host
// objects, each of which may carry data objects.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sdk/HostTypes.h"
#include "sdk/ObjectTypes.h"
#include "sdk/Types.h"
#include <map>

namespace host {

// Bytes of a data object that belong to the host, before the plug-in's part.
constexpr size_t kDataObjectHostPart = 84;

// Layer projections.
constexpr Sint16 kProjectionPlan = 0;

// A polygon of an object's 3D form.
struct HostPolygon {
  std::vector<WorldPt3> vertices;
  bool closed = true;
  Sint16 part = 0;  // the texture part it stands for; 0 the object's first
};

// What the drawing is shown in.
struct HostView {
  WorldRect pageBounds{500, -500, -500, 500};
  WorldPt center;
  TransformMatrix matrix;
};

struct HostObject;

// A break of a wall: a symbol break (type 1) names the inserted object, one of
// the wall's members; a peak break (type 3) carries the peak's height.
struct HostWallBreak {
  Sint32 type = 0;
  double position = 0;  // along the wall, from its start
  HostObject* object = nullptr;
  double height = 0;
  double capOffsets[2] = {0, 0};  // a cap (type 4): right and left corner, along the wall
};

// A straight wall.
struct HostWall {
  WorldPt start, end;
  double width = 0;
  double heights[4] = {0, 0, 0, 0};  // top and bottom at the start, top and bottom at the end
  std::vector<HostWallBreak> breaks;
};

struct HostRecordData;

struct HostClass {
  InternalIndex id = 0;
  std::string name;
  Sint16 visibility = kVisibilityVisible;
  ObjectColorType colors;
  InternalIndex texture = 0;
};

struct HostTexture {
  InternalIndex index = 0;
  std::string name;
};

// The parts of a host object that few objects use (data objects, textures,
// variables, symbols, layers, solids, walls, records): kept apart and made
// only when one of them is set, as a drawing is mostly plain polygons.
struct HostObjectExtra {
  std::vector<HostObject*> auxList;  // data objects hanging on this object
  // Data objects only: the tag and the whole block, host part first.
  OSType tag = 0;
  HostObject* owner = nullptr;
  std::vector<char> bytes;

  std::map<Sint16, InternalIndex> textures;  // texture part -> texture
  std::map<Sint16, TVariableBlock> variables;
  HostObject* definition = nullptr;  // symbols: their definition; layer links: the layer
  TransformMatrix matrix;            // symbols, layer links: placement; viewports: the model matrix
  bool hasModelMatrix = false;       // viewports
  std::vector<HostPolygon> mesh;     // the 3D form of solids, walls, roofs and the like
  Sint16 projection = kProjectionPlan;  // layers
  double layerScale = 1;                // layers
  Sint16 symbolDefinitionType = 0;   // symbol definitions: the host's dimensionality answer
  // Record formats (type 47) and records (type 48): see host/Records.h.
  std::shared_ptr<HostRecordData> recordData;
  HostWall wall;                 // walls
  double extrudeBottom = 0;      // extrudes
  double extrudeTop = 0;
  Sint64 planarRef = -1;         // the working plane it lies in (0 the layer plane); -1 none
};

struct HostObject {
  // A handle is the address of this member; it must stay the first one.
  char* master = nullptr;
  HostObject* parent = nullptr;
  std::vector<HostObject*> children;
  std::string name;
  std::vector<WorldPt3> vertices;  // polygons
  Uint32 siblingIndex = 0;  // where it was last seen among its siblings: a hint
  Sint16 type = 0;

  // Drawing objects.
  Sint16 visibility = kVisibilityVisible;
  InternalIndex classId = 0;
  Sint32 uniqueId = 0;  // given when the object is named
  ObjectColorType colors;
  Sint32 fillPattern = 1;
  Sint32 penPattern = 2;
  Sint16 lineWeight = 10;
  bool selected = false;
  bool closed = false;
  bool fillColorByClass = false;
  bool penColorByClass = false;
  bool fillPatByClass = false;
  bool penPatByClass = false;
  bool lineWeightByClass = false;

  HostObject() = default;
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;

  MCObjectHandle handle() { return &master; }
  // The plug-in's part of a data object.
  std::vector<char> Payload() const;

  // The rarely used parts: read without making them, changed through edit().
  const HostObjectExtra& extra() const { return fExtra ? *fExtra : kNoExtra; }
  HostObjectExtra& edit();
  const std::vector<HostObject*>& auxList() const { return extra().auxList; }
  OSType tag() const { return extra().tag; }
  HostObject* owner() const { return extra().owner; }
  const std::vector<char>& bytes() const { return extra().bytes; }
  const std::map<Sint16, InternalIndex>& textures() const { return extra().textures; }
  const std::map<Sint16, TVariableBlock>& variables() const { return extra().variables; }
  HostObject* definition() const { return extra().definition; }
  const TransformMatrix& matrix() const { return extra().matrix; }
  bool hasModelMatrix() const { return extra().hasModelMatrix; }
  const std::vector<HostPolygon>& mesh() const { return extra().mesh; }
  Sint16 projection() const { return extra().projection; }
  double layerScale() const { return extra().layerScale; }
  Sint16 symbolDefinitionType() const { return extra().symbolDefinitionType; }
  const std::shared_ptr<HostRecordData>& recordData() const { return extra().recordData; }
  const HostWall& wall() const { return extra().wall; }
  double extrudeBottom() const { return extra().extrudeBottom; }
  double extrudeTop() const { return extra().extrudeTop; }
  Sint64 planarRef() const { return extra().planarRef; }

 private:
  static const HostObjectExtra kNoExtra;
  std::unique_ptr<HostObjectExtra> fExtra;
};

class Document {
 public:
  Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  HostObject* header() const { return fHeader; }
  // The object behind a handle, or null for a handle this document never gave
  // out or has since deleted.
  HostObject* Resolve(MCObjectHandle h) const;

  // A drawing object in the None class, appended to the parent's members
  // (or the top level for a null parent).
  HostObject* NewObject(Sint16 type, const std::string& name, HostObject* parent);
  // A 3D polygon with these vertices.
  HostObject* NewPoly3D(HostObject* parent, const std::vector<WorldPt3>& vertices, bool closed);
  // Creates a data object of `totalSize` bytes (at least the host part) with
  // the host part filled and the rest zero. Null for a size below the host part.
  HostObject* NewDataObject(HostObject* owner, OSType tag, Sint64 totalSize);
  HostObject* FindDataObject(HostObject* owner, OSType tag) const;
  // An auxiliary object of another kind (a record, the list of record
  // formats), appended to the owner's list.
  HostObject* NewAuxObject(HostObject* owner, Sint16 type);
  // Creates a data object holding `payload` after the host part.
  HostObject* AttachData(HostObject* owner, OSType tag, const std::vector<char>& payload);
  // Removes a data object from its owner and frees it; false when `object`
  // is not a data object of `owner`.
  bool DeleteAux(HostObject* object, HostObject* owner);

  // Named resources. Class IDs and texture indexes are the document's own;
  // adding one with a name already in use gives the existing one.
  InternalIndex AddClass(const std::string& name, Sint16 visibility = kVisibilityVisible);
  HostClass* FindClass(InternalIndex id);
  const HostClass* FindClass(InternalIndex id) const;
  const HostClass* FindClassByName(const std::string& name) const;
  const std::vector<HostClass>& classes() const { return fClasses; }
  InternalIndex noneClassId() const { return fNoneClass; }
  InternalIndex AddTexture(const std::string& name);
  const HostTexture* FindTexture(InternalIndex index) const;
  const HostTexture* FindTextureByName(const std::string& name) const;
  const std::vector<HostTexture>& textures() const { return fTextures; }

  // The colour palette; several indexes may hold one RGB value.
  std::vector<RGBColor>& palette() { return fPalette; }
  const std::vector<RGBColor>& palette() const { return fPalette; }
  // The first index with exactly this colour, else the nearest.
  ColorRef NearestColorIndex(const RGBColor& rgb) const;

  UnitsType& units() { return fUnits; }
  const UnitsType& units() const { return fUnits; }
  std::map<Sint16, TVariableBlock>& programVariables() { return fProgramVariables; }
  const std::map<Sint16, TVariableBlock>& programVariables() const { return fProgramVariables; }
  std::map<Sint16, double>& realSettings() { return fRealSettings; }
  const std::map<Sint16, double>& realSettings() const { return fRealSettings; }

  // The active layer: the one set, else the first layer.
  HostObject* activeLayer() const;
  void SetActiveLayer(HostObject* layer) { fActiveLayer = layer; }

  // Names an object and gives it its unique ID.
  void NameObject(HostObject* object, const std::string& name);
  // The object after `object` among its siblings, or null.
  HostObject* NextSibling(HostObject* object) const;
  const std::vector<HostObject*>& Siblings(HostObject* object) const;
  // Removes a drawing object with its members and data objects.
  bool DeleteObject(HostObject* object);

  // Working planes by identifier (never 0, which is the layer plane).
  std::map<TPlanarRefID, TransformMatrix>& planarRefs() { return fPlanarRefs; }
  const std::map<TPlanarRefID, TransformMatrix>& planarRefs() const { return fPlanarRefs; }

  HostView& view() { return fView; }
  const HostView& view() const { return fView; }
  // Whether the host lets an export start.
  bool exportPossible = true;

  // The path of the file the document was loaded from or saved to.
  const std::string& filePath() const { return fFilePath; }
  void SetFilePath(const std::string& path) { fFilePath = path; }

  bool changed() const { return fChanged; }
  void MarkChanged() { fChanged = true; }
  void ClearChanged() { fChanged = false; }

  // Top-level objects (layers, usually), in drawing order.
  const std::vector<HostObject*>& topLevel() const { return fTopLevel; }

 private:
  HostObject* Adopt(std::unique_ptr<HostObject> object);
  void Free(HostObject* object);

  // The objects the document owns, by handle: an open-addressing table, as
  // every callback checks its handle here.
  class ObjectTable {
   public:
    ObjectTable() = default;
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;
    ~ObjectTable();
    void Insert(std::unique_ptr<HostObject> object);
    HostObject* Find(MCObjectHandle h) const;
    // Deletes the object.
    void Erase(HostObject* object);

   private:
    // Null: free; kErased: freed again. An object's handle is its address.
    using Slot = HostObject*;
    size_t Index(MCObjectHandle h) const;
    void Grow();
    std::vector<Slot> fSlots;
    size_t fLive = 0, fUsed = 0;  // used: live and erased slots
    int fBits = 0;                // of an index
  };
  ObjectTable fObjects;
  std::vector<HostObject*> fTopLevel;
  HostObject* fHeader = nullptr;
  bool fChanged = false;
  // Class IDs run from 1 without gaps, so an ID is its place plus 1.
  std::vector<HostClass> fClasses;
  std::unordered_map<std::string, InternalIndex> fClassByName;
  InternalIndex fNoneClass = 0;
  std::vector<HostTexture> fTextures;
  std::vector<RGBColor> fPalette;
  UnitsType fUnits;
  std::map<Sint16, TVariableBlock> fProgramVariables;
  std::map<Sint16, double> fRealSettings;
  HostObject* fActiveLayer = nullptr;
  Sint32 fNextUniqueId = 1;
  std::string fFilePath;
  HostView fView;
  std::map<TPlanarRefID, TransformMatrix> fPlanarRefs;
};

// Where two documents first differ in what they hold (a place such as
// "objects/0/children/2/matrix"), or empty when they hold the same.
std::string FirstDifference(const Document& a, const Document& b);

std::string TagToString(OSType tag);
// False unless the text is exactly four bytes.
bool TagFromString(const std::string& text, OSType& tag);

}  // namespace host
