// The file step: the target file from the chooser, a new scene or an update
// of an existing one, the creator and version texts, the write.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "export/ExportSteps.h"
#include "host/Filing.h"
#include "materials/DocumentBlocks.h"
#include "materials/TableForMode.h"
#include "support/RecordStore.h"
#include "tests/fixtures/ChildProcess.h"
#include "tests/fixtures/TestHost.h"

namespace {

namespace fs = std::filesystem;
using SlvKit::ISlvMgr;
using testing_support::TempDir;

// A file that is missing reads as an empty string, so tests that care about the difference check
// for existence as well.
std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

SlvKit::TSlvComPtr<ISlvMgr> NewManager() {
  SlvKit::TSlvComPtr<ISlvMgr> m;
  ISlvMgr::newSlvMgr(m.put(), SlvKit::eVersionSLV50, nullptr);
  return m;
}

// The scene in a file, or an empty holder when it does not read.
SlvKit::TSlvComPtr<ISlvMgr> ReadScene(const fs::path& p) {
  // The stream's file must hold a whole scene: when read fails, the half-filled manager is
  // dropped, so a test can take an empty holder as "no valid scene".
  SlvKit::TSlvComPtr<ISlvMgr> m = NewManager();
  SlvKit::CSlvFileReadStream in(p.c_str());
  if (!m->read(in, 0)) m.reset();
  return m;
}

void WriteScene(ISlvMgr& m, const fs::path& p) {
  SlvKit::CSlvFileWriteStream out(p.c_str());
  m.write(out, 0);
}

// A table that refuses the export, in a chosen mode.
class UnfitTable : public tabShader {
 public:
  // The mode is not fixed here. A test gives it through SetDataTS, because the result code for a
  // refused table depends on it.
  UnfitTable() : tabShader(false) {}
  bool IsOkForExport() override { return false; }
};

// Records what the file step told the chooser; answers from the host's queue.
class RecordingChooser : public VCOMImpl<IFileChooser> {
 public:
  // The record lives outside the chooser, since the chooser is created inside the step and the
  // test looks only after the step has returned. The two flags tell a default that was never set
  // from one set to an empty text.
  struct Seen {
    bool hasName = false, hasFolder = false;
    std::string name, folder, type, dialog;
  };
  RecordingChooser(host::Host& h, Seen& seen) : fHost(h), fSeen(seen) {}
  VCOMError SetDefaultFileName(const TXString& name) override {
    fSeen.hasName = true;
    fSeen.name = name.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError SetFileType(const TXString& type) override {
    fSeen.type = type.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError SetDefaultFolder(IFolderIdentifier* folder) override {
    TXString path;
    // A null folder is recorded as no folder, with an empty path.
    fSeen.hasFolder = folder != nullptr;
    if (folder) folder->GetFullPath(path);
    fSeen.folder = path.ToUTF8();
    return kVCOMError_NoError;
  }
  VCOMError RunOpenDialog() override { return Run("open"); }
  VCOMError RunSaveDialog() override { return Run("save"); }
  VCOMError GetSelectedFile(Sint32 index, IFileIdentifier** out) override {
    // There is one selection at most. It is missing before a dialog has run, after a cancel, and
    // when the dialog was accepted with an empty path.
    if (index != 0 || fChosen.empty()) return kVCOMError_Failed;
    IFileIdentifier* file = host::NewFileIdentifier(fHost);
    file->SetFullPath(TXString(fChosen));
    // The caller receives a reference of its own, to be released by it.
    file->AddRef();
    *out = file;
    return kVCOMError_NoError;
  }

 private:
  VCOMError Run(const char* dialog) {
    fSeen.dialog = dialog;
    // An empty queue counts as a cancel. A cancel entry is not taken off the queue, only an
    // accepted choice is, so a cancel at the front answers every later dialog too.
    if (fHost.fileChoices().empty() || fHost.fileChoices().front().cancel) return kVCOMError_Failed;
    fChosen = fHost.fileChoices().front().path;
    fHost.fileChoices().pop_front();
    return kVCOMError_NoError;
  }
  host::Host& fHost;
  Seen& fSeen;
  std::string fChosen;
};

// Each test starts with one settings and one run record in the globals. Restart swaps them for
// fresh ones within a test, while the host, with its alerts and its queue of choices, and the
// folder live on.
class TargetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    host.doc().NewObject(kLayerType, "Design", nullptr);
    Begin(new tabShader(false));
  }
  void TearDown() override { End(); }

