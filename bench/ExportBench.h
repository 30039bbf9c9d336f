// What the benchmarks that run the export routine in-process share.
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "host/Host.h"
#include "sdk_plugin/PluginGlobals.h"
#include "tests/fixtures/ExportCall.h"

namespace bench_support {

using Clock = std::chrono::steady_clock;
inline double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A host with the plug-in's resources, the plug-in's host while it lives,
// and a scene file of this process under the system's temporary folder.
struct PluginHost {
  explicit PluginHost(const std::string& tool)
      : scene((std::filesystem::temp_directory_path() / (tool + "-" + std::to_string(::getpid()) + ".slv")).string()) {
    app.resources().AddSearchRoot(std::filesystem::path(SLV_SOURCE_DIR) / "resources");
    gCBP = app.callbackBlock();
    gSDK = app.mainService();
  }
  ~PluginHost() {
    std::error_code ec;
    std::filesystem::remove(scene, ec);
    gCBP = nullptr;
    gSDK = nullptr;
  }
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // The export routine with its defaults, its file dialog answered with the scene.
  Sint32 Export() {
    app.fileChoices().push_back({false, scene});
    return testing_support::CallExportRoutine({}).longValue;
  }

  host::Host app;
  const std::string scene;
};

}  // namespace bench_support
