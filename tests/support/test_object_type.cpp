// Object types and parametric format names against the in-process host.
#include <gtest/gtest.h>

#include <string>

#include "host/Records.h"
#include "support/ObjectType.h"
#include "tests/fixtures/TestHost.h"

namespace {

using host::HostObject;
using testing_support::TestHost;

// Builds objects in an in-process host document, with the records that decide which format name is
// reported.
class ObjectTypeTest : public ::testing::Test {
 protected:
  // A plain record, when named, comes before the parametric one.
  HostObject* NewObject(Sint16 type, const std::string& parametricFormat, const std::string& plainFormat = "") {
    HostObject* o = host.doc().NewObject(type, "", layer);
    if (!plainFormat.empty()) {
      HostObject* format = host::FindRecordFormat(host.doc(), TXString(plainFormat));
      // An existing format of that name is reused, so several objects can carry records of one
      // format.
      host::AttachRecord(host.doc(), o, format ? format : host::NewRecordFormat(host.doc(), plainFormat));
    }
    // Attached last, so that a lookup which simply took the first record would return the plain
    // format and fail the test.
    if (!parametricFormat.empty()) host::AttachParametricRecord(host.doc(), o, parametricFormat);
    return o;
  }
  TestHost host;
  // Initialised from host, which must therefore stay declared above it.
  HostObject* layer = host.doc().NewObject(kLayerType, "Layer-1", nullptr);
};

// Type 86 is the one that yields a name. The wall and the group also hold a parametric record, yet
// their names must come back empty.
TEST_F(ObjectTypeTest, TypeAsTheHostGivesItAndFormatNameOnlyForPlugInObjects) {
  struct Case {
    const char* name;
    Sint16 type;
    const char* parametricFormat;  // what the host holds for the object
    const char* expectedName;
    const char* plainFormat = "";  // a record of it comes first
  };
  const Case cases[] = {
      {"design-layer viewport", 86, "NNA_DesignLayerViewport", "NNA_DesignLayerViewport"},
      {"plug-in object of another format", 86, "Door", "Door"},
      {"plug-in object without a parametric format", 86, "", ""},
      {"wall carrying a record", 68, "Wall Data", ""},
      {"group carrying a record", 11, "Group Data", ""},
      {"2D object", 3, "", ""},
      {"plug-in object with a plain record first", 86, "Window", "Window", "Inventory"},
      {"plug-in object with only a plain record", 86, "", "", "Inventory"},
  };
  for (const Case& c : cases) {
    HostObject* o = NewObject(c.type, c.parametricFormat, c.plainFormat);
    // Starts filled, so a call that leaves the name untouched fails even where an empty one is
    // expected.
    TXString name("stale text");
    Sint16 type = DV_GetObjectType(o->handle(), name);
    EXPECT_EQ(type, c.type) << c.name;
    EXPECT_EQ(name.ToUTF8(), c.expectedName) << c.name << ": type " << c.type << ", host format \""
                                             << c.parametricFormat << "\"";
  }
}

TEST_F(ObjectTypeTest, NoObjectGivesZeroAndAnEmptyName) {
  HostObject* gone = NewObject(kPluginObjectType, "NNA_DesignLayerViewport");
  // The handle is taken while the object still exists; after the deletion it stands for a stale
  // reference.
  MCObjectHandle goneHandle = gone->handle();
  ASSERT_TRUE(host.doc().DeleteObject(gone));

  // A null handle and a stale one must give the same answer, with the old text cleared.
  for (MCObjectHandle h : {MCObjectHandle(nullptr), goneHandle}) {
    TXString name("stale text");
    EXPECT_EQ(DV_GetObjectType(h, name), 0);
    EXPECT_TRUE(name.IsEmpty()) << name.ToUTF8();
  }
}

}  // namespace
