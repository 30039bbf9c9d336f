/*
 * Puts a thin layer over the host's callbacks: typed access to object variables, value helpers,
 * and queries and edits on drawing objects. Two shared globals carry the calls: gCBP is handed
 * straight to the GS_ functions, while each function that calls through gSDK tests it first and
 * falls back to a neutral result when it is null. Typed variable reads pass through one template
 * that keeps the caller's value unless the host answers in the expected type. The 2D/3D
 * classification is a mutual recursion, in which a container asks for its members' kinds and a
 * member is classified like a top-level object. Text leaves as Pascal strings, cut or emptied to
 * fit fixed buffers.
 */
#include "support/HostUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/Decimal.h"
#include "platform/TextEncoding.h"
#include "sdk/CallBack.h"
#include "sdk/ObjectTypes.h"
#include "sdk_plugin/PluginGlobals.h"
#include "sdk_plugin/PluginSupport.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"

namespace {

constexpr Sint16 kRenderModuleVariable = 240;
constexpr Sint16 kPlanRotationSetting = 93;
constexpr Sint16 kUpdatePluginObjectsRequest = 3663;

// Reads the variable into a block of the caller's value and type; the value
// is taken back only when the host kept the type (true then).
template <class T, class Read>
bool ReadTyped(char** object, short selector, T& value, Read read) {
  // Building the block from value gives it the type that belongs to T. That type is noted before
  // the call because the host may put another one into the block.
  TVariableBlock block(value);
  const TVariableBlock::Type expected = block.GetType();
  GS_GetObjectVariable(gCBP, object, selector, block);
  if (block.GetType() != expected) return false;
  value = read(block);
  return true;
}

// The tolerance is relative when both magnitudes exceed e and absolute otherwise, so values around
// zero are not held to a vanishing margin. With a near 1000, b may differ by about 1000 * e; with
// a = 0, b may differ by e at most. A NaN on either side gives false.
bool NearlyEqual(double a, double b) {
  const double e = kNearlyEqualEpsilonForWorldCoords;
  const double fa = std::fabs(a), fb = std::fabs(b);
  const double tolerance = (fa > e && fb > e) ? e * std::max(fa, fb) : e;
  return std::fabs(a - b) <= tolerance;
}

// The types whose own kind says nothing about 2D or 3D, so their members are walked.
// GetCurrentRealLayer uses the same test to tell that the active container is not a layer.
bool IsContainer(Sint16 type) { return type == kGroupType || type == kPluginObjectType; }

}  // namespace

// ---- Object variables ---------------------------------------------------------

void GetVariable(char** object, short selector, unsigned char& value) {
  // The block has to be a boolean one, so a bool stands in for the byte: any non-zero value goes
  // in as true, and an accepted answer comes back as exactly 1 or 0.
  bool b = value != 0;
  // Another type answered: the caller's byte stays as it was, 2 included.
  if (ReadTyped(object, selector, b, [](const TVariableBlock& v) { return v.GetBoolean(); })) value = b ? 1 : 0;
}
// Here and in the overloads below, a type mismatch is not reported: value simply keeps what the
// caller stored. Preset it to a usable default before the call.
void GetVariable(char** object, short selector, short& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetShort(); });
}
void GetVariable(char** object, short selector, WorldPt& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetWorldPt(); });
}
void GetVariable(char** object, short selector, double& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetReal(); });
}
void GetVariable(char** object, short selector, WorldPt3& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetWorldPt3(); });
}
void GetVariable(char** object, short selector, int& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetLong(); });
}
void GetVariable(char** object, short selector, char& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetChar(); });
}
void GetVariable(char** object, short selector, char**& value) {
  ReadTyped(object, selector, value, [](const TVariableBlock& v) { return v.GetHandle(); });
}