  // A fresh settings and run record, as the export run leaves them for this
  // step.
  void Begin(tabShader* table) {
    // Begin takes ownership of the table, which End deletes. The manager is new as well, so
    // anything found in run->manager later was put there by the step.
    settings = std::make_unique<TExportSettings>();
    settings->table = table;
    settings->NewFileMode = 1;
    run = std::make_unique<TExportRun>();
    run->scale = run->scaleKey = 1;
    run->progressStep = 1;
    run->manager = NewManager();
    Global = settings.get();
    gExp = run.get();
  }
  void End() {
    // SetUp can stop before Begin, and TearDown still runs then; the check keeps End from reaching
    // through an empty pointer. The table goes first because only the settings know it.
    if (settings) delete settings->table;
    settings.reset();
    run.reset();
    Global = nullptr;
    gExp = nullptr;
  }
  // The default argument is evaluated at each call, so every Restart without an argument gets a
  // table of its own.
  void Restart(tabShader* table = new tabShader(false)) {
    End();
    Begin(table);
  }
  void Choose(const fs::path& p) { host.app.fileChoices().push_back({false, p.string()}); }
  void RecordChooser() {
    // Takes the place of the host's own chooser. Each request makes a new object, and all of them
    // write into the same chooserSeen.
    host.app.RegisterInterface(IID_FileChooser, [this](host::Host& h) -> ISdkUnknown* {
      return new RecordingChooser(h, chooserSeen);
    });
  }

  // A scene to update: geometry with one face, two lights, a camera.
  fs::path ExistingScene() {
    // The file has the same name on every call, so a call replaces the scene an earlier one left.
    // The three points (0,1,2), (1,1,2) and (2,1,2) carry the single face.
    SlvKit::TSlvComPtr<ISlvMgr> m = NewManager();
    SlvKit::ISlvGeometry* g = m->objects()->add(-1);
    g->identity()->setName("Model");
    for (int i = 0; i < 3; ++i) *g->points()->add(-1) = SlvKit::SlvVec3{double(i), 1, 2};
    SlvKit::ISlvFace* f = g->faces()->add(-1);
    for (std::uint32_t i = 0; i < 3; ++i) *f->indices()->add(-1) = i;
    // The update test recognises these lights by the prefix "Old", so another light added here has
    // to follow it.
    m->lights()->add(-1)->identity()->setName("Old1");
    m->lights()->add(-1)->identity()->setName("Old2");
    m->cameras()->add(-1)->identity()->setName("MyCam");
    m->layers()->add(-1)->identity()->setName("Theirs");
    fs::path p = dir.path / "existing.slv";
    WriteScene(*m, p);
    return p;
  }

