/*
 * Finds the first place where two documents differ by walking both in step. FirstDifference makes
 * a Differ for one call; Run compares the document-wide tables first, then the header and the
 * top-level objects, where Objects and Lists call each other down the tree. The shared result is
 * set through Check alone, which keeps the first place it is given, and the loops stop once it is
 * set. Size checks come before the loops that index both sides, so the order of the checks
 * matters.
 */
#include <string>

#include "host/Document.h"
#include "host/Records.h"

namespace host {
namespace {

// Compares two documents member by member; references between objects
// (definitions, break objects, classes, textures) compare by what they name,
// not by address. The first difference found is kept with its place.
class Differ {
 public:
  Differ(const Document& a, const Document& b) : fA(a), fB(b) {}

  // The file path and the changed flag take no part, so two documents kept in different files can
  // still be the same.
  std::string Run() {
    Check(fA.palette() == fB.palette(), "palette");
    const UnitsType &ua = fA.units(), &ub = fB.units();
    Check(ua.unitsPerInch == ub.unitsPerInch && ua.areaPerSquareInch == ub.areaPerSquareInch &&
              ua.scaleFactor == ub.scaleFactor && ua.unitKind == ub.unitKind,
          "units");
    Check(fA.textures().size() == fB.textures().size(), "textures");
    // Ok() has to be tested first: after unequal sizes it is false, which keeps the loop from
    // indexing fB's list past its end.
    for (size_t i = 0; Ok() && i < fA.textures().size(); ++i)
      Check(fA.textures()[i].name == fB.textures()[i].name && fA.textures()[i].index == fB.textures()[i].index,
            "textures/" + std::to_string(i));
    Check(fA.classes().size() == fB.classes().size(), "classes");
    for (size_t i = 0; Ok() && i < fA.classes().size(); ++i) {
      const HostClass &ca = fA.classes()[i], &cb = fB.classes()[i];
      Check(ca.id == cb.id && ca.name == cb.name && ca.visibility == cb.visibility && Same(ca.colors, cb.colors) &&
                TextureName(fA, ca.texture) == TextureName(fB, cb.texture),
            "classes/" + std::to_string(i));
    }
    Variables(fA.programVariables(), fB.programVariables(), "programVariables");
    // The map is compared as a whole, so the place does not say which setting differs, whereas
    // Variables adds the key.
    Check(fA.realSettings() == fB.realSettings(), "realSettings");
    const HostView &va = fA.view(), &vb = fB.view();
    Check(va.pageBounds.top == vb.pageBounds.top && va.pageBounds.left == vb.pageBounds.left &&
              va.pageBounds.bottom == vb.pageBounds.bottom && va.pageBounds.right == vb.pageBounds.right &&
              va.center == vb.center && va.matrix == vb.matrix,
          "view");
    Check(fA.exportPossible == fB.exportPossible, "exportPossible");
    Check(fA.planarRefs() == fB.planarRefs(), "planarRefs");
    // activeLayer() falls back to the first layer, so a document with its first layer set and one
    // with no layer set compare as the same.
    Check(PathOf(fA, fA.activeLayer()) == PathOf(fB, fB.activeLayer()), "activeLayer");
    if (Ok()) Objects(*fA.header(), *fB.header(), "header");
    Lists(fA.topLevel(), fB.topLevel(), "objects");
    return fDifference;
  }

 private:
  bool Ok() const { return fDifference.empty(); }
  // The condition is computed before the call even when a difference is already known, so it must
  // be valid to evaluate then too. Whatever relies on an earlier check having passed belongs in a
  // loop or branch that tests Ok().
  void Check(bool same, const std::string& place) {
    if (Ok() && !same) fDifference = place;
  }

  static bool Same(const ObjectColorType& a, const ObjectColorType& b) {
    return a.fillFore == b.fillFore && a.fillBack == b.fillBack && a.penFore == b.penFore && a.penBack == b.penBack;
  }

  // An index without a texture gives an empty name, so two such indexes compare equal whatever
  // their numbers are.
  static std::string TextureName(const Document& d, InternalIndex index) {
    const HostTexture* t = d.FindTexture(index);
    return t ? t->name : std::string();
  }
  // An ID without a class keeps its number: 7 gives "#7", so two unknown classes are the same only
  // when their IDs are equal.
  static std::string ClassName(const Document& d, InternalIndex id) {
    const HostClass* c = d.FindClass(id);
    if (c) return c->name;
    std::string unknown = std::to_string(id);
    unknown.insert(unknown.begin(), '#');
    return unknown;
  }