// The argument's C++ type selects the overload, and with it the type of block the host receives,
// so the variable passed must have the type the selector expects. The setters only read value, but
// the non-const reference means that a literal cannot be passed.
void SetVariable(char** object, short selector, unsigned char& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(value != 0));
}
void SetVariable(char** object, short selector, short& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(Sint16(value)));
}
void SetVariable(char** object, short selector, WorldPt& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(value));
}
void SetVariable(char** object, short selector, double& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(value));
}
void SetVariable(char** object, short selector, WorldPt3& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(value));
}
void SetVariable(char** object, short selector, int& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(Sint32(value)));
}
void SetVariable(char** object, short selector, char& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(value));
}
void SetVariable(char** object, short selector, char**& value) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(MCObjectHandle(value)));
}

// Unlike the readers above, this one takes the text back without comparing block types, so the
// caller's string is replaced by whatever GetTXString gives after the call.
void GetVariableString(char** object, short selector, TXString& text) {
  TVariableBlock block(text);
  GS_GetObjectVariable(gCBP, object, selector, block);
  text = block.GetTXString();
}

void SetVariableString(char** object, short selector, TXString text) {
  GS_SetObjectVariable(gCBP, object, selector, TVariableBlock(text));
}

// ---- Values ------------------------------------------------------------------------

bool WorldPtsAreNearlyEqual(const WorldPt& a, const WorldPt& b) {
  // Each axis is judged by itself with its own tolerance; this is not a test of the distance
  // between the points.
  return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y);
}

bool WorldPt3sAreNearlyEqual(const WorldPt3& a, const WorldPt3& b) {
  return NearlyEqual(a.x, b.x) && NearlyEqual(a.y, b.y) && NearlyEqual(a.z, b.z);
}

int GetRandomNumber() { return std::rand(); }

// The seed has a resolution of one second: two calls within the same second restart the same
// sequence. Call it once, before the first GetRandomNumber.
void InitRandom() { std::srand(unsigned(std::time(nullptr))); }

// Gives the document units per millimetre (unit 0) or per centimetre (any other unit), multiplied
// by the scale factor and rounded to an int. With 25.4 units per inch and a scale factor of 50 the
// results are 50 and 500.
int GetCoef(tCoefUnit unit) {
  UnitsType units;
  GS_GetUnits(gCBP, units);
  double v = units.unitsPerInch * units.scaleFactor / (unit == 0 ? 25.4 : 2.54);
  // Converting NaN or an out-of-range value to int is undefined.
  if (std::isnan(v)) return 0;
  // Rounds halves away from zero, since the cast below truncates. The small excess over 0.5 lifts
  // results that the division left a hair under a half: 2.49999999995 becomes 3, not 2.
  v = v >= 0 ? v + 0.5000000001 : v - 0.5000000001;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return int(v);
}

void UndoNameMethod(short table, short entry, short undoKind) {
  if (!gSDK) return;
  TXString text;
  GetSdkRString(text, table, entry);
  gSDK->SetUndoMethod(undoKind);
  gSDK->NameUndoEvent(text);
}

void GetExternalVers(const char* bundleId, unsigned char* out) {
  if (!out) return;
  // The result is made an empty Pascal string first, so a null id, an id that does not decode or a
  // bundle that is not found all leave it empty.
  out[0] = 0;
  if (!bundleId) return;
  std::u16string id;
  if (!platform::DecodeText(kCFStringEncodingMacRoman, bundleId, std::strlen(bundleId), id)) return;
  if (CFBundleRef bundle = platform::FindLoadedBundle(sdk::EncodeUTF8(id))) GetBundleVersion(bundle, out);
}

// The result tells only whether there is a bundle with an info dictionary. A missing, unencodable
// or overlong version still returns 0, so a caller that needs the text must check out[0]. With a
// null out the call is just that dictionary test.
short GetBundleVersion(CFBundleRef bundle, unsigned char* out) {
  constexpr size_t kOutRoom = 32;
  if (out) out[0] = 0;
  if (!bundle || !bundle->hasInfoDictionary()) return -1;
  const std::string* version = bundle->GetInfoString(platform::kBundleShortVersionKey);
  if (!version || !out) return 0;
  std::u16string units = sdk::DecodeUTF8(*version);
  std::string roman;
  // A version that is not Mac Roman or does not fit leaves out empty.
  if (!platform::EncodeText(kCFStringEncodingMacRoman, units.data(), units.size(), roman)) return 0;
  // out needs 32 bytes, the length byte included. A version of 31 bytes fills it exactly; one of
  // 32 is dropped whole, not cut to a misleading shorter version.
  if (roman.size() > kOutRoom - 1) return 0;
  out[0] = static_cast<unsigned char>(roman.size());
  std::memcpy(out + 1, roman.data(), roman.size());
  return 0;
}