  testing_support::TestHost host;
  TempDir dir;
  std::unique_ptr<TExportSettings> settings;
  std::unique_ptr<TExportRun> run;
  RecordingChooser::Seen chooserSeen;
  // A block for tests that build a real table with NewTabShader. As a member of the fixture it
  // outlives the table, which TearDown deletes before the members are destroyed.
  DataTabShader block = [] {
    DataTabShader b{};
    b.Version = kDataTabShaderVersion;
    b.ShaderInfo = kModeFillFore;
    b.IgnoredKey = -1;
    return b;
  }();
};

TEST_F(TargetFileTest, ChooserIsPreparedFromTheDocumentsFile) {
  struct Case {
    const char* name;
    bool newFile;
    std::string documentFile;
    bool hasName;
    std::string defaultName, defaultFolder, dialog;
  } cases[] = {
      {"new file, document saved", true, "/plans/house.drn", true, "house.slv", "/plans", "save"},
      {"new file, name with two dots", true, "/plans/house.v2.drn", true, "house.v2.slv", "/plans", "save"},
      {"new file, document never saved", true, "", false, "", "", "save"},
      {"update, document saved", false, "/plans/house.drn", false, "", "", "open"},
  };
  RecordChooser();
  for (const Case& c : cases) {
    // The record is shared by all cases, so it is cleared to keep a name or folder of the previous
    // case from counting for this one.
    chooserSeen = {};
    host.doc().SetFilePath(c.documentFile);
    settings->NewFileMode = c.newFile;
    // A cancel ends the step right after the dialog with 0, so no file is needed and only the
    // preparation of the chooser is tested.
    host.app.fileChoices().push_back({true, ""});
    EXPECT_EQ(_DoExportSLV1(), 0) << c.name;
    EXPECT_EQ(chooserSeen.hasName, c.hasName) << c.name;
    EXPECT_EQ(chooserSeen.name, c.defaultName) << c.name;
    EXPECT_EQ(chooserSeen.hasFolder, !c.defaultFolder.empty()) << c.name;
    EXPECT_EQ(chooserSeen.folder, c.defaultFolder) << c.name;
    EXPECT_EQ(chooserSeen.type, "slv") << c.name;
    EXPECT_EQ(chooserSeen.dialog, c.dialog) << c.name;
  }
}

TEST_F(TargetFileTest, CancelOrNoFileEndTheStepWithoutWriting) {
  // Cancelling is a normal end and gives kExportDone. A dialog that was accepted but names no file
  // gives kExportRefused. Both hold for a new file and for an update.
  struct Case {
    const char* name;
    bool newFile;
    host::Host::FileChoice choice;
    Sint32 expected;
  } cases[] = {
      {"new file, cancelled", true, {true, ""}, kExportDone},
      {"new file, no file given", true, {false, ""}, kExportRefused},
      {"update, cancelled", false, {true, ""}, kExportDone},
      {"update, no file given", false, {false, ""}, kExportRefused},
  };
  for (const Case& c : cases) {
    Restart();
    settings->NewFileMode = c.newFile;
    host.app.fileChoices().push_back(c.choice);
    EXPECT_EQ(_DoExportSLV1(), c.expected) << c.name;
    // Looks at the manager itself, since a step that added geometry and then gave up would leave
    // no trace on the disk.
    EXPECT_EQ(run->manager->objects()->count(), 0) << c.name << ": the scene was touched";
    EXPECT_TRUE(fs::is_empty(dir.path)) << c.name;
  }
}

TEST_F(TargetFileTest, AnUnfitTableEndsTheStepBeforeAnyDialog) {
  struct Case {
    const char* name;
    Uint16 mode;
    Sint32 expected;
  } cases[] = {{"colour", kModeFillFore, kErrNameTooLong},
               {"class", kModeClass, kErrNameTooLong},
               {"texture", kModeTexture, kErrTextureNameTooLong}};
  DataTabShader block{};
  for (const Case& c : cases) {
    // The table reads its mode through the pointer it gets from SetDataTS, so the one block is set
    // anew before each table is made.
    block.ShaderInfo = c.mode;
    auto* table = new UnfitTable;
    table->SetDataTS(&block);
    Restart(table);
    // The queue is emptied first, so that exactly one entry left afterwards means no dialog took
    // the choice.
    host.app.fileChoices().clear();
    Choose(dir.path / "never.slv");
    EXPECT_EQ(_DoExportSLV1(), c.expected) << c.name;
    EXPECT_EQ(host.app.fileChoices().size(), 1u) << c.name << ": a dialog was run";
  }
}

TEST_F(TargetFileTest, NewFileGetsTheSlvExtension) {
  struct Case {
    const char* chosen;
    const char* written;
  } cases[] = {{"a.slv", "a.slv"}, {"b.txt", "b.slv"}, {"c", "c.slv"}, {"d.tar.gz", "d.tar.slv"}};
  // Only the last extension is replaced: "d.tar.gz" becomes "d.tar.slv", and "c", which has none,
  // gets one appended.
  for (const Case& c : cases) {
    Restart();
    Choose(dir.path / c.chosen);
    EXPECT_EQ(_DoExportSLV1(), 0) << c.chosen;
    EXPECT_TRUE(fs::is_regular_file(dir.path / c.written)) << c.chosen << " should give " << c.written;
    // The scene must exist under the corrected name alone, with nothing left behind under the name
    // that was chosen.
    if (std::string(c.chosen) != c.written) EXPECT_FALSE(fs::exists(dir.path / c.chosen)) << c.chosen;
  }
}

TEST_F(TargetFileTest, NewSceneHoldsGeometryLayerCameraAndInstance) {
  fs::path target = dir.path / "new.slv";
  Choose(target);
  ASSERT_EQ(_DoExportSLV1(), 0);

  SlvKit::TSlvComPtr<ISlvMgr> m = ReadScene(target);
  ASSERT_TRUE(m);
  ASSERT_EQ(m->objects()->count(), 1);
  ASSERT_EQ(m->layers()->count(), 1);
  ASSERT_EQ(m->cameras()->count(), 1);
  ASSERT_EQ(m->instances()->count(), 1);
  SlvKit::ISlvLayer* layer = m->layers()->get(0);
  SlvKit::ISlvInstance* instance = m->instances()->get(0);
  EXPECT_STREQ(layer->identity()->name(), "Layer1");
  EXPECT_STREQ(m->cameras()->get(0)->identity()->name(), "CAM1");
  EXPECT_STREQ(instance->identity()->name(), "DrawingExport");
  EXPECT_STREQ(instance->kind(), "ModelObject");
  // The parts of a scene refer to each other by id. The instance has to name this layer and this
  // geometry, and the camera has to list the layer as shown; equal counts alone would not reveal a
  // broken link.
  EXPECT_EQ(instance->layer(), layer->identity()->id());
  EXPECT_EQ(instance->reference()->id(), m->objects()->get(0)->identity()->id());
  SlvKit::ISlvList<SlvKit::SlvId>* shown = m->cameras()->get(0)->options()->layerIds();
  ASSERT_EQ(shown->count(), 1);
  EXPECT_EQ(*shown->get(0), layer->identity()->id());
  EXPECT_STREQ(m->infoCreator(), "Solvane Export 8");
}

TEST_F(TargetFileTest, NewFileThatCannotBeWrittenGives14) {
  const fs::path target = dir.path / "no such folder" / "new.slv";
  // The folder of the target does not exist, so the file cannot be created. The alert must carry
  // the path and the system's own reason.
  Choose(target);
  EXPECT_EQ(_DoExportSLV1(), kErrNewNotWritten);
  ASSERT_EQ(host.app.alerts().size(), 1u);
  EXPECT_EQ(host.app.alerts()[0],
            "The scene file could not be written: '" + target.string() + "': No such file or directory");
}

// A target that cannot take the scene is refused before the walk, with its
// code and an alert that names it and the reason; what was there is left as
// it was. No case may wait: each runs in a child under a short alarm.
TEST_F(TargetFileTest, UnusableTargetsAreRefusedAtOnceAndKept) {
  struct Case {
    const char* name;
    bool newFile;
    std::function<fs::path(const fs::path&)> plant;  // in the folder: the path to choose
    Sint32 expected;
    const char* reason;
  };
  auto fifo = [](const fs::path& d) {
    // Opening a FIFO normally blocks until the other end is opened, so a step that opened the
    // target without looking at its type would hang.
    mkfifo((d / "pipe.slv").c_str(), 0600);
    return d / "pipe.slv";
  };
  auto loop = [](const fs::path& d) {
    // Each link points at the other, so resolving either name never reaches a file.
    fs::create_symlink("b.slv", d / "a.slv");
    fs::create_symlink("a.slv", d / "b.slv");
    return d / "a.slv";
  };
  const Case cases[] = {
      {"new file, a FIFO", true, fifo, kErrNewNotWritten, "not a regular file"},
      {"update, a FIFO", false, fifo, kErrSceneUnreadable, "not a regular file"},
      {"new file, a folder's path", true, [](const fs::path& d) { return fs::path(d.string() + "/"); },
       kErrNewNotWritten, "no file name"},
      {"new file, the folder itself", true, [](const fs::path& d) { return d / "."; }, kErrNewNotWritten,
       "no file name"},
      {"update, a folder's path", false, [](const fs::path& d) { return fs::path(d.string() + "/"); },
       kErrSceneUnreadable, "no file name"},
      {"new file, a folder of that name", true,
       [](const fs::path& d) {
         fs::create_directory(d / "box.slv");
         return d / "box.slv";
       },
       kErrNewNotWritten, "Is a directory"},
      {"new file, a link loop", true, loop, kErrNewNotWritten, "Too many levels of symbolic links"},
      {"update, a link loop", false, loop, kErrSceneUnreadable, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    // Each case gets an empty folder of its own, so that the listings before and after show only
    // what was planted and what the step added or removed.
    const fs::path folder = dir.path / "case";
    fs::remove_all(folder);
    fs::create_directory(folder);
    const fs::path chosen = c.plant(folder);
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(folder)) before.push_back(e.path().filename().string());
    // The child reports through its exit code: 0 is success, 2 to 4 tell which check failed, and a
    // wrong result r comes back as 10 + r. What the child changes in the host does not reach the
    // parent, so each case starts without alerts.
    const int code = testing_support::RunInChild([&] {
      ::alarm(5);
      Restart();
      settings->NewFileMode = c.newFile;
      Choose(chosen);
      const Sint32 r = _DoExportSLV1();
      if (r != c.expected) return 10 + int(r);
      // A refusal has to come before the geometry is set up. For an update the count is 0 as well,
      // because the scene was never read.
      if (run->manager->objects()->count() != 0) return 2;  // the walk's set-up ran
      if (host.app.alerts().size() != 1) return 3;
      const std::string& alert = host.app.alerts()[0];
      // The alert must name the path as it was chosen, not a resolved one, together with the
      // reason.
      if (alert.find(chosen.string()) == std::string::npos || alert.find(c.reason) == std::string::npos) {
        std::fprintf(stderr, "alert: %s\n", alert.c_str());
        return 4;
      }
      return 0;
    });
    EXPECT_EQ(code, 0) << c.name << " (-1: it waited; 10 + the code it gave)";
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(folder)) after.push_back(e.path().filename().string());
    // The directory iterator gives no fixed order, so both lists are sorted before they are
    // compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << c.name;
  }
}

