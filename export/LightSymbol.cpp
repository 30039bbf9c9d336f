/*
 * Draws a light as a group of 3D lines with its settings in an attached data object, and reads
 * such a group back. DoDrawLight and GetLightInfo share ForEachSetting, so an offset changed there
 * moves for both, and symbols already saved in drawings would be misread. The axis line stays in
 * the group even when hidden, because its two vertices are where the light's points are read from.
 */
#include "export/LightSymbol.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "sdk/CallBack.h"
#include "sdk_plugin/PluginGlobals.h"

namespace {

// Where each setting lies in the data object: calls f(offset, member) for
// each, so that drawing puts and reading takes the same layout.
template <class Light, class F>
void ForEachSetting(Light& light, F&& f) {
  // The values are raw copies at fixed byte offsets, independent of the member layout of
  // LightVueType. The last one starts at 112 and takes 2 bytes, so it ends inside the 136 bytes
  // that both callers check for first.
  f(84, light.setting1);
  f(88, light.setting2);
  f(104, light.kind);
  f(106, light.setting3);
  f(107, light.setting4);
  f(108, light.setting5);
  f(112, light.setting6);
}

constexpr Sint16 kLineWeight = 10;
constexpr Sint32 kPenPattern = 2;

void AddToGroup(Handle line, Handle group) {
  if (line) GS_AddObjectToContainer(gCBP, line, group);
}

}  // namespace

Handle CreatePoly3D(WorldPt* a, WorldPt* b, double heightA, double heightB, short colour) {
  Handle line = GS_Create3DPoly(gCBP);
  if (!line) return nullptr;
  GS_Add3DVertex(gCBP, line, WorldPt3(a->x, a->y, heightA), 1);
  GS_Add3DVertex(gCBP, line, WorldPt3(b->x, b->y, heightB), 1);
  GS_SetLineWeight(gCBP, line, kLineWeight);
  ObjectColorType colors;
  colors.penFore = ColorRef(colour & 0xFF);
  GS_SetColor(gCBP, line, colors);
  gSDK->SetPenPattern(line, kPenPattern);
  return line;
}

Handle DoDrawLight(LightVueType* light, unsigned char colour) {
  light->position3D = WorldPt3(light->position.x, light->position.y, light->positionHeight);
  light->target3D = WorldPt3(light->target.x, light->target.y, light->targetHeight);

  Handle group = GS_CreateGroup(gCBP);
  if (!group) return nullptr;
  Handle data = GS_NewDataObject(gCBP, group, kLightSymbolTag, kLightSymbolSize);
  if (!data || !*data || GS_GetHandleSize(gCBP, data) < kLightSymbolSize) return nullptr;
  char* bytes = *data;
  ForEachSetting(std::as_const(*light),
                 [&](size_t at, const auto& value) { std::memcpy(bytes + at, &value, sizeof value); });

  // The axis comes first: GetLightInfo reads the points from it.
  Handle axis = CreatePoly3D(&light->position, &light->target, light->positionHeight, light->targetHeight, colour);
  AddToGroup(axis, group);

  const WorldPt& p = light->position;
  // The cross is two diagonals of a square centred on the position: size 4 at (10, 10) gives (8,
  // 12) to (12, 8) and (8, 8) to (12, 12), both at the light's height.
  if (light->kind == kLightSymbolCross) {
    const double h = light->size * 0.5;
    WorldPt a(p.x - h, p.y + h), b(p.x + h, p.y - h);
    AddToGroup(CreatePoly3D(&a, &b, light->positionHeight, light->positionHeight, colour), group);
    WorldPt c(p.x - h, p.y - h), d(p.x + h, p.y + h);
    AddToGroup(CreatePoly3D(&c, &d, light->positionHeight, light->positionHeight, colour), group);
  } else if (light->kind == kLightSymbolCone) {
    AddToGroup(CreatePoly3D(&light->position, &light->edge1, light->positionHeight, light->targetHeight, colour),
               group);
    AddToGroup(CreatePoly3D(&light->position, &light->edge2, light->positionHeight, light->targetHeight, colour),
               group);
  }
  // A kind with a drawing of its own hides the axis.
  if (axis && (light->kind == kLightSymbolCross || light->kind == kLightSymbolCone))
    GS_SetVisibility(gCBP, axis, kVisibilityInvisible);

  GS_ResetObject(gCBP, group);
  return group;
}

short GetLightInfo(LightVueType* light, Handle group) {
  if (!group) return 7;
  Handle axis = GS_FirstMemberObj(gCBP, group);
  // Vertices are numbered from 1, so both reads below need a count of at least two.
  if (!axis || GS_CountVertices(gCBP, axis) < 2) return 7;
  GS_Get3DVertex(gCBP, axis, 1, light->position3D);
  GS_Get3DVertex(gCBP, axis, 2, light->target3D);

  Handle data = GS_FindDataObject(gCBP, group, kLightSymbolTag);
  if (!data || !*data || GS_GetHandleSize(gCBP, data) < kLightSymbolSize) return 7;
  const char* bytes = *data;
  // Only the settings and the two 3D points come back. The plan points, edge ends, size and
  // heights keep what the caller had in the record.
  ForEachSetting(*light, [&](size_t at, auto& value) { std::memcpy(&value, bytes + at, sizeof value); });
  return 0;
}

void MakeVector(double angle, double length, WorldPt* out) {
  // The factor is pi / 180. An angle of 90 with length 2 gives about (0, 2).
  const double radians = angle * 0.017453292519943295;
  out->x = length * std::cos(radians);
  out->y = length * std::sin(radians);
}
