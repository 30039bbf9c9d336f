// The table's materials as shaders of the scene. A face names its material by
// the shader's place in the scene's list, so shaders go in in the order of
// the material indexes and each material is marked once its shader is there.
#include <cstdint>
#include <cstring>

#include "export/ExportSteps.h"
#include "sdk/CallBack.h"
#include "sdk_plugin/PluginGlobals.h"
#include "support/ResourceStrings.h"
#include "support/StringForms.h"
#include "support/Trace.h"

namespace {

using SlvKit::ISlvList;
using SlvKit::ISlvShader;

constexpr int kShaderNameBytes = 255;
constexpr int kCompareNameUnits = 255;
constexpr int kNoColourMaterial = 65535;  // the colour table's key for no material

Sint16 ObjectType(MCObjectHandle h) { return (h && gSDK) ? gSDK->GetObjectTypeN(h) : 0; }

// Appends the shader of material `index` and marks the material exported.
void AppendShader(ISlvList<ISlvShader>* list, short index) {
  tabShader* table = Global->table;
  const int key = table->FindMIndex(index);
  DvkNoDebug("WriteMatiere(%d) -> sh=%d", int(index), key);

  Uint16 uniName[kMaterialNameUnits + 1] = {0};
  if (key < 0) {
    TXString text;
    GetSdkRString(text, kMiscStrings, 10);
    TXStringToUniString(text, uniName, kMaterialNameUnits);
  } else {
    table->GetMName(key, uniName);
  }
  char utf8[kShaderNameBytes + 1];
  Unicode2UTF8(uniName, utf8, kShaderNameBytes);

  RGBColor rgb{};
  GS_ColorIndexToRGB(gCBP, ColorRef(Uint16(table->GetMaterialColor(index))), rgb);
  const SlvKit::SlvColor colour{0, Uint8(rgb.red >> 8), Uint8(rgb.green >> 8), Uint8(rgb.blue >> 8)};

  ISlvShader* shader = list->add(-1);
  if (!shader) return;
  shader->identity()->setName(utf8);
  shader->setParamA(1);
  shader->setColorA(colour);
  shader->setColorB(colour);
  shader->setParamB(100.0);
  table->ShaderIndexHasBeenExported(Uint32(Sint32(index)));
}

}  // namespace

ISlvList<ISlvShader>* GetPropertiesManager() {
  Global->inShaders = true;
  ISlvList<ISlvShader>* list = gExp->geometry ? gExp->geometry->propertiesManager() : nullptr;
  DvkNoDebug("PROP MGR v6 : 0x%X", unsigned(reinterpret_cast<std::uintptr_t>(list)));
  if (list) return list;
  return gExp->manager->propertiesManager();
}

short WriteMatiere(short index) {
  tabShader* table = Global->table;
  ISlvList<ISlvShader>* list = GetPropertiesManager();
  // No shader can stand at a negative place, and one appended anyway would
  // move every later material off its place.
  if (index < 0) return 0;
  if (table->IsThisIndexBeenExported(Uint32(index)) && table->GetShaderInfo() < kModeClass) return 0;
  // A material numbered but never written (a roof's texture, a scene name the
  // update left out) would leave its place to the next one: the lower
  // materials go in first, so this shader lands at its own index.
  while (list->count() < index) {
    const int before = list->count();
    AppendShader(list, short(before));
    if (list->count() == before) return 0;
  }
  AppendShader(list, index);
  return 0;
}

short WriteShadingInfo() {
  tabShader* table = Global->table;
  const short max = table->GetMaxIndexTabShader();
  DvkNoDebug("WriteShadingInfo %ld", long(max));
  if (max == 0) return 0;
  for (int index = 0; index < max; ++index) WriteMatiere(short(index));
  table->tabShader::SetNextMIndex(short(max + 1));
  DvkNoDebug("WriteShadingInfo done");
  return 0;
}

short UpdateShaders() {
  tabShader* table = Global->table;
  // Without its stores the table would drop every material of the walk.
  if (short r = table->InitTS()) return r;
  if (short r = table->LoadTabShaders(0)) return r;

  ISlvList<ISlvShader>* list = GetPropertiesManager();
  const int n = list->count();
  for (int i = 0; i < n; ++i) {
    ISlvShader* shader = list->get(i);
    if (!shader) continue;
    const char* name = shader->identity()->name();
    DvkNoDebug("Read shader from SLV (%d) : %s", i, name);
    // A name too long for the table keeps the units that fit.
    Uint16 uniName[kMaterialNameUnits + 1] = {0};
    if (UTF8ToUnicode(name, int(std::strlen(name)), uniName, kMaterialNameUnits + 1) == 0)
      DvkNoDebug("Shader name invalid : %s", name);
    table->AddMaterialFromDB(uniName);
  }

  DvkNoDebug("UpdateShaders() : destock");
  table->Destock();

  DvkNoDebug("UpdateShaders() : start loop writeMat");
  const short end = table->GetMaxIndexTabShader();
  for (int i = n; i <= end; ++i) {
    const int key = table->FindMIndex(short(i));
    if (key == kNoColourMaterial) continue;
    Uint16 uniName[kMaterialNameUnits + 1] = {0};
    table->GetMName(key, uniName);
    if (!FindShaderInSlvLib(uniName)) WriteMatiere(short(i));
  }
  DvkNoDebug("UpdateShaders() : loop done");
  table->tabShader::SetNextMIndex(short(end + 1));
  DvkNoDebug("UpdateShaders() : DONE");
  return 0;
}

bool FindShaderInSlvLib(Uint16* uniName) {
  ISlvList<ISlvShader>* list = GetPropertiesManager();
  const int n = list->count();
  if (n < 1) return false;
  for (int i = 0; i < n; ++i) {
    ISlvShader* shader = list->get(i);
    if (!shader) continue;
    const char* name = shader->identity()->name();
    Uint16 sceneName[kCompareNameUnits + 1] = {0};
    UTF8ToUnicode(name, int(std::strlen(name)), sceneName, kCompareNameUnits + 1);
    if (EqualStringUni(sceneName, uniName)) return true;
  }
  return false;
}

short GetAndExportIndexMatiere(MCObjectHandle h) {
  if (ObjectType(h) == 0) return -1;
  tabShader* table = Global->table;
  const short m = table->GetIndexMatiere(h);
  if (m >= 0 && !table->IsThisIndexBeenExported(Uint32(m))) WriteMatiere(m);
  return m;
}

short GetAndExportIndexMatiereAllParts(MCObjectHandle h, IndexesList& list) {
  if (ObjectType(h) == 0) return -1;
  tabShader* table = Global->table;
  if (table->GetIndexMatiereAllParts(h, list) != 0) return -1;
  for (Sint16 i = 0; i < list.count && i < kMaxObjectKeys; ++i) {
    const short m = list.indexes[i];
    if (!table->IsThisIndexBeenExported(Uint32(Sint32(m)))) WriteMatiere(m);
  }
  return 0;
}

int FindMatiere(short index) { return Global->table->FindMIndex(index); }