// A scene this user may not write is not replaced, though the folder would
// let the rename do it. Permissions do not bind root: as root this case runs
// again as nobody.
TEST_F(TargetFileTest, AWriteProtectedSceneIsRefusedAndKept) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  for (const bool newFile : {true, false}) {
    Restart();
    settings->NewFileMode = newFile;
    const fs::path target = ExistingScene();
    const std::string bytes = ReadBytes(target);
    // The file is read-only while its folder stays writable. Replacing a file by a rename needs
    // rights on the folder alone, so the step has to look at the file's own permission.
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    // Restart does not clear the host's alerts, so each round counts from the number it found.
    const size_t alerts = host.app.alerts().size();
    Choose(target);
    EXPECT_EQ(_DoExportSLV1(), newFile ? kErrNewNotWritten : kErrUpdateNotWritten) << newFile;
    EXPECT_EQ(ReadBytes(target), bytes) << newFile;
    ASSERT_EQ(host.app.alerts().size(), alerts + 1) << newFile;
    EXPECT_EQ(host.app.alerts().back(),
              "The scene file could not be written: '" + target.string() + "': Permission denied");
    // Checked for a new file only: an update has read the scene into the manager by then, so its
    // geometry is there in any case.
    if (newFile) EXPECT_EQ(run->manager->objects()->count(), 0) << "the walk ran";
    // The next round writes its scene to the same path, which would fail on the read-only file.
    fs::remove(target);
  }
}