bool RendererModuleInstalled() {
  // The block starts as false and its type is checked again afterwards, so an answer that is not a
  // boolean counts as not installed.
  TVariableBlock block(false);
  GS_GetProgramVariable(gCBP, kRenderModuleVariable, block);
  return block.GetType() == TVariableBlock::kBoolean && block.GetBoolean();
}

// On failure name is left untouched, not emptied, so the caller should preset it.
void GetActiveDocumentName(unsigned char* name, bool keepExtension) {
  if (!name || !gSDK) return;
  IFileIdentifier* file = nullptr;
  bool found = gSDK->GetActiveDocumentFile(&file);
  if (!file) return;
  TXString fileName;
  VCOMError err = found ? file->GetFileName(fileName) : kVCOMError_Failed;
  // Released before the error is looked at, so that every path holding a file gives it back,
  // including the one where the host reported failure but still set the pointer.
  file->Release();
  if (err != kVCOMError_NoError) return;

  // Only an extension of three units is recognised: "plan.abc" becomes "plan", while "plan.jpeg"
  // stays whole because the fourth unit from its end is not a dot.
  std::u16string units = fileName.Units();
  // The extension goes before the cut, so that a cut never leaves part of it.
  if (!keepExtension && units.size() >= 4 && units[units.size() - 4] == u'.') units.resize(units.size() - 4);
  std::string utf8 = sdk::EncodeUTF8(units);
  // name needs 64 bytes: the length byte and up to 63 bytes of text. The bytes are UTF-8, not the
  // Mac Roman that GetBundleVersion writes.
  const size_t n = UTF8PrefixLength(utf8, 63);
  name[0] = static_cast<unsigned char>(n);
  std::memcpy(name + 1, utf8.data(), n);
}

void RegisterPIOForUpdate(TXString name, short value) {
  // The request goes to the host as an untyped pointer, so field order and widths are part of the
  // call and must not be changed. It lives on the stack and is gone once this function returns.
  struct {
    TXString name;
    Sint16 value;
    Sint16 reserved;
  } request{name, value, 0};
  GS_Kludge(gCBP, kUpdatePluginObjectsRequest, &request, nullptr);
}

// ---- Objects -------------------------------------------------------------------------

short GS_GetObjectDimType(char** object) {
  if (!gSDK) return kDimNone;
  switch (gSDK->GetObjectTypeN(object)) {
    case 2: case 3: case 4: case 5: case 6: case 8: case 10: case 12: case 13: case 14:
    case 17: case 18: case 21: case 22: case 45: case 56:
      return kDim2D;
    case 9: case 20: case 24: case 25: case 34: case 38: case 40: case 68: case 71: case 81:
    case 84: case 95: case 111: case 113: case 114:
      return kDim3D;
    case 29: case 31: case 69: case 82: case 83: case 87: case 88: case 116:
      return kDimHybrid;
    case kGroupType:
    case kPluginObjectType: {
      // Both flags must start false because the walk only ever sets them. An empty group therefore
      // ends as kDimNone, and a group holding one 2D and one 3D member as kDimHybrid.
      unsigned char has2D = false, has3D = false;
      RecursGetDimType(object, has2D, has3D);
      if (has2D && has3D) return kDimHybrid;
      if (has2D) return kDim2D;
      if (has3D) return kDim3D;
      return kDimNone;
    }
    case kSymbolType: {
      // A host gives a symbol definition here; anything else could lead back
      // to this symbol and never end.
      char** definition = GS_GetDefinition(gCBP, object);
      if (gSDK->GetObjectTypeN(definition) != kSymbolDefType) return kDimNone;
      return GS_GetSymbolDefinitionType(gCBP, definition);
    }
    case kSymbolDefType:
      return GS_GetSymbolDefinitionType(gCBP, object);
    default:
      return kDimNone;
  }
}

