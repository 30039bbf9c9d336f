// The interface contract that the export relies on: lists, ids, the manager's
// creation and lifetime, the pointer holder, texts and versions.
#include "SceneTestSupport.h"

#include <set>

namespace slvtest {
namespace {

TEST(SlvMgr, OnlyInterfaceVersion50GivesAManager) {
  // The pointer starts as a non-null dummy, so finding null after the refused call proves that the
  // call cleared it.
  ISlvMgr* m = reinterpret_cast<ISlvMgr*>(1);
  EXPECT_FALSE(ISlvMgr::newSlvMgr(&m, static_cast<EVersionSLV>(49), nullptr));
  EXPECT_EQ(nullptr, m);
  ASSERT_TRUE(ISlvMgr::newSlvMgr(&m, eVersionSLV50, nullptr));
  ASSERT_NE(nullptr, m);
  // Creation gives one reference and addRef() a second. The first release() leaves one, and the
  // last one at the end gives the manager up.
  m->addRef();
  m->release();
  m->objects()->add(-1);  // still alive after one of two releases
  m->release();
  // With nowhere to store the result, creation must report false and not write through the null
  // pointer.
  EXPECT_FALSE(ISlvMgr::newSlvMgr(nullptr, eVersionSLV50, nullptr));
}

TEST(SlvList, ElementListsGrowAndShrinkAtTheEndOnly) {
  auto m = newManager();
  ISlvList<ISlvLight>* lights = m->lights();
  EXPECT_EQ(nullptr, lights->get(0));
  EXPECT_FALSE(lights->remove(-1));
  ISlvLight* a = lights->add(-1);
  ISlvLight* b = lights->add(1);  // count() is also the end
  ASSERT_TRUE(a && b);
  // With two elements, the end is -1 or 2. Position 0 would insert before existing elements and 5
  // would leave a gap, so both are refused with null.
  EXPECT_EQ(nullptr, lights->add(0));
  EXPECT_EQ(nullptr, lights->add(5));
  EXPECT_EQ(nullptr, lights->get(-1));
  EXPECT_EQ(nullptr, lights->get(2));
  // Element 0 is not the last of two, so it stays. Removing index 1 works because it is the end at
  // that moment, and pointer a remains valid.
  EXPECT_FALSE(lights->remove(0));
  EXPECT_EQ(b, lights->get(1));
  EXPECT_TRUE(lights->remove(1));
  EXPECT_EQ(1, lights->count());
  EXPECT_EQ(a, lights->get(0));
  EXPECT_TRUE(lights->remove(-1));
  EXPECT_EQ(0, lights->count());
}

// The export keeps element and list pointers while it adds thousands more.
TEST(SlvList, ElementPointersSurviveGrowth) {
  auto m = newManager();
  ISlvGeometry* g = m->objects()->add(-1);
  ISlvFace* first = g->faces()->add(-1);
  ISlvList<std::uint32_t>* firstIndices = first->indices();
  // The face made before the loop is number 0, so value i sits in face i + 1. That is why face
  // 5000 must hold 4999.
  for (int i = 0; i < 5000; ++i) *g->faces()->add(-1)->indices()->add(-1) = std::uint32_t(i);
  *firstIndices->add(-1) = 42;
  EXPECT_EQ(first, g->faces()->get(0));
  EXPECT_EQ(42u, *g->faces()->get(0)->indices()->get(0));
  EXPECT_EQ(4999u, *g->faces()->get(5000)->indices()->get(0));
}

TEST(SlvList, ValueListsGiveZeroedStorage) {
  auto m = newManager();
  ISlvGeometry* g = m->objects()->add(-1);
  SlvVec3* p = g->points()->add(-1);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0.0, p->x + p->y + p->z);
  ISlvList<std::uint32_t>* idx = g->faces()->add(-1)->indices();
  // Each new slot must read 0 even though the slots before it have been filled. Slot 9 then keeps
  // 9 * 7 = 63.
  for (int i = 0; i < 10; ++i) {
    std::uint32_t* slot = idx->add(-1);
    ASSERT_NE(nullptr, slot);
    EXPECT_EQ(0u, *slot);
    *slot = std::uint32_t(i * 7);
  }
  EXPECT_EQ(63u, *idx->get(9));
  EXPECT_TRUE(idx->remove(-1));
  EXPECT_EQ(9, idx->count());
  EXPECT_EQ(nullptr, idx->get(9));
  SlvId* id = m->cameras()->add(-1)->options()->layerIds()->add(-1);
  ASSERT_NE(nullptr, id);
  EXPECT_TRUE(id->isNull());
}

TEST(SlvIdentity, EveryElementGetsItsOwnId) {
  auto m = newManager();
  auto other = newManager();
  std::set<std::string> seen;
  // The 16 raw bytes of the id form the set's key. The length is given explicitly because an id
  // may contain zero bytes, at which a C string would end. insert() reports false for a repeated
  // id.
  auto add = [&](ISlvIdentity* identity) {
    EXPECT_FALSE(identity->id().isNull());
    EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(identity->id().bytes), 16)).second);
  };
  // Seven ids per round make 14,000 in one set, so ids must differ across kinds of element and
  // across two managers, not just within one list.
  for (int i = 0; i < 2000; ++i) {
    add(m->objects()->add(-1)->identity());
    add(m->layers()->add(-1)->identity());
    add(m->cameras()->add(-1)->identity());
    add(m->lights()->add(-1)->identity());
    add(m->instances()->add(-1)->identity());
    add(m->propertiesManager()->add(-1)->identity());
    add(other->layers()->add(-1)->identity());
  }
}

