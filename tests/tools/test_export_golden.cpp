// The example drawing exported through slvhost, compared with its golden scene:
// everything slvdump prints (points, faces, shaders, camera, lights, ...), with
// ids left out, id references turned into the place of what they name
// ("layers/0"), and without the info texts, which carry the version. Numbers
// match to a relative 1e-9.
//
// After a deliberate change to the example drawing or to what the export
// writes, rewrite the golden and review its diff:
//   SLV_UPDATE_GOLDEN=1 ctest --test-dir build-test -R ExampleExport
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "tests/fixtures/RunCommand.h"
#include "tests/fixtures/TestHost.h"

namespace {

using Json = nlohmann::ordered_json;

const std::filesystem::path kDrawing = testing_support::SourceDir() / "examples" / "house.drawing.json";
const std::filesystem::path kGolden = testing_support::SourceDir() / "tests" / "fixtures" / "house.scene.json";

using testing_support::ReadWholeFile;

// Runs the command with its standard output into `out`; the exit status.
int RunTool(const std::string& command, const std::filesystem::path& out) {
  const int rc = std::system((command + " >'" + out.string() + "'").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Ids of the elements of the top-level lists, by where the element is.
std::map<std::string, std::string> PlacesOfIds(const Json& scene) {
  std::map<std::string, std::string> places;
  for (const auto& [list, items] : scene.items()) {
    if (!items.is_array()) continue;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].is_object() && items[i].contains("id") && items[i]["id"].is_string())
        places[items[i]["id"].get<std::string>()] = list + "/" + std::to_string(i);
  }
  return places;
}

Json Normalised(const Json& j, const std::map<std::string, std::string>& places) {
  if (j.is_object()) {
    Json out = Json::object();
    for (const auto& [key, value] : j.items())
      if (key != "id" && key != "info") out[key] = Normalised(value, places);
    return out;
  }
  if (j.is_array()) {
    Json out = Json::array();
    for (const Json& value : j) out.push_back(Normalised(value, places));
    return out;
  }
  if (j.is_string()) {
    auto it = places.find(j.get<std::string>());
    if (it != places.end()) return it->second;
  }
  return j;
}

// Arrays of plain values on one line, so that a point is one line of the file.
void Print(std::ostream& os, const Json& j, int indent) {
  const std::string pad(size_t(indent) + 2, ' ');
  const bool flat = j.is_array() && std::none_of(j.begin(), j.end(), [](const Json& v) { return v.is_structured(); });
  if (!j.is_structured() || j.empty()) {
    os << j.dump();
    return;
  }
  if (flat) {
    os << "[";
    for (size_t i = 0; i < j.size(); ++i) os << (i ? ", " : "") << j[i].dump();
    os << "]";
    return;
  }
  os << (j.is_object() ? "{\n" : "[\n");
  size_t n = 0;
  for (const auto& [key, value] : j.items()) {
    os << pad;
    if (j.is_object()) os << Json(key).dump() << ": ";
    Print(os, value, indent + 2);
    os << (++n < j.size() ? ",\n" : "\n");
  }
  os << std::string(size_t(indent), ' ') << (j.is_object() ? "}" : "]");
}

void Compare(const Json& want, const Json& got, const std::string& at, std::vector<std::string>& diffs) {
  if (want.is_number() && got.is_number()) {
    const double a = want.get<double>(), b = got.get<double>();
    if (std::abs(a - b) > 1e-9 * std::max({1.0, std::abs(a), std::abs(b)}))
      diffs.push_back(at + ": " + got.dump() + ", golden " + want.dump());
    return;
  }
  if (want.type() != got.type() || (!want.is_structured() && want != got)) {
    diffs.push_back(at + ": " + got.dump() + ", golden " + want.dump());
    return;
  }
  if (want.is_array()) {
    if (want.size() != got.size())
      diffs.push_back(at + ": " + std::to_string(got.size()) + " entries, golden " + std::to_string(want.size()));
    for (size_t i = 0; i < std::min(want.size(), got.size()); ++i)
      Compare(want[i], got[i], at + "/" + std::to_string(i), diffs);
  } else if (want.is_object()) {
    for (const auto& [key, value] : want.items()) {
      if (got.contains(key)) Compare(value, got[key], at + "/" + key, diffs);
      else diffs.push_back(at + "/" + key + ": missing");
    }
    for (const auto& [key, value] : got.items())
      if (!want.contains(key)) diffs.push_back(at + "/" + key + ": not in the golden");
  }
}

TEST(ExampleExport, MatchesTheGoldenScene) {
  testing_support::TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  // ReplaceLights, SelectedObjOnly, NewFileMode, export_all_colors, library version.
  ASSERT_EQ(RunTool(std::string("'") + SLVHOST + "' call '" + kDrawing.string() +
                    "' SLV_Export_8 true false true false 8 --save-as '" + (dir.path / "scene").string() + "'",
                dir.path / "code"),
            0);
  ASSERT_EQ(ReadWholeFile(dir.path / "code"), "0\n") << "the export's result code";
  ASSERT_EQ(RunTool(std::string("'") + SLVDUMP + "' '" + (dir.path / "scene.slv").string() + "'", dir.path / "dump"), 0);
  const Json dump = Json::parse(ReadWholeFile(dir.path / "dump"));
  const Json got = Normalised(dump, PlacesOfIds(dump));

  const char* update = std::getenv("SLV_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    std::ofstream out(kGolden, std::ios::binary);
    Print(out, got, 0);
    out << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << kGolden;
    std::cout << "rewrote " << kGolden << "\n";
    return;
  }

  const std::string golden = ReadWholeFile(kGolden);
  ASSERT_FALSE(golden.empty()) << "no golden at " << kGolden << "; make it with SLV_UPDATE_GOLDEN=1";
  std::vector<std::string> diffs;
  Compare(Json::parse(golden), got, "", diffs);
  std::string shown;
  for (size_t i = 0; i < std::min<size_t>(diffs.size(), 20); ++i) shown += "  " + diffs[i] + "\n";
  EXPECT_TRUE(diffs.empty()) << diffs.size() << " difference(s) from " << kGolden << ":\n"
                             << shown << "(SLV_UPDATE_GOLDEN=1 rewrites the golden after a deliberate change)";
}

}  // namespace