// A dangling link chosen for a new scene: the scene is made where it points,
// the link stays.
TEST_F(TargetFileTest, ANewSceneThroughADanglingLinkIsMadeWhereItPoints) {
  const fs::path link = dir.path / "link.slv";
  // The target is relative and so resolves in the link's own folder, to a file that does not exist
  // yet.
  fs::create_symlink("real.slv", link);
  Choose(link);
  ASSERT_EQ(_DoExportSLV1(), 0);
  // Moving a finished file onto the chosen name would replace the link itself, so the step has to
  // write to the place it points at.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(ReadScene(dir.path / "real.slv"));
}

// The chooser gives no file whose name is not UTF-8: it would reach the step
// as another name (the byte as U+FFFD) and another file would be written.
TEST_F(TargetFileTest, AChosenNameThatIsNotUtf8IsRefused) {
  for (const bool newFile : {true, false}) {
    Restart();
    settings->NewFileMode = newFile;
    // The byte 0xE9 would start a three-byte character in UTF-8, but a full stop follows it, so
    // the name is not valid.
    const fs::path target = dir.path / "caf\xE9.slv";
    if (!newFile) WriteScene(*NewManager(), target);
    const std::string bytes = newFile ? "" : ReadBytes(target);
    Choose(target);
    EXPECT_EQ(_DoExportSLV1(), kExportRefused) << newFile;
    ASSERT_FALSE(host.app.alerts().empty());
    // The alert shows the bad byte as a written-out escape, which keeps the message readable and
    // lets the user recognise the file.
    EXPECT_NE(host.app.alerts().back().find("caf\\xe9.slv"), std::string::npos) << host.app.alerts().back();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    // The listing would also reveal a file made under the altered name, which a check of the
    // target alone would miss.
    EXPECT_EQ(names, newFile ? std::vector<std::string>{} : std::vector<std::string>{"caf\xE9.slv"}) << newFile;
    if (!newFile) EXPECT_EQ(ReadBytes(target), bytes);
    fs::remove(target);
  }
}

