// The drawing file's rules (docs/drawing-format.md), shared by its readers
// and its writer; not for other files.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <nlohmann/json.hpp>
#include <string_view>

#include "host/DrawingFile.h"

namespace host::drawing_file {

using Json = nlohmann::ordered_json;

inline constexpr const char* kFormatName = "solvane-drawing";
inline constexpr int kFormatVersion = 1;

// Levels of objects inside objects.
inline constexpr size_t kMaxDepth = 64;
// A drawing object's type code; lower codes are the header and data objects.
inline constexpr int kMinObjectType = 2;
inline constexpr int kMaxObjectType = 32767;
// The vertices of one polygon (an object's or a mesh polygon's); a list
// that passes the limit is refused at once.
inline constexpr size_t kMaxVertices = 32767;
inline std::string VertexLimitProblem() {
  return "a polygon has at most " + std::to_string(kMaxVertices) + " vertices; this one has " +
         std::to_string(kMaxVertices + 1) + " or more";
}
// The top level holds layers and symbol definitions, and only it holds
// layers; layer names are unique. Any JSON object gives a member once.

// The members each kind of JSON object of the file may have.
using Members = std::initializer_list<const char*>;
inline constexpr Members kRootMembers = {
    "format", "version", "header", "palette", "units", "classes", "textures", "programVariables",
    "realSettings", "activeLayer", "view", "exportPossible", "planarRefs", "recordFormats", "objects"};
inline constexpr Members kHeaderMembers = {"data"};
inline constexpr Members kUnitsMembers = {"unitsPerInch", "areaPerSquareInch", "scaleFactor", "unitKind"};
inline constexpr Members kClassMembers = {"name", "visibility", "colors", "texture"};
inline constexpr Members kTextureMembers = {"name"};
inline constexpr Members kColorsMembers = {"fillFore", "fillBack", "penFore", "penBack"};
inline constexpr Members kVariableMembers = {"type", "value"};
inline constexpr Members kDataMembers = {"tag", "bytes"};
inline constexpr Members kMatrixMembers = {"rows", "offset"};
inline constexpr Members kMeshPolygonMembers = {"vertices", "closed", "part"};
inline constexpr Members kWallMembers = {"start", "end", "width", "heights", "breaks"};
inline constexpr Members kWallBreakMembers = {"type", "position", "object", "height", "capOffsets"};
inline constexpr Members kViewMembers = {"pageBounds", "center", "matrix"};

// A drawing object's members, in the order they are read.
inline constexpr std::string_view kObjectMembers[] = {
    "type", "name", "class", "visibility", "selected", "colors", "byClass", "fillPattern", "penPattern",
    "lineWeight", "textures", "variables", "vertices", "closed", "definition", "symbolDefinitionType",
    "parametricFormat", "records", "matrix", "modelMatrix", "mesh", "projection", "layerScale", "wall",
    "extrude", "planarRef", "data", "children"};
// A member's place in kObjectMembers.
consteval size_t ObjectSlot(std::string_view name) {
  size_t k = 0;
  while (kObjectMembers[k] != name) ++k;  // past the end: not a constant, so no build
  return k;
}

// Members that only some types use. Anywhere else they would be kept without
// effect, or lost on saving, so they are refused.
struct TypeSpecificMember {
  const char* member;
  std::initializer_list<Sint16> types;
  const char* users;
};
inline const TypeSpecificMember kTypeSpecificMembers[] = {
    {"definition", {kSymbolType, kLayerLinkType}, "symbols (15) and layer links (29)"},
    {"symbolDefinitionType", {kSymbolDefType}, "symbol definitions (16)"},
    {"matrix", {kSymbolType, kExtrudeType, kLayerLinkType}, "symbols (15), extrudes (24) and layer links (29)"},
    {"modelMatrix", {kPluginObjectType}, "plug-in objects (86)"},
    {"parametricFormat", {kPluginObjectType}, "plug-in objects (86)"},
    {"projection", {kLayerType}, "layers (31)"},
    {"layerScale", {kLayerType}, "layers (31)"},
    {"wall", {kWallType}, "walls (68)"},
    {"extrude", {kExtrudeType}, "extrudes (24)"},
};

}  // namespace host::drawing_file