void RecursGetDimType(char** object, unsigned char& has2D, unsigned char& has3D) {
  if (!gSDK) return;
  // Containers are dealt with here and must return before the call below: GS_GetObjectDimType
  // would hand the same container straight back, and the recursion would never end.
  if (IsContainer(gSDK->GetObjectTypeN(object))) {
    for (char** member = GS_FirstMemberObj(gCBP, object); member; member = GS_NextObject(gCBP, member))
      RecursGetDimType(member, has2D, has3D);
    return;
  }
  short dim = GS_GetObjectDimType(object);
  if (dim == kDim2D) has2D = true;
  if (dim == kDim3D) has3D = true;
}

int DV_GetUniqID(char** object) { return gSDK ? gSDK->GetObjectUniqueID(object) : 0; }

// An ID of 0 counts as none yet: an empty name is set and the ID read again. An object that
// already has an ID is not renamed. The result can still be 0, as it is without gSDK.
int DV_AddAndGetUniqID(char** object) {
  int id = DV_GetUniqID(object);
  if (id == 0) {
    GS_SetObjectName(gCBP, object, TXString());
    id = DV_GetUniqID(object);
  }
  return id;
}

// Builds a new polygon from the object's 3D vertices and leaves the source object in place. The
// second parameter is ignored.
char** ConvertNurbsToPoly3D(char** object, unsigned char) {
  const WorldPt3 unset(kMaxLegalWorldCoord, kMaxLegalWorldCoord, kMaxLegalWorldCoord);
  Sint16 n = GS_CountVertices(gCBP, object);
  WorldPt3 first = unset, last = unset;
  GS_Get3DVertex(gCBP, object, 1, first);
  GS_Get3DVertex(gCBP, object, n, last);
  // Closedness is judged by the end points alone. The last vertex is still added below, so a
  // closed result holds the shared point twice.
  bool closed = WorldPt3sAreNearlyEqual(first, last);

  char** polygon = GS_Create3DPoly(gCBP);
  for (Sint16 i = 1; i <= GS_CountVertices(gCBP, object); ++i) {
    WorldPt3 vertex;
    GS_Get3DVertex(gCBP, object, i, vertex);
    GS_Add3DVertex(gCBP, polygon, vertex, true);
    // With 32767 vertices the loop condition holds for every Sint16 value, so the loop has to be
    // left before the increment passes the type's limit.
    if (i == std::numeric_limits<Sint16>::max()) break;
  }
  GS_SetPolyShapeClose(gCBP, polygon, closed);
  GS_ResetObject(gCBP, polygon);
  return polygon;
}

double Str2Num(const unsigned char* text) {
  // NaN marks text that is not a number. It compares unequal even to itself, so callers have to
  // test with isnan.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (!text) return nan;
  char chars[256];
  P2CStrCopy(text, chars);
  short ix = 0, validPrefix = 0;
  decimal number;
  // The whole text must be consumed: for "12 mm" the scan stops short of the length byte's 5, and
  // the result is NaN instead of 12.
  str2dec(chars, &ix, &number, &validPrefix);
  // A NUL inside the text ends the scan early, so the index tells it apart.
  if (!validPrefix || ix != text[0]) return nan;
  return dec2num(&number);
}

// Answers true whenever the library routine cannot be asked (no gSDK, routine absent, call
// failed), so true does not prove that the name is free; only false is a definite answer.
bool CheckNameAvailability(const TXString& name, short kind, bool flag) {
  if (!gSDK) return true;
  const TXString routine("DV_IsNameAvailable");
  VSArgValue params[3];
  params[0].type = kVSType_DynArrayChar;
  params[0].textValue = name;
  params[1].type = kVSType_Integer;
  params[1].intValue = kind;
  params[2].type = kVSType_Boolean;
  params[2].boolValue = flag;
  VSFunctionArgs args;
  // args only points at the local array, so params must outlive the call, and the order name,
  // kind, flag is the order in which the routine receives its arguments.
  args.params = params;
  args.paramCount = 3;
  if (!gSDK->LibraryRoutineExists(routine)) return true;
  if (!gSDK->CallLibraryRoutine(routine, args, 0)) return true;
  return SdkFC::PluginSupport::SdkPluginLibraryArgument(&args.result).GetArgBoolean();
}