  // Where an object sits: its indexes from the top level down, through
  // members (m) and auxiliary objects (a).
  static std::string PathOf(const Document& d, const HostObject* o) {
    if (!o) return "none";
    std::string path;
    // The path is built from the object upwards, each step put in front. Data object 1 of member 0
    // of top-level object 2 gives "/a1", then "/m0/a1", then "/m2/m0/a1". The guard ends the walk
    // after 1000 steps should the parent links form a ring.
    for (int guard = 0; o && guard < 1000; ++guard) {
      if (o == d.header()) return "header" + path;
      const std::vector<HostObject*>* list = nullptr;
      char kind = 'm';
      // An owner takes precedence over a parent, both here and in the step upwards below; the two
      // must agree, or the index would belong to another list than the one the walk goes on from.
      if (o->owner()) {
        list = &o->owner()->auxList();
        kind = 'a';
      } else {
        list = o->parent ? &o->parent->children : &d.topLevel();
      }
      // A linear search, as the sibling index stored in the object is only a hint. An object that
      // is not in the list gets the list's size as its index.
      size_t i = 0;
      while (i < list->size() && (*list)[i] != o) ++i;
      std::string step = std::to_string(i);
      step.insert(step.begin(), kind);
      step.insert(step.begin(), '/');
      path.insert(0, step);
      o = o->owner() ? o->owner() : o->parent;
    }
    return path;
  }

  static bool SameValue(const TVariableBlock& a, const TVariableBlock& b) {
    // The types must match before a value is read, since the type of a alone chooses the getter
    // used on both.
    if (a.GetType() != b.GetType()) return false;
    switch (a.GetType()) {
      case TVariableBlock::kReal: return a.GetReal() == b.GetReal();
      case TVariableBlock::kWorldPt:
      case TVariableBlock::kWorldPt3: return a.GetWorldPt3() == b.GetWorldPt3();
      case TVariableBlock::kString: return a.GetTXString() == b.GetTXString();
      case TVariableBlock::kHandle: return true;  // only meaningful while the host runs
      default: return a.GetLong() == b.GetLong();
    }
  }

  template <class Key>
  void Variables(const std::map<Key, TVariableBlock>& a, const std::map<Key, TVariableBlock>& b,
                 const std::string& place) {
    Check(a.size() == b.size(), place);
    // Both maps are sorted by key, so equal maps pair up entry by entry. Only ia is tested against
    // its end; the size check above makes that enough for ib.
    for (auto ia = a.begin(), ib = b.begin(); Ok() && ia != a.end(); ++ia, ++ib)
      Check(ia->first == ib->first && SameValue(ia->second, ib->second), place + "/" + std::to_string(ia->first));
  }

  static bool SamePolygons(const std::vector<HostPolygon>& a, const std::vector<HostPolygon>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].vertices != b[i].vertices || a[i].closed != b[i].closed) return false;
    return true;
  }

  void Records(const HostRecordData* a, const HostRecordData* b, const std::string& place) {
    // Passes when both are null or both are set. After that, testing a alone is enough to know
    // that b can be read.
    Check(!a == !b, place);
    if (!Ok() || !a) return;
    Check(a->parametric == b->parametric && a->hidden == b->hidden && a->fields.size() == b->fields.size(),
          place + "/format");
    for (size_t i = 0; Ok() && i < a->fields.size(); ++i) {
      const HostField &fa = a->fields[i], &fb = b->fields[i];
      bool choices = fa.choices.size() == fb.choices.size();
      // Unequal list sizes leave choices false, so the loop is not entered; the first unequal
      // choice ends it.
      for (size_t k = 0; choices && k < fa.choices.size(); ++k)
        choices = fa.choices[k].value == fb.choices[k].value && fa.choices[k].text == fb.choices[k].text;
      Check(fa.id == fb.id && fa.name == fb.name && fa.style == fb.style && SameValue(fa.defaultValue, fb.defaultValue) &&
                fa.flag == fb.flag && fa.numStyle == fb.numStyle && fa.accuracy == fb.accuracy && choices,
            place + "/fields/" + std::to_string(i));
    }
    Variables(a->values, b->values, place + "/values");
  }

