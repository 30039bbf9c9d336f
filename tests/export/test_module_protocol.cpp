// The plug-in as the host sees it: loaded with dlopen from its bundle.
#include <gtest/gtest.h>

#include <fstream>

#include "export/FunctionLibrary.h"
#include "host/Module.h"
#include "tests/fixtures/TestHost.h"

namespace {

using testing_support::BundleDir;

// Gives a test its own host and a freshly loaded module. `module` is declared after `app`, so it
// is destroyed first, while the host it was loaded into still exists. Keep that order.
class ModuleProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    module = host::PluginModule::Load(app, BundleDir(), error);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests below use `module`
    // without a null check.
    ASSERT_NE(module, nullptr) << error;
  }
  host::Host app;
  std::unique_ptr<host::PluginModule> module;
};

// An interface id that must differ from the library's own. The tests pass it where the module is
// expected to decline.
constexpr SdkIID kOtherIID = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};

TEST_F(ModuleProtocol, StartUpRegistersTheLibraryWithTheModuleVersion) {
  EXPECT_EQ(app.lastModuleVersion(), 2700);
  EXPECT_EQ(module->ModuleVersion(), 2700);
  EXPECT_EQ(module->resourceId(), "Solvane_Export_EN");
  // Stops the test here on an empty list, since the next checks index entry 0.
  ASSERT_FALSE(app.registrations().empty());
  EXPECT_EQ(app.registrations()[0].iid, SolvaneLib::IID_SolvaneFunctionLibrary);
  EXPECT_EQ(app.registrations()[0].category, IID_VSFunctionsExtensionCategory);
}

