/*
 * Adds one camera to the run's scene from the host's page bounds, view centre and view matrix. It
 * needs gExp with its manager and scale already set.
 */
#include "export/ExportSteps.h"
#include "sdk/Geometry.h"
#include "sdk_plugin/PluginGlobals.h"

// The camera looks straight down the view's axis from half the page height
// in front of the view plane, 200 scene units towards its target.
short WritePOV() {
  MCObjectHandle layer = GS_GetCurrentLayer(gCBP);
  WorldRect page;
  WorldPt center;
  TransformMatrix view;
  GS_GetPageBounds(gCBP, layer, page);
  GS_GetViewCenter(gCBP, center);
  GS_GetViewMatrix(gCBP, layer, view);

  const double scale = gExp->scale;
  const double depth = (page.top - page.bottom) * 0.5;
  WorldPt3 eye = InversePointTransformN(WorldPt3(center.x, center.y, depth), view);
  // With scale 2 and a page from 100 to -100, depth is 100 and the target sits at -300. If the
  // view matrix keeps lengths, the division by scale below turns those 400 units into 200.
  WorldPt3 target = InversePointTransformN(WorldPt3(center.x, center.y, depth - 200 * scale), view);

  SlvKit::ISlvMgr& manager = *gExp->manager;
  SlvKit::ISlvCamera* camera = manager.cameras()->add(-1);
  gExp->camera = camera;
  // A refused camera does not fail the export: gExp->camera is left null and the step still gives
  // 0.
  if (!camera) return 0;
  camera->identity()->setName("CAM1");
  const double position[3] = {eye.x / scale, eye.y / scale, eye.z / scale};
  const double aim[3] = {target.x / scale, target.y / scale, target.z / scale};
  camera->setPosition(position);
  camera->setTarget(aim);
  camera->setParamA(120.0);
  camera->setParamB(0.0);
  camera->commit();

  if (manager.layers()->get(0) && gExp->layer) {
    if (SlvKit::SlvId* slot = camera->options()->layerIds()->add(-1)) *slot = gExp->layer->identity()->id();
  }
  return 0;
}
