// What fuzz_update_scene and its seeds share: the drawing whose export
// updates the chosen scene, and one run of the export routine on it.
//
// Input of the fuzzer: one byte of options, then the scene file's bytes.
#pragma once

#include <filesystem>
#include <string>

#include "export/FunctionLibrary.h"
#include "host/DrawingFile.h"
#include "host/Host.h"
#include "sdk_plugin/PluginGlobals.h"
#include "sdk_plugin/PluginSupport.h"
#include "tests/fixtures/ExportCall.h"

namespace fuzz_update {

constexpr unsigned char kReplaceLights = 1;
constexpr unsigned char kAllColours = 2;
constexpr unsigned char kFixChecksums = 4;  // the fuzzer's own: see FixChecksums

// Two layers, a group, a light and colours both with and without material.
constexpr const char* kDrawing = R"({
  "format": "solvane-drawing", "version": 1,
  "objects": [
    {"type": 31, "name": "Ground", "children": [
      {"type": 25, "closed": true, "colors": {"fillFore": 181},
       "vertices": [[0, 0, 0], [1000, 0, 0], [1000, 1000, 0], [0, 1000, 0]]},
      {"type": 11, "children": [
        {"type": 25, "closed": true, "colors": {"fillFore": 31},
         "vertices": [[0, 0, 0], [0, 0, 500], [500, 0, 500]]}]},
      {"type": 81, "name": "Sun", "variables": {
        "52": {"type": "point3", "value": [1, 0.95, 0.85]},
        "53": {"type": "boolean", "value": true},
        "54": {"type": "point3", "value": [-4000, -6000, 12000]},
        "55": {"type": "short", "value": 0},
        "56": {"type": "point3", "value": [0.3, 0.45, -0.84]}}}
    ]},
    {"type": 31, "name": "Upper", "variables": {"157": {"type": "real", "value": 300}}, "children": [
      {"type": 25, "closed": true, "colors": {"fillFore": 6},
       "vertices": [[0, 0, 0], [200, 0, 0], [200, 0, 200]]}
    ]}
  ]
})";

// A host with the drawing open, the plug-in's resources and its folders under
// `folders`; the plug-in's globals point at it.
inline void Open(host::Host& app, const std::filesystem::path& folders) {
  app.SetDocument(host::ParseDrawing(kDrawing, "update.drawing.json"));
  app.resources().AddSearchRoot(std::filesystem::path(SLV_SOURCE_DIR) / "resources");
  app.SetFolderRoot(folders);
  gCBP = app.callbackBlock();
  gSDK = app.mainService();
}

// The export routine with the options, its file chooser answering `scene`.
inline Sint32 Export(host::Host& app, bool newFile, unsigned char options, const std::string& scene) {
  app.fileChoices().push_back({false, scene});
  VSArgValue result = testing_support::CallExportRoutine({.replaceLights = (options & kReplaceLights) != 0,
                                                          .newFile = newFile,
                                                          .allColors = (options & kAllColours) != 0});
  return SdkFC::PluginSupport::SdkPluginLibraryArgument(&result).GetArgLong();
}

}  // namespace fuzz_update