TEST_F(TargetFileTest, UnreadableSceneIsLeftUntouched) {
  // A valid scene serves as the source of the damaged ones, so that each differs from it in a
  // single way.
  std::string scene = ReadBytes(ExistingScene());
  std::string damagedHeader = scene;
  damagedHeader[20] = 1;  // a reserved header byte, so that the header's check fails
  // Two codes are kept apart: bytes whose header does not pass give kErrSceneFormat, while half of
  // a good scene passes that check, fails later in the reading and gives kErrSceneUnreadable.
  struct Case {
    const char* name;
    std::string bytes;
    Sint32 expected;
  } cases[] = {
      {"not a scene file", "plain text, not a scene\n", kErrSceneFormat},
      {"empty file", "", kErrSceneFormat},
      {"damaged header", damagedHeader, kErrSceneFormat},
      {"cut short after the header", scene.substr(0, scene.size() / 2), kErrSceneUnreadable},
  };
  for (const Case& c : cases) {
    Restart();
    settings->NewFileMode = 0;
    fs::path target = dir.path / "update.slv";
    WriteBytes(target, c.bytes);
    Choose(target);
    EXPECT_EQ(_DoExportSLV1(), c.expected) << c.name;
    EXPECT_EQ(ReadBytes(target), c.bytes) << c.name << ": the file changed";
  }

  Restart();
  settings->NewFileMode = 0;
  Choose(dir.path / "missing.slv");
  EXPECT_EQ(_DoExportSLV1(), kErrSceneUnreadable) << "missing file";
  // An update must not create the file it failed to find.
  EXPECT_FALSE(fs::exists(dir.path / "missing.slv"));
}