TEST(SlvIdentity, NamesAreCopied) {
  auto m = newManager();
  ISlvIdentity* id = m->layers()->add(-1)->identity();
  EXPECT_STREQ("", id->name());
  std::string name = "Layer1";
  id->setName(name.c_str());
  // Changing the caller's buffer must not reach the stored name. A null name, below, resets it to
  // empty.
  name[0] = 'X';
  EXPECT_STREQ("Layer1", id->name());
  id->setName(nullptr);
  EXPECT_STREQ("", id->name());
}

TEST(SlvGeometry, SharesTheScenesShaderList) {
  auto m = newManager();
  // Asking a geometry for its own shader list gives null, which tells the caller to use the
  // manager's list.
  EXPECT_EQ(nullptr, m->objects()->add(-1)->propertiesManager());
  EXPECT_NE(nullptr, m->propertiesManager());
}

TEST(SlvCamera, NullCoordinatesLeaveTheValue) {
  auto m = newManager();
  ISlvCamera* c = m->cameras()->add(-1);
  const double p[3] = {1, 2, 3};
  c->setPosition(p);
  // A null array is ignored: z is still 3 from the call before, not reset to 0.
  c->setPosition(nullptr);
  EXPECT_EQ(3.0, c->position().z);
  EXPECT_FALSE(c->committed());
  c->commit();
  EXPECT_TRUE(c->committed());
}

TEST(TSlvComPtr, ThrowsWhenUsedEmpty) {
  TSlvComPtr<ISlvMgr> empty;
  EXPECT_FALSE(empty);
  // Both ways of reaching the manager, -> and *, must throw on an empty holder instead of
  // following a null pointer.
  EXPECT_THROW(empty->objects(), std::logic_error);
  EXPECT_THROW(*empty, std::logic_error);
}

TEST(TSlvComPtr, CopiesShareOneManager) {
  TSlvComPtr<ISlvMgr> a = newManager();
  ISlvLayer* layer = a->layers()->add(-1);
  TSlvComPtr<ISlvMgr> b = a;
  a.reset();
  EXPECT_EQ(layer, b->layers()->get(0));  // b's reference keeps it alive (ASan would see a use after free)
  // Moving hands the reference over, so b becomes empty and c alone keeps the manager with its one
  // layer.
  TSlvComPtr<ISlvMgr> c = std::move(b);
  EXPECT_FALSE(b);
  EXPECT_EQ(1, c->layers()->count());
}