TEST_F(ModuleProtocol, ActionResults) {
  ISdkUnknown* none = nullptr;
  const SdkIID& lib = SolvaneLib::IID_SolvaneFunctionLibrary;
  EXPECT_EQ(module->Main(kModuleAction_GetVersion, nullptr, nullptr), 32);
  // The 12 says that the id was recognised, not that something was released: it comes back even
  // with a null interface pointer. The foreign id below gets 0 with the same null pointer.
  EXPECT_EQ(module->Main(kModuleAction_ReleaseInterface, &lib, &none), 12);  // nothing held
  EXPECT_EQ(module->Main(kModuleAction_ReleaseInterface, &kOtherIID, &none), 0);
  EXPECT_EQ(module->Main(-7, &lib, &none), 0);

  // A marker address that is compared but never dereferenced. Creation answers 0 both for a
  // foreign id and on success, so the result cannot tell the two apart; what tells them apart is
  // whether the out pointer was written. A null start value would hide a stray write of null.
  ISdkUnknown* untouched = reinterpret_cast<ISdkUnknown*>(0x1);
  EXPECT_EQ(module->Main(kModuleAction_CreateInterface, &kOtherIID, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<ISdkUnknown*>(0x1));

  ISdkUnknown* made = nullptr;
  EXPECT_EQ(module->Main(kModuleAction_CreateInterface, &lib, &made), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(static_cast<IExtension*>(made)->GetUniversalName(), "SLV_Library8");
  // Release also clears the caller's pointer, so `made` cannot be used after this call.
  EXPECT_EQ(module->Main(kModuleAction_ReleaseInterface, &lib, &made), 12);
  EXPECT_EQ(made, nullptr);
}

TEST_F(ModuleProtocol, RoutineTable) {
  const auto& routines = module->routines();
  ASSERT_EQ(routines.size(), 2u);
  EXPECT_EQ(routines[0].name, "SLV_Export_8");
  EXPECT_EQ(routines[0].category, "Miscellaneous");
  EXPECT_EQ(routines[0].description, "Solvane export for SLV 8.");
  // Expected names and type codes in call order. The comparison is by position, so swapping two
  // parameters fails even when the set of names is unchanged.
  const std::vector<std::pair<std::string, Sint16>> params = {{"ReplaceLights", 16}, {"SelectedObjOnly", 16},
                                                              {"NewFileMode", 16},   {"export_all_colors", 16},
                                                              {"vers_cslv", 1}};
  // Must hold before the loop, which indexes the module's table by the length of the expected one.
  ASSERT_EQ(routines[0].params.size(), params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    EXPECT_EQ(routines[0].params[i].name, params[i].first);
    EXPECT_EQ(routines[0].params[i].type, params[i].second);
  }
  EXPECT_EQ(routines[0].resultType, kVSType_LongInt);
  EXPECT_EQ(routines[1].name, "Check_SLV_Export_8");
  EXPECT_TRUE(routines[1].params.empty());
  EXPECT_EQ(routines[1].resultType, kVSType_Boolean);
}

TEST_F(ModuleProtocol, CheckRoutineAnswersTrueAndTouchesNothing) {
  VSArgValue result;
  std::string error;
  // Taken before the call and compared at the end: an equal count shows that answering the check
  // made no counted call into the host, which the unchanged document alone would not prove.
  Uint64 calls = app.callCount();
  ASSERT_TRUE(module->Call("Check_SLV_Export_8", {}, result, error)) << error;
  EXPECT_EQ(result.type, kVSType_Boolean);
  EXPECT_TRUE(result.boolValue);
  EXPECT_FALSE(app.document().changed());
  EXPECT_TRUE(app.document().header()->auxList().empty());
  EXPECT_EQ(app.callCount(), calls);
}

TEST_F(ModuleProtocol, IndexesOutsideTheTableAreIgnored) {
  // The table has two routines, so 0 and 1 are valid. -1 lies just below the range, 2 is the first
  // index past it, and 3 and 1000 lie further out.
  for (Sint32 index : {-1, 2, 3, 1000}) {
    VSFunctionArgs args;
    // A bad index is not reported as an error. The caller can notice it just by the result, whose
    // type stays kVSType_None.
    EXPECT_EQ(module->CallIndex(index, args), kVCOMError_NoError);
    EXPECT_EQ(args.result.type, kVSType_None) << "index " << index;
  }
}

TEST_F(ModuleProtocol, UnknownRoutineNameAndWrongArgumentCountAreErrors) {
  VSArgValue result;
  std::string error;
  // Differs from the registered name in letter case alone, so the lookup by name is
  // case-sensitive.
  EXPECT_FALSE(module->Call("check_slv_export_8", {}, result, error));
  EXPECT_NE(error.find("no routine"), std::string::npos);
  // The name is right but the routine has no parameters, so one argument is already too many.
  EXPECT_FALSE(module->Call("Check_SLV_Export_8", {VSArgValue()}, result, error));
}

TEST_F(ModuleProtocol, TheHostKnowsAndCallsTheRoutinesItsModulesRegistered) {
  ISDK* sdk = app.mainService();
  EXPECT_TRUE(sdk->LibraryRoutineExists(TXString("SLV_Export_8")));
  EXPECT_TRUE(sdk->LibraryRoutineExists(TXString("Check_SLV_Export_8")));
  EXPECT_FALSE(sdk->LibraryRoutineExists(TXString("SLV_Export_7")));
  VSFunctionArgs check;
  ASSERT_TRUE(sdk->CallLibraryRoutine(TXString("Check_SLV_Export_8"), check, 0));
  EXPECT_EQ(check.result.type, kVSType_Boolean);
  EXPECT_TRUE(check.result.boolValue);
  // A call that does not match the routine's table is not made.
  VSArgValue extra;
  VSFunctionArgs wrong;
  // `params` is a plain pointer to the local `extra`, which therefore has to outlive the call.
  wrong.params = &extra;
  wrong.paramCount = 1;
  EXPECT_FALSE(sdk->CallLibraryRoutine(TXString("Check_SLV_Export_8"), wrong, 0));

  // A test's own routines stand beside the modules' and come first.
  bool ownCalled = false;
  // The assignment yields true, so this one expression both records the call and reports success
  // to the host.
  app.libraryRoutines()["Check_SLV_Export_8"] = [&](VSFunctionArgs&) { return ownCalled = true; };
  app.libraryRoutines()["SLV_Export_7"] = [](VSFunctionArgs&) { return true; };
  EXPECT_TRUE(sdk->LibraryRoutineExists(TXString("SLV_Export_7")));
  VSFunctionArgs own;
  EXPECT_TRUE(sdk->CallLibraryRoutine(TXString("Check_SLV_Export_8"), own, 0));
  // Needed as well as the true result, because the module's routine of the same name would also
  // have succeeded.
  EXPECT_TRUE(ownCalled);
  // The first lambda refers to the local `ownCalled`, while `app` belongs to the fixture and
  // outlives this body. Clearing the map keeps no routine with a dangling reference.
  app.libraryRoutines().clear();

  // Unloading takes the module's routines away from the host. `sdk` came from `app`, not from the
  // module, so it can still be asked.
  module.reset();
  EXPECT_FALSE(sdk->LibraryRoutineExists(TXString("SLV_Export_8")));
  VSFunctionArgs gone;
  EXPECT_FALSE(sdk->CallLibraryRoutine(TXString("SLV_Export_8"), gone, 0));
}

// Takes loading one obstacle further per step: no Info.json, an executable that does not exist, a
// path out of the bundle, and a library without the entry function. Load returns null in all four
// cases, so the error text is what tells them apart.
TEST(ModuleLoading, UnusableBundlesAreReportedWithTheReason) {
  testing_support::TempDir dir;
  host::Host app;
  std::string error;
  EXPECT_EQ(host::PluginModule::Load(app, dir.path, error), nullptr);
  EXPECT_NE(error.find("Info.json"), std::string::npos) << error;

  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before Load reads it. Opening it again later truncates the previous content.
  std::ofstream(dir.path / "Info.json") << R"({"executable": "missing.so"})";
  EXPECT_EQ(host::PluginModule::Load(app, dir.path, error), nullptr);
  EXPECT_NE(error.find("missing.so: cannot load the module"), std::string::npos) << error;

  // The expected reason concerns the location, not a failed load, so the path is judged before a
  // missing file could be reported.
  std::ofstream(dir.path / "Info.json") << R"({"executable": "../elsewhere.so"})";
  EXPECT_EQ(host::PluginModule::Load(app, dir.path, error), nullptr);
  EXPECT_NE(error.find("inside the bundle"), std::string::npos) << error;

  // This step needs a library that really loads, or it would stop at the same error as missing.so.
  std::filesystem::copy_file(SLV_EMPTY_MODULE, dir.path / "empty.so");
  std::ofstream(dir.path / "Info.json") << R"({"executable": "empty.so"})";
  EXPECT_EQ(host::PluginModule::Load(app, dir.path, error), nullptr);
  EXPECT_NE(error.find("no entry function plugin_module_main"), std::string::npos) << error;
}

TEST(ArgumentParsing, TextsPerParameterType) {
  struct Case {
    const char* text;
    Sint16 type;
    bool ok;
    const char* shown;
  };
  // The numbers sit at the limits of their types. A 16-bit integer takes -32768 but not 32768, and
  // a 32-bit one still takes 2147483647. "12x" shows that trailing characters spoil a number, and
  // the empty text shows that nothing is not read as zero.
  const Case cases[] = {
      {"true", kVSType_Boolean, true, "true"},  {"0", kVSType_Boolean, true, "false"},
      {"yes", kVSType_Boolean, false, ""},      {"8", kVSType_Integer, true, "8"},
      {"-32768", kVSType_Integer, true, "-32768"}, {"32768", kVSType_Integer, false, ""},
      {"12x", kVSType_LongInt, false, ""},      {"2147483647", kVSType_LongInt, true, "2147483647"},
      {"", kVSType_LongInt, false, ""},
  };
  for (const Case& c : cases) {
    VSArgValue v;
    std::string error;
    EXPECT_EQ(host::ParseArgument(c.text, c.type, v, error), c.ok) << '"' << c.text << "\" " << error;
    // `shown` is the value formatted back, not the input: "0" as a boolean comes back as "false".
    // Refused texts have no value to format.
    if (c.ok) EXPECT_EQ(host::FormatValue(v), c.shown);
  }
}

}  // namespace
