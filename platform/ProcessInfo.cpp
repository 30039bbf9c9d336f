/*
 * Reports the system version and the application's name. A version set by the program comes first,
 * then the environment variable, then the kernel release from uname. The name comes from the main
 * bundle's information, else from the executable's file name.
 */
#include "platform/ProcessInfo.h"

#include <sys/utsname.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/Bundle.h"
#include "platform/MainBundle.h"

namespace platform {
namespace {

constexpr const char* kBundleNameKey = "name";

std::mutex gLock;
std::optional<std::string> gProduct;
std::optional<std::string> gVersionText;

std::string KernelRelease() {
  struct utsname names;
  if (uname(&names) != 0) return {};
  return names.release;
}

// "6.1.0" of "6.1.0-18-amd64": digits and the points between them.
std::string LeadingVersion(const std::string& release) {
  // A point counts only when a digit follows, so "6.1.-rc" gives "6.1", and text without a leading
  // digit gives an empty version.
  size_t n = 0;
  while (n < release.size() &&
         (std::isdigit(static_cast<unsigned char>(release[n])) ||
          (release[n] == '.' && n + 1 < release.size() && std::isdigit(static_cast<unsigned char>(release[n + 1])))))
    ++n;
  return release.substr(0, n);
}

std::optional<std::string> ConfiguredProduct() {
  {
    std::lock_guard<std::mutex> guard(gLock);
    // Even an empty text set by the program counts as configured, whereas an empty variable is
    // ignored.
    if (gProduct) return gProduct;
  }
  const char* env = std::getenv("SLV_SYSTEM_VERSION");
  if (env && *env) return std::string(env);
  return std::nullopt;
}

}  // namespace

std::string SystemProductVersion() {
  if (auto configured = ConfiguredProduct()) return *configured;
  return LeadingVersion(KernelRelease());
}

std::string OperatingSystemVersionString() {
  {
    // The lock must end with this block: ConfiguredProduct takes the same mutex, which is not
    // recursive.
    std::lock_guard<std::mutex> guard(gLock);
    if (gVersionText) return *gVersionText;
  }
  if (auto configured = ConfiguredProduct()) return "Version " + *configured;
  std::string release = KernelRelease();
  // Release "6.1.0-18-amd64" reads "Version 6.1.0 (Build 6.1.0-18-amd64)".
  return "Version " + LeadingVersion(release) + " (Build " + release + ")";
}

void SetSystemVersion(std::optional<std::string> productVersion, std::optional<std::string> versionString) {
  std::lock_guard<std::mutex> guard(gLock);
  // nullopt removes an override, and the next source answers again.
  gProduct = std::move(productVersion);
  gVersionText = std::move(versionString);
}

std::string ApplicationName() {
  const Bundle* main = RegisterLoadedBundle(MainBundlePath());
  if (const std::string* name = main->GetInfoString(kBundleNameKey); name && !name->empty()) return *name;
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.filename().string();
}

}  // namespace platform