TEST_F(TargetFileTest, UpdateReplacesGeometryAndKeepsTheRest) {
  struct Case {
    const char* name;
    bool replaceLights;
    bool oldLightsKept;
  } cases[] = {{"ReplaceLights clear", false, true}, {"ReplaceLights set", true, false}};
  for (const Case& c : cases) {
    Restart();
    settings->NewFileMode = 0;
    // Decides whether the lights of the existing scene survive; the geometry is replaced in both
    // cases.
    settings->ReplaceLights = c.replaceLights;
    fs::path target = ExistingScene();
    Choose(target);
    ASSERT_EQ(_DoExportSLV1(), 0) << c.name;

    SlvKit::TSlvComPtr<ISlvMgr> m = ReadScene(target);
    ASSERT_TRUE(m) << c.name;
    ASSERT_EQ(m->objects()->count(), 1) << c.name;
    // The geometry object stays with its name and only its contents go. The document holds nothing
    // but an empty layer, so no new points or faces take their place.
    EXPECT_STREQ(m->objects()->get(0)->identity()->name(), "Model") << c.name;
    EXPECT_EQ(m->objects()->get(0)->points()->count(), 0) << c.name << ": old points stayed";
    EXPECT_EQ(m->objects()->get(0)->faces()->count(), 0) << c.name << ": old faces stayed";
    ASSERT_EQ(m->cameras()->count(), 1) << c.name;
    EXPECT_STREQ(m->cameras()->get(0)->identity()->name(), "MyCam") << c.name;
    EXPECT_EQ(m->layers()->count(), 1) << c.name;
    // The fixture's scene has no instance, and an update adds none, whereas a new scene gets one.
    EXPECT_EQ(m->instances()->count(), 0) << c.name;
    int oldLights = 0;
    for (int i = 0; i < m->lights()->count(); ++i)
      oldLights += std::string(m->lights()->get(i)->identity()->name()).rfind("Old", 0) == 0;
    EXPECT_EQ(oldLights, c.oldLightsKept ? 2 : 0) << c.name;
    // Without ReplaceLights the walk must add no lights, so the total is exactly the two old ones.
    // With it set, only the absence of the old lights is checked.
    if (!c.replaceLights) EXPECT_EQ(m->lights()->count(), 2) << c.name << ": the walk wrote lights";
    EXPECT_STREQ(m->infoCreator(), "Solvane Export 8") << c.name;
  }
}

// A failure before the walk starts writes nothing: the chosen file keeps its
// bytes (a scene updated, or one a new file would replace).
TEST_F(TargetFileTest, ASetUpThatFailsLeavesTheChosenFileAsItWas) {
  struct Case {
    const char* name;
    bool newFile;
    bool noProgress;   // the host gives no progress dialog
    bool noStore;      // the table's store cannot be made
  } cases[] = {
      {"update, no progress dialog", false, true, false},
      {"update, no table store", false, false, true},
      {"new file over a scene, no progress dialog", true, true, false},
  };
  for (const Case& c : cases) {
    // A real table is needed here, since the case without a store depends on the table trying to
    // make one.
    Restart(NewTabShader(&block, false));
    settings->NewFileMode = c.newFile;
    host.app.offerProgress = !c.noProgress;
    const fs::path target = ExistingScene();
    const std::string before = ReadBytes(target);
    Choose(target);
    // The gate refuses every allocation of the store, whatever its size.
    if (c.noStore) SetBddAllocGate([](size_t) { return false; });
    EXPECT_EQ(_DoExportSLV1(), kErrStore) << c.name;
    // The gate and the progress setting outlast the step, so both are put back before the next
    // case, which would otherwise fail for the wrong reason.
    SetBddAllocGate(nullptr);
    host.app.offerProgress = true;
    EXPECT_EQ(ReadBytes(target), before) << c.name << ": the chosen file changed";
  }
}

