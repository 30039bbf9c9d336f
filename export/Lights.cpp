/*
 * Collects lights during the drawing walk and afterwards writes them into the scene. ProcessLight
 * and RegisterLight append a handle and its matrix to the run's array; WriteLights goes through
 * that array, or makes one point light when it is empty. InitAndCheckFile has to come before the
 * walk, as it resets the count and sets the scale and light distance used here.
 */
#include <cmath>

#include "export/ExportSteps.h"
#include "export/LightSymbol.h"
#include "sdk/CallBack.h"
#include "sdk/Geometry.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/HostUtils.h"

namespace {

// Object variables of a host light.
constexpr short kLightColor = 52;
constexpr short kLightShadows = 53;
constexpr short kLightPosition = 54;
constexpr short kLightKind = 55;
constexpr short kLightDirection = 56;

// Host light kinds.
constexpr short kKindDirectional = 0;
constexpr short kKindPoint = 1;
constexpr short kKindSpot = 2;
constexpr short kNoKind = -1;

// Scene light types.
constexpr std::int32_t kScenePoint = 0;
constexpr std::int32_t kSceneSpot = 1;
constexpr std::int32_t kSceneDirectional = 2;

short StoreLight(MCObjectHandle light, const TransformMatrix& matrix) {
  // The array has room for 150 lights; one more gives an error and leaves the stored ones
  // untouched.
  if (gExp->lightCount >= kMaxLights) return kErrTooManyLights;
  gExp->lights[gExp->lightCount] = {light, matrix};
  ++gExp->lightCount;
  return 0;
}

// A channel from 0 to 1 as a colour byte, truncated; a value out of range
// (a damaged light) is held to the byte's range.
std::uint8_t ColorByte(double channel) {
  // A channel of 0.7 gives 178.5 and so 178. The negated test below also sends NaN to 0, which a
  // plain v <= 0 would let through to the cast.
  const double v = std::trunc(channel * 255);
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : std::uint8_t(v);
}

}  // namespace

short ProcessLight(MCObjectHandle light, const TransformMatrix& matrix, Sint32* counter) {
  // A counter means the walk is only weighing objects, so nothing may be stored, or the light
  // would be collected twice.
  if (counter) return 0;
  return StoreLight(light, matrix);
}

short RegisterLight(MCObjectHandle light, const TransformMatrix& matrix) {
  LightVueType symbol{};
  // A group that is not a light symbol is passed over with 0, not reported as an error.
  if (GetLightInfo(&symbol, light) != 0) return 0;
  return StoreLight(light, matrix);
}

short WriteLights() {
  if (gExp->lightCount == 0) {
    // The scale cancels out in WriteLight, so this light ends up 500 scene units up the z axis.
    // The identity matrix keeps it there.
    const WorldPt3 position(0, 0, 500 * gExp->scale);
    MCObjectHandle light = GS_CreateLightN(gCBP, position, kKindPoint, true, 1.0, WorldPt3(0.7, 0.7, 0.7), true);
    if (!light) return 0;
    TLight made{light, {}};
    IdentityMatrix(made.matrix);
    return WriteLight(made);
  }
  // Results are ignored, so a light that cannot be written does not hold back the rest.
  for (Sint16 i = 0; i < gExp->lightCount && i < kMaxLights; ++i) WriteLight(gExp->lights[i]);
  return 0;
}

short WriteLight(const TLight& light) {
  if (!gExp->manager) return 0;
  WorldPt3 color, position, direction;
  Uint8 shadows = false;
  short kind = kNoKind;
  GetVariable(light.handle, kLightColor, color);
  GetVariable(light.handle, kLightShadows, shadows);
  GetVariable(light.handle, kLightPosition, position);
  GetVariable(light.handle, kLightKind, kind);
  GetVariable(light.handle, kLightDirection, direction);

  // The direction stays as the host gives it: only the position is placed.
  position = PointTransformN(position, light.matrix);

  SlvKit::ISlvLight* scene = gExp->manager->lights()->add(-1);
  if (!scene) return 0;
  scene->identity()->setName("L1");
  scene->setColor({0, ColorByte(color.x), ColorByte(color.y), ColorByte(color.z)});
  const double scale = gExp->scale;
  const double at[3] = {position.x / scale, position.y / scale, position.z / scale};
  scene->setPosition(at);
  scene->setParamA(1);
  scene->setShadows(shadows != 0);

  const double d = gExp->lightDistance;
  // The target is a point lightDistance along the direction. That distance is 4 * layer scale *
  // scale, so after the division a layer scale of 50 and a unit direction put it 200 scene units
  // away.
  const double target[3] = {(position.x + d * direction.x) / scale, (position.y + d * direction.y) / scale,
                            (position.z + d * direction.z) / scale};
  switch (kind) {
    case kKindDirectional:
      scene->setType(kSceneDirectional);
      scene->setTarget(target);
      break;
    case kKindSpot:
      scene->setType(kSceneSpot);
      scene->setTarget(target);
      break;
    case kKindPoint:
      scene->setType(kScenePoint);
      break;
    // An unknown kind gets neither type nor target, but keeps its colour, position and shadows.
    default:
      break;
  }
  scene->setParamB(2.0);
  return 0;
}