TEST(CSlvUtf8Transcoder, MacRomanBecomesUtf8) {
  CSlvUtf8Transcoder t(0);
  // One Mac Roman byte can become two or three in UTF-8: 8E gives C3 A9, and DB gives E2 82 AC for
  // the euro sign.
  EXPECT_EQ("Caf\xC3\xA9 \xE2\x80\xA2 \xE2\x82\xAC \xEF\xA3\xBF \xCB\x87", t.toUtf8("Caf\x8E \xA5 \xDB \xF0 \xFF"));
  EXPECT_EQ("plain ASCII", t.toUtf8("plain ASCII"));
  EXPECT_EQ("", t.toUtf8(""));
  // With an explicit length, the zero byte is part of the text and does not end it.
  EXPECT_EQ(std::string("a\0b", 3), t.toUtf8("a\0b", 3));
}

TEST(CSlvUtf8Transcoder, ThrowsWhenItCannot) {
  EXPECT_THROW(CSlvUtf8Transcoder(7), std::invalid_argument);
  EXPECT_THROW(CSlvUtf8Transcoder(0).toUtf8(nullptr), std::invalid_argument);
  CSlvUtf8Transcoder utf8(eSlvUtf8);
  EXPECT_EQ("\xE2\x82\xAC", utf8.toUtf8("\xE2\x82\xAC"));
  // In order: a byte that never occurs in UTF-8, an overlong form, an encoded surrogate, a cut
  // sequence, and a value above U+10FFFF. Here they throw and are not replaced.
  for (const char* bad : {"\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF4\x90\x80\x80"})
    EXPECT_THROW(utf8.toUtf8(bad), std::invalid_argument) << bad;
}

// The first and last code points of each sequence length and around the
// surrogates pass as they are; the forms just beyond them do not.
TEST(CSlvUtf8Transcoder, Utf8AtTheEdgesOfWellFormed) {
  CSlvUtf8Transcoder utf8(eSlvUtf8);
  for (const char* good : {"\x7F", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
                           "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "a\xC3\xA9z"})
    EXPECT_EQ(good, utf8.toUtf8(good)) << good;
  // Among these, E0 9F BF and F0 8F BF BF are overlong forms one step below the shortest valid
  // ones, and C3 28 has a plain character where a continuation byte belongs.
  for (const char* bad : {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF", "\xF5\x80\x80\x80",
                          "\xF0\x90\x80", "\xC3\x28", "a\xE2\x82"})
    EXPECT_THROW(utf8.toUtf8(bad), std::invalid_argument) << bad;
}

TEST(SlvMgr, SetInfoConvertsMacRoman) {
  auto m = newManager();
  // The literal is split after 8E because 'a' is also a hex digit and would otherwise be read as
  // part of the escape.
  m->setInfo("Cr\x8E" "ateur", "8.0", eSlvMacRoman);
  EXPECT_STREQ("Cr\xC3\xA9" "ateur", m->infoCreator());
  EXPECT_STREQ("8.0", m->infoVersion());
  m->setInfo(nullptr, nullptr);
  EXPECT_STREQ("", m->infoCreator());
  // 9 is not a known encoding, so the call throws even though both texts are plain ASCII.
  EXPECT_THROW(m->setInfo("a", "b", 9), std::invalid_argument);
}

TEST(CSlvVersion, TextAndCurrent) {
  EXPECT_EQ("1.0", CSlvVersion::current().toString());
  CSlvVersion v;
  // The two parts are separate whole numbers, not a decimal fraction: minor 13 prints as "2.13"
  // and ranks after minor 2.
  v.set(2, 13);
  EXPECT_EQ(2, v.majorVersion());
  EXPECT_EQ(13, v.minorVersion());
  EXPECT_EQ("2.13", v.toString());
}

}  // namespace
}  // namespace slvtest