  // Compares one pair of objects and all that hangs on them, adding the part to the place: for
  // "objects/0", another mesh gives "objects/0/mesh" and other bytes in its second data object
  // "objects/0/aux/1/bytes". The object's own parts come before its data objects and children, so
  // a difference in the parent is reported ahead of one below it.
  void Objects(const HostObject& a, const HostObject& b, const std::string& place) {
    Check(a.type == b.type && a.name == b.name && a.uniqueId == b.uniqueId, place);
    Check(ClassName(fA, a.classId) == ClassName(fB, b.classId), place + "/class");
    Check(a.visibility == b.visibility && a.selected == b.selected, place + "/visibility");
    Check(Same(a.colors, b.colors) && a.fillColorByClass == b.fillColorByClass &&
              a.penColorByClass == b.penColorByClass && a.fillPattern == b.fillPattern &&
              a.fillPatByClass == b.fillPatByClass && a.penPattern == b.penPattern &&
              a.penPatByClass == b.penPatByClass && a.lineWeight == b.lineWeight &&
              a.lineWeightByClass == b.lineWeightByClass,
          place + "/attributes");
    Check(a.textures().size() == b.textures().size(), place + "/textures");
    for (auto ia = a.textures().begin(), ib = b.textures().begin(); Ok() && ia != a.textures().end(); ++ia, ++ib)
      Check(ia->first == ib->first && TextureName(fA, ia->second) == TextureName(fB, ib->second),
            place + "/textures/" + std::to_string(ia->first));
    Variables(a.variables(), b.variables(), place + "/variables");
    Check(a.vertices == b.vertices && a.closed == b.closed, place + "/vertices");
    Check(PathOf(fA, a.definition()) == PathOf(fB, b.definition()), place + "/definition");
    Check(a.symbolDefinitionType() == b.symbolDefinitionType(), place + "/symbolDefinitionType");
    Check(a.matrix() == b.matrix() && a.hasModelMatrix() == b.hasModelMatrix(), place + "/matrix");
    Check(SamePolygons(a.mesh(), b.mesh()), place + "/mesh");
    Check(a.projection() == b.projection() && a.layerScale() == b.layerScale(), place + "/projection");
    const HostWall &wa = a.wall(), &wb = b.wall();
    // The number of breaks is part of this check, which lets the loop below index both lists.
    Check(wa.start == wb.start && wa.end == wb.end && wa.width == wb.width && wa.heights[0] == wb.heights[0] &&
              wa.heights[1] == wb.heights[1] && wa.heights[2] == wb.heights[2] && wa.heights[3] == wb.heights[3] &&
              wa.breaks.size() == wb.breaks.size(),
          place + "/wall");
    for (size_t i = 0; Ok() && i < wa.breaks.size(); ++i) {
      const HostWallBreak &ba = wa.breaks[i], &bb = wb.breaks[i];
      Check(ba.type == bb.type && ba.position == bb.position && ba.height == bb.height &&
                ba.capOffsets[0] == bb.capOffsets[0] && ba.capOffsets[1] == bb.capOffsets[1] &&
                PathOf(fA, ba.object) == PathOf(fB, bb.object),
            place + "/wall/breaks/" + std::to_string(i));
    }
    Check(a.extrudeBottom() == b.extrudeBottom() && a.extrudeTop() == b.extrudeTop(), place + "/extrude");
    Check(a.planarRef() == b.planarRef(), place + "/planarRef");
    // The bytes are the whole block, so a difference in the host part counts as well as one in the
    // plug-in's part.
    Check(a.tag() == b.tag() && a.bytes() == b.bytes(), place + "/bytes");
    Records(a.recordData().get(), b.recordData().get(), place + "/records");
    Lists(a.auxList(), b.auxList(), place + "/aux");
    Lists(a.children, b.children, place + "/children");
  }

  // Pairs objects by position: the same objects in another order are a difference, and so is one
  // inserted ahead of the rest.
  void Lists(const std::vector<HostObject*>& a, const std::vector<HostObject*>& b, const std::string& place) {
    Check(a.size() == b.size(), place);
    for (size_t i = 0; Ok() && i < a.size(); ++i) Objects(*a[i], *b[i], place + "/" + std::to_string(i));
  }

  const Document& fA;
  const Document& fB;
  // Empty means that nothing has differed yet. A place given to Check must therefore not be empty,
  // or the difference would go unnoticed.
  std::string fDifference;
};

}  // namespace

std::string FirstDifference(const Document& a, const Document& b) { return Differ(a, b).Run(); }

}  // namespace host