TEST_F(TargetFileTest, UpdateOfASceneWithoutGeometryGivesItOne) {
  // The scene is valid but holds no object at all, so the update has no geometry to empty and must
  // add one.
  SlvKit::TSlvComPtr<ISlvMgr> empty = NewManager();
  fs::path target = dir.path / "bare.slv";
  WriteScene(*empty, target);
  settings->NewFileMode = 0;
  Choose(target);
  EXPECT_EQ(_DoExportSLV1(), 0);
  SlvKit::TSlvComPtr<ISlvMgr> m = ReadScene(target);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->objects()->count(), 1);
}

// The creator text from a resource table laid over the plug-in's own.
void LayCreatorText(host::Host& app, const fs::path& root, const std::string& text) {
  // The folder and file names have to match those of the plug-in's own resources for the entry to
  // take effect. The text goes into the JSON as it is, so it must hold no quotes or backslashes.
  fs::path strings = root / "Solvane_Export_EN" / "Strings";
  fs::create_directories(strings);
  std::ofstream(strings / "11001 Texts.json") << "{\"21\": \"" << text << "\"}";
  app.resources().AddSearchRoot(root);
}

bool ValidUtf8(const std::string& s) {
  // The library's transcoder does the checking: it throws on malformed input, and the converted
  // text itself is not used.
  SlvKit::CSlvUtf8Transcoder check(SlvKit::eSlvUtf8);
  try {
    check.toUtf8(s.c_str());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(InfoStrings, CreatorIsUtf8OfAtMost63Bytes) {
  // The literal is split after \xA9 because a hex escape takes in all the hex digits that follow,
  // and the "a" of "ateur" is one.
  const std::string accented = "Cr\xC3\xA9" "ateur \xE2\x9C\x93";  // "Créateur ✓"
  // The buffer has 64 bytes, one of them for the terminating null, which leaves 63 for text. After
  // 62 letters one more byte fits; a two-byte character would need 64, so it is dropped whole and
  // 62 bytes remain.
  const std::string sixtyTwo(62, 'a');
  struct Case {
    const char* name;
    std::string resource, expected;
  } cases[] = {
      {"ASCII", "Solvane Export 8", "Solvane Export 8"},
      {"letters outside ASCII", accented, accented},
      {"63 bytes kept", sixtyTwo + "b", sixtyTwo + "b"},
      {"longer cut to 63", sixtyTwo + "bcd", sixtyTwo + "b"},
      {"cut before a split character", sixtyTwo + "\xC3\xA9", sixtyTwo},
  };
  for (const Case& c : cases) {
    // Each case has its own host, so that the search root laid by the previous case is gone.
    testing_support::TestHost host;
    TempDir dir;
    LayCreatorText(host.app, dir.path, c.resource);
    char creator[64], version[64];
    // Filled with a visible letter, so that bytes the call leaves unwritten do not pass for an end
    // of the text.
    std::memset(creator, 'x', sizeof creator);
    MakeInfoStrings(creator, version);
    EXPECT_EQ(std::string(creator), c.expected) << c.name;
    EXPECT_TRUE(ValidUtf8(creator)) << c.name;
  }
}

TEST(InfoStrings, VersionIsEmptyWithoutTheBundle) {
  testing_support::TestHost host;
  char creator[64], version[64];
  // Without this fill an untouched buffer could look empty by chance; the test wants the empty
  // text to be written.
  std::memset(version, 'x', sizeof version);
  MakeInfoStrings(creator, version);
  EXPECT_STREQ(version, "");
}

}  // namespace