// For an attribute that follows the class only the flag is set, and its value stays at the
// GrafAttrib default. Read the flag before trusting the value beside it.
void DV_GetGrafAttributes(char** object, GrafAttrib* attrib) {
  if (!object || !attrib || !gSDK) return;
  *attrib = GrafAttrib();
  ObjectColorType colors;
  gSDK->GetColorIndices(object, colors);
  if (gSDK->IsFillColorByClass(object)) {
    attrib->fillColorByClass = true;
  } else {
    attrib->fillFore = Sint16(colors.fillFore);
    attrib->fillBack = Sint16(colors.fillBack);
  }
  if (gSDK->IsPenColorByClass(object)) {
    attrib->penColorByClass = true;
  } else {
    attrib->penFore = Sint16(colors.penFore);
    attrib->penBack = Sint16(colors.penBack);
  }
  if (gSDK->IsFillPatByClass(object)) attrib->fillPatByClass = true;
  else attrib->fillPattern = gSDK->GetFillPattern(object);
  if (gSDK->IsPenPatByClass(object)) attrib->penPatByClass = true;
  else attrib->penPattern = gSDK->GetPenPattern(object);
  if (gSDK->IsLineWeightByClass(object)) attrib->lineWeightByClass = true;
  else attrib->lineWeight = gSDK->GetLineWeight(object);
}

void DV_SetGrafAttributes(char** object, GrafAttrib* attrib) {
  if (!object || !attrib || !gSDK) return;
  ObjectColorType colors;
  // All four indices are written by one call, so the current ones are fetched first. If only the
  // pen is explicit, the fill pair goes back as it was; if both colours are by class, nothing is
  // written.
  gSDK->GetColorIndices(object, colors);
  bool replaced = false;
  if (!attrib->fillColorByClass) {
    colors.fillFore = ColorRef(attrib->fillFore);
    colors.fillBack = ColorRef(attrib->fillBack);
    replaced = true;
  }
  if (!attrib->penColorByClass) {
    colors.penFore = ColorRef(attrib->penFore);
    colors.penBack = ColorRef(attrib->penBack);
    replaced = true;
  }
  // Writing indices may make the host drop a colour's by-class state, so the
  // indices go first and the by-class settings after them.
  if (replaced) gSDK->SetColorIndices(object, colors);
  if (attrib->fillColorByClass) gSDK->SetFillColorByClass(object);
  if (attrib->penColorByClass) gSDK->SetPenColorByClass(object);

  // Patterns and line weight each have a setter of their own, so nothing needs merging with
  // current values as the colours do.
  if (attrib->fillPatByClass) gSDK->SetFillPatByClass(object);
  else gSDK->SetFillPattern(object, attrib->fillPattern);
  if (attrib->penPatByClass) gSDK->SetPenPatByClass(object);
  else gSDK->SetPenPattern(object, attrib->penPattern);
  if (attrib->lineWeightByClass) gSDK->SetLineWeightByClass(object);
  else gSDK->SetLineWeight(object, attrib->lineWeight);
}

// The angle is 0 without gSDK, and also when the host leaves the variable unset, so 0 does not
// tell "no rotation" from "not available".
double GetPlanRotationAngle() {
  double angle = 0;
  if (gSDK) gSDK->GetRealSetting(kPlanRotationSetting, angle);
  return angle;
}

char** GetCurrentRealLayer() {
  if (!gSDK) return nullptr;
  char** layer = gSDK->GetActiveLayer();
  // While a group or plug-in object is the active container, the climb goes up to the enclosing
  // layer; anything else is returned as the host gave it.
  if (IsContainer(gSDK->GetObjectTypeN(layer))) layer = gSDK->GetParentOfType(layer, kLayerType);
  return layer;
}
