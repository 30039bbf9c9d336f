/*
 * Fills a Document from a parsed JSON tree, checking each value's kind and its range or count
 * where it has one, and stops at the first fault with an exception that names its place. ReadRoot
 * drives the work: textures come before the classes that name them, both come before the objects,
 * and links between objects are settled last. Textures, classes and objects may also be read ahead
 * of the tree. Such objects wait under a parent outside the document, and ReadRoot moves them to
 * their real parents where the tree holds a mark in their stead. That works only if marks and
 * waiting objects come in the same order, which AllPlaced and AttachRead check by count.
 */
#include "host/DrawingFileDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "host/Base64.h"
#include "host/RecordFile.h"
#include "platform/Utf8.h"

namespace host::drawing_file {

// Builds messages such as "a.json: at /units: expected an object" and throws on every call. An
// empty place stands for the root and is shown as "/". Place and problem go through
// AppendPrintable because both can hold keys or texts taken from the file; the file name is added
// as it is.
void FailAt(const std::string& file, const std::string& place, const std::string& problem) {
  std::string message = file + ": at ";
  platform::utf8::AppendPrintable((place.empty() ? "/" : place) + ": " + problem, message);
  throw DrawingFileError(message);
}

class DocumentReader::Impl {
 public:
  // The document is held by reference and must outlive the reader. It is filled as reading goes
  // on, so an exception midway leaves it with whatever was read until then, and the caller has to
  // discard it.
  Impl(const std::string& fileName, Document& doc) : fFile(fileName), fDoc(doc) {}

  // The order of the steps matters more than the order of the members in the file. A class looks
  // up its texture, an object its class and textures, and the active layer is sought among the
  // objects, so each of these must already be in the document when it is named.
  void ReadRoot(const Json& root) {
    Object(root, "", kRootMembers);
    // A format member that is not a text compares unequal too, so it gets the same message as a
    // wrong name.
    if (!root.contains("format") || root["format"] != kFormatName)
      Fail("/format", std::string("expected \"") + kFormatName + "\"; this is not a drawing file");
    // The range is wide on purpose: a version above kFormatVersion passes here and gets the
    // clearer message about a newer format below, while 0 or a negative one is simply out of
    // range.
    int version = Int(Member(root, "", "version"), "/version", 1, std::numeric_limits<int>::max());
    if (version > kFormatVersion)
      Fail("/version", "format version " + std::to_string(version) + " is newer than this host reads (" +
                           std::to_string(kFormatVersion) + ")");
    if (root.contains("header")) {
      const Json& header = root["header"];
      Object(header, "/header", kHeaderMembers);
      if (header.contains("data")) ReadData(header["data"], "/header/data", fDoc.header());
    }
    if (root.contains("palette")) ReadPalette(root["palette"], "/palette");
    if (root.contains("units")) ReadUnits(root["units"], "/units");
    // Skipped when ResourcesAhead has already read the list; a second reading would refuse the
    // first texture as a duplicate name.
    if (root.contains("textures") && !fTexturesAhead) ReadTextures(root["textures"], "/textures");
    if (root.contains("classes") && !fClassesAhead) ReadClasses(root["classes"], "/classes");
    if (root.contains("programVariables"))
      EachKeyed(root["programVariables"], "/programVariables", "expected an object",
                [&](const std::string& key, const Json& v, const std::string& at) {
                  fDoc.programVariables()[Selector(key, at)] = Variable(v, at);
                });
    if (root.contains("realSettings"))
      EachKeyed(root["realSettings"], "/realSettings", "expected an object",
                [&](const std::string& key, const Json& v, const std::string& at) {
                  fDoc.realSettings()[Selector(key, at)] = Real(v, at);
                });
    if (root.contains("view")) ReadView(root["view"], "/view");
    if (root.contains("planarRefs"))
      EachKeyed(root["planarRefs"], "/planarRefs", "expected an object of identifier to matrix",
                [&](const std::string& key, const Json& v, const std::string& at) {
                  fDoc.planarRefs()[PlaneId(key, at)] = Matrix(v, at);
                });
    if (root.contains("exportPossible")) fDoc.exportPossible = Bool(root["exportPossible"], "/exportPossible");
    if (root.contains("recordFormats")) ReadRecordFormats(root["recordFormats"], "/recordFormats", fFile, fDoc);
    if (root.contains("objects")) ReadObjects(root["objects"], "/objects", nullptr, 0);
    // Must follow the objects, since a definition is found among the top-level objects and may
    // stand after the object that uses it. Objects read ahead have their definitions settled here
    // as well.
    ResolveDefinitions();
    // An absent activeLayer leaves the document's own choice alone, but a name that matches no
    // top-level layer is a fault.
    if (root.contains("activeLayer")) {
      std::string name = String(root["activeLayer"], "/activeLayer");
      HostObject* layer = nullptr;
      for (HostObject* o : fDoc.topLevel())
        if (o->type == kLayerType && o->name == name) layer = o;
      if (!layer) Fail("/activeLayer", "no layer named \"" + name + "\"");
      fDoc.SetActiveLayer(layer);
    }
  }

 private:
  // Being noreturn, it lets methods such as Variable and ClassNamed end in a call to it with no
  // value to return.
  [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
    FailAt(fFile, place, problem);
  }

  // Refusing unknown members catches a misspelt optional one, which would otherwise be passed over
  // and leave its default in force without a word. Required members are not checked here; Member
  // does that.
  void Object(const Json& j, const std::string& place, std::initializer_list<const char*> allowed) const {
    if (!j.is_object()) Fail(place, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
      bool known = false;
      for (const char* name : allowed) known = known || it.key() == name;
      if (!known) Fail(place + "/" + it.key(), "unknown member");
    }
  }

  // Each member of the object map at place to read(key, value, its place).
  template <class Read>
  void EachKeyed(const Json& map, const std::string& place, const char* expected, Read read) const {
    if (!map.is_object()) Fail(place, expected);
    for (auto it = map.begin(); it != map.end(); ++it) read(it.key(), it.value(), place + "/" + it.key());
  }

  // The library's const operator[] needs the key to be present, so the test has to come before the
  // access. The reference points into j and lives no longer than it.
  const Json& Member(const Json& j, const std::string& place, const char* name) const {
    if (!j.contains(name)) Fail(place + "/" + name, "missing");
    return j[name];
  }

  // Returns the value if it lies within lo to hi, both included, so that callers can narrow the
  // result without losing anything. A number written with a fraction, even 1.0, is held as
  // floating point and refused.
  long long Int(const Json& j, const std::string& place, long long lo, long long hi) const {
    if (!j.is_number_integer()) Fail(place, "expected an integer");
    // Above the signed range the library holds an unsigned value, which must
    // not wrap into the range.
    bool inRange;
    long long v = 0;
    // The parser holds every non-negative integer as unsigned, so ordinary values take this branch
    // as well. With the range -1 to 2, 18446744073709551615 cast directly would become -1 and
    // pass; compared as unsigned with 2 it is refused.
    if (j.is_number_unsigned()) {
      const unsigned long long u = j.get<unsigned long long>();
      // A negative hi would turn into a huge unsigned number in the cast, so it is ruled out
      // first.
      inRange = hi >= 0 && u <= static_cast<unsigned long long>(hi);
      if (inRange) v = static_cast<long long>(u);
      inRange = inRange && v >= lo;
    } else {
      v = j.get<long long>();
      inRange = v >= lo && v <= hi;
    }
    if (!inRange) Fail(place, "out of range " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

  // Integers are accepted as well: 3 is read as 3.0.
  double Real(const Json& j, const std::string& place) const {
    if (!j.is_number()) Fail(place, "expected a number");
    return j.get<double>();
  }

  bool Bool(const Json& j, const std::string& place) const {
    if (!j.is_boolean()) Fail(place, "expected true or false");
    return j.get<bool>();
  }

  std::string String(const Json& j, const std::string& place) const {
    if (!j.is_string()) Fail(place, "expected a text");
    return j.get<std::string>();
  }

  // Turns an object key into a number, as JSON keys are texts. "12a" leaves end on the "a" and is
  // refused; an empty key leaves nothing at end, so it needs its own test. For a number too large
  // for long, strtol returns the nearest limit of long, which still lies outside the range.
  Sint16 Selector(const std::string& key, const std::string& place) const {
    char* end = nullptr;
    long v = std::strtol(key.c_str(), &end, 10);
    if (key.empty() || *end || v < -32768 || v > 32767) Fail(place, "a key here is a number from -32768 to 32767");
    return Sint16(v);
  }

  // The count must match exactly, so callers can index the result up to count - 1 without a
  // further check.
  std::vector<double> Numbers(const Json& j, const std::string& place, size_t count) const {
    if (!j.is_array() || j.size() != count) Fail(place, "expected a list of " + std::to_string(count) + " numbers");
    std::vector<double> v(count);
    for (size_t i = 0; i < count; ++i) {
      // Real is called only for its exception: the element is known not to be a number. The place
      // text is thus put together only for a faulty element and not for each one in a long list.
      if (!j[i].is_number()) Real(j[i], place + "/" + std::to_string(i));
      v[i] = j[i].get<double>();
    }
    return v;
  }

  // The type text decides both the range check and which TVariableBlock constructor is used, so
  // the casts to Sint16, Sint32 and char are needed to pick the right one. For example, type
  // "short" with the value 40000 fails at the value's place, as it is above 32767.
  TVariableBlock Variable(const Json& j, const std::string& place) const {
    Object(j, place, kVariableMembers);
    std::string type = String(Member(j, place, "type"), place + "/type");
    const Json& v = Member(j, place, "value");
    std::string at = place + "/value";
    if (type == "boolean") return TVariableBlock(Bool(v, at));
    if (type == "short") return TVariableBlock(Sint16(Int(v, at, -32768, 32767)));
    if (type == "long") return TVariableBlock(Sint32(Int(v, at, INT32_MIN, INT32_MAX)));
    if (type == "char") return TVariableBlock(char(Int(v, at, -128, 127)));
    if (type == "real") return TVariableBlock(Real(v, at));
    if (type == "text") return TVariableBlock(TXString(String(v, at)));
    if (type == "point") {
      auto n = Numbers(v, at, 2);
      return TVariableBlock(WorldPt(n[0], n[1]));
    }
    if (type == "point3") {
      auto n = Numbers(v, at, 3);
      return TVariableBlock(WorldPt3(n[0], n[1], n[2]));
    }
    Fail(place + "/type", "unknown variable type \"" + type + "\" (boolean, short, long, char, real, text, point, point3)");
  }

  // Starts from a fresh ObjectColorType, and callers assign the whole result. If only penFore is
  // given, the other three therefore take that type's defaults and not what the object had before.
  ObjectColorType Colors(const Json& j, const std::string& place) const {
    Object(j, place, kColorsMembers);
    ObjectColorType c;
    auto get = [&](const char* name, ColorRef& out) {
      if (j.contains(name)) out = ColorRef(Int(j[name], place + "/" + name, 0, 65535));
    };
    get("fillFore", c.fillFore);
    get("fillBack", c.fillBack);
    get("penFore", c.penFore);
    get("penBack", c.penBack);
    return c;
  }

  // The new palette is built aside and replaces the document's in one assignment, so a bad colour
  // leaves the old one untouched. An empty list is refused. The limit of 65536 entries fits the
  // indexes 0 to 65535 that Colors accepts.
  void ReadPalette(const Json& list, const std::string& place) {
    if (!list.is_array() || list.empty() || list.size() > 65536) Fail(place, "expected a list of 1 to 65536 colours");
    std::vector<RGBColor> palette;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      if (!list[i].is_array() || list[i].size() != 3) Fail(at, "a colour is [red, green, blue], 0 to 65535 each");
      palette.push_back({Uint16(Int(list[i][0], at + "/0", 0, 65535)), Uint16(Int(list[i][1], at + "/1", 0, 65535)),
                         Uint16(Int(list[i][2], at + "/2", 0, 65535))});
    }
    fDoc.palette() = palette;
  }

  // Writes straight into the document's units; a member left out keeps the value that is already
  // there.
  void ReadUnits(const Json& j, const std::string& place) {
    Object(j, place, kUnitsMembers);
    UnitsType& u = fDoc.units();
    if (j.contains("unitsPerInch")) u.unitsPerInch = Real(j["unitsPerInch"], place + "/unitsPerInch");
    if (j.contains("areaPerSquareInch"))
      u.areaPerSquareInch = Real(j["areaPerSquareInch"], place + "/areaPerSquareInch");
    if (j.contains("scaleFactor")) u.scaleFactor = Real(j["scaleFactor"], place + "/scaleFactor");
    if (j.contains("unitKind")) u.unitKind = Sint16(Int(j["unitKind"], place + "/unitKind", -32768, 32767));
  }

  void ReadTextures(const Json& list, const std::string& place) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      Object(list[i], at, kTextureMembers);
      std::string name = String(Member(list[i], at, "name"), at + "/name");
      // The lookup also sees textures added earlier from this same list, so a repeated name is
      // caught at its second entry. Names must be unique because classes and objects refer to
      // textures by name alone.
      if (name.empty() || fDoc.FindTextureByName(name)) Fail(at + "/name", "a texture needs a name of its own");
      fDoc.AddTexture(name);
    }
  }

  InternalIndex TextureNamed(const Json& j, const std::string& place) const {
    std::string name = String(j, place);
    const HostTexture* t = fDoc.FindTextureByName(name);
    if (!t) Fail(place, "no texture named \"" + name + "\"");
    return t->index;
  }

  InternalIndex ClassNamed(const Json& j, const std::string& place) {
    std::string name = String(j, place);
    if (const HostClass* c = fDoc.FindClassByName(name)) return c->id;
    Fail(place, "no class named \"" + name + "\"");
  }

  // Textures must be in the document by now, since a class names its texture and TextureNamed
  // fails on one that is not there yet.
  void ReadClasses(const Json& list, const std::string& place) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      const Json& item = list[i];
      Object(item, at, kClassMembers);
      std::string name = String(Member(item, at, "name"), at + "/name");
      if (name.empty()) Fail(at + "/name", "a class needs a name");
      bool known = fDoc.FindClassByName(name) != nullptr;
      // The None class is always there; the file may still give its settings.
      if (known && name != fDoc.FindClass(fDoc.noneClassId())->name) Fail(at + "/name", "a second class of this name");
      // This runs for the None class too, and so relies on AddClass giving the id of the class
      // already there. The pointer is fetched anew for each item and not kept across the next
      // AddClass.
      HostClass* c = fDoc.FindClass(fDoc.AddClass(name));
      if (item.contains("visibility")) c->visibility = Sint16(Int(item["visibility"], at + "/visibility", -1, 2));
      if (item.contains("colors")) c->colors = Colors(item["colors"], at + "/colors");
      if (item.contains("texture")) c->texture = TextureNamed(item["texture"], at + "/texture");
    }
  }

  // Serves both the document header and ordinary objects. Each owner may hold a tag once; the same
  // tag on another owner is no conflict.
  void ReadData(const Json& list, const std::string& place, HostObject* owner) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      const Json& item = list[i];
      Object(item, at, kDataMembers);
      OSType tag;
      if (!TagFromString(String(Member(item, at, "tag"), at + "/tag"), tag))
        Fail(at + "/tag", "a tag is exactly four characters");
      // Tested before the bytes are decoded, so a duplicate is reported at its tag and costs no
      // decoding.
      if (fDoc.FindDataObject(owner, tag)) Fail(at + "/tag", "a second data object with this tag");
      auto bytes = DecodeBase64(String(Member(item, at, "bytes"), at + "/bytes"));
      if (!bytes) Fail(at + "/bytes", "not base64");
      if (!fDoc.AttachData(owner, tag, *bytes)) Fail(at + "/bytes", "data object too large");
    }
  }

  // Being listed turns a flag on, and nothing here turns one off: an attribute left out keeps the
  // object's default, and one listed twice has no further effect.
  void ReadByClass(const Json& list, const std::string& place, HostObject* o) {
    if (!list.is_array()) Fail(place, "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      std::string what = String(list[i], at);
      bool* flag = what == "fillColor"    ? &o->fillColorByClass
                   : what == "penColor"   ? &o->penColorByClass
                   : what == "fillPattern" ? &o->fillPatByClass
                   : what == "penPattern" ? &o->penPatByClass
                   : what == "lineWeight" ? &o->lineWeightByClass
                                          : nullptr;
      if (!flag) Fail(at, "unknown attribute \"" + what + "\" (fillColor, penColor, fillPattern, penPattern, lineWeight)");
      *flag = true;
    }
  }

  // Reads one list of children, or the top level when parent is null and depth is 0. It and
  // ReadObject call each other, so the depth test here is what bounds the recursion for deeply
  // nested input.
  void ReadObjects(const Json& list, const std::string& place, HostObject* parent, size_t depth) {
    if (!list.is_array()) Fail(place, "expected a list");
    if (depth > kMaxDepth) Fail(place, "objects nested deeper than " + std::to_string(kMaxDepth));
    if (parent) {
      size_t count = 0;
      // A binary item is a mark, and its subtype holds the number of objects in its run. A mark
      // for 3 followed by one plain object gives a count of 4. Text parsed as JSON never yields a
      // binary value, so a file cannot hold a mark of its own.
      for (const Json& item : list) count += item.is_binary() ? size_t(item.get_binary().subtype()) : 1;
      parent->children.reserve(parent->children.size() + count);
    }
    size_t index = 0;  // in the file's list, where a mark stands for its run
    for (const Json& item : list) {
      // At the top level marks have no meaning: a binary item there goes on to ReadObject, which
      // refuses it as not being an object.
      if (item.is_binary() && parent) {
        // The index moves on with each object placed, so after a mark for 3 the next item is
        // reported as "/3", its true position in the file, although it is the second item of this
        // list.
        for (auto n = item.get_binary().subtype(); n > 0; --n, ++index) AttachRead(parent);
        continue;
      }
      ReadObject(item, place + "/" + std::to_string(index++), parent, depth, true);
    }
  }

 public:
  // The caller gives the depth the object has in the file, as the rules on layers depend on it and
  // the waiting parent says nothing about it. Passing false for named puts off registering the
  // name until AttachRead.
  void ReadAhead(const Json& item, const std::string& at, size_t depth) {
    ReadObject(item, at, &fWaiting, depth, false);
  }
  // The short way for objects with only simple members. On false the caller still has to have the
  // object read through the general overload. All tests come before NewObject and before anything
  // is moved out of p, so a refusal adds no object and leaves p intact.
  bool ReadAhead(PlainObject& p) {
    if (p.type == kLayerType) return false;  // misplaced: read the general way, which names the fault
    InternalIndex classId = fDoc.noneClassId();
    if (p.hasClass) {
      const HostClass* c = fDoc.FindClassByName(p.className);
      // An unknown class is not reported here, because no place in the file is at hand for the
      // message.
      if (!c) return false;
      classId = c->id;
    }
    HostObject* o = fDoc.NewObject(p.type, std::string(), &fWaiting);
    // Set directly and not passed to NewObject; AttachRead gives it to NameObject once the object
    // has its real parent.
    o->name = std::move(p.name);
    o->classId = classId;
    if (p.hasSelected) o->selected = p.selected;
    if (p.hasVertices) o->vertices = std::move(p.vertices);
    if (p.hasClosed) o->closed = p.closed;
    return true;
  }
  // Meant for after ReadRoot: false means that some object read ahead had no mark in the tree and
  // still hangs outside the document.
  bool AllPlaced() const { return fPlaced == fWaiting.children.size(); }
  // Returns false if this list was read before, leaving the document unchanged. Any key other than
  // "textures" is taken as classes. A classes list that names textures can be read ahead only
  // after the textures.
  bool ResourcesAhead(const std::string& key, const Json& list) {
    bool& done = key == "textures" ? fTexturesAhead : fClassesAhead;
    if (done) return false;
    done = true;
    if (key == "textures") ReadTextures(list, "/textures");
    else ReadClasses(list, "/classes");
    return true;
  }

 private:
  // The objects read ahead come in the file's order, as their marks do.
  void AttachRead(HostObject* parent) {
    // Fails when marks stand for more objects than were read ahead, or when the next one no longer
    // has the waiting parent.
    if (fPlaced >= fWaiting.children.size() || fWaiting.children[fPlaced]->parent != &fWaiting)
      Fail("/", "damaged read-ahead");
    HostObject* o = fWaiting.children[fPlaced];
    o->parent = parent;
    // Taken before the push, when the size equals the position the object is about to get: with
    // two children there already it becomes 2.
    o->siblingIndex = parent->children.size();
    parent->children.push_back(o);
    if (!o->name.empty()) fDoc.NameObject(o, o->name);
    // Placed objects stay in the waiting list too; this counter alone tells where the next mark
    // continues.
    ++fPlaced;
  }

  // Creates the object under parent and fills it member by member. Structural faults, such as a
  // wrong type for the depth or a member foreign to the type, are found before NewObject. Faults
  // in the values come later, when the object already exists.
  HostObject* ReadObject(const Json& item, const std::string& at, HostObject* parent, size_t depth, bool named) {
    {
      // One pass over the members finds them all and refuses unknown ones.
      const Json* m[std::size(kObjectMembers)] = {};
      if (!item.is_object()) Fail(at, "expected an object");
      // m holds, for each entry of kObjectMembers, a pointer to its value in item, or null if it
      // is absent. The later steps then test a slot and need no lookup by name.
      for (auto it = item.begin(); it != item.end(); ++it) {
        size_t k = 0;
        while (k < std::size(kObjectMembers) && kObjectMembers[k] != it.key()) ++k;
        if (k == std::size(kObjectMembers)) Fail(at + "/" + it.key(), "unknown member");
        m[k] = &it.value();
      }
      if (!m[ObjectSlot("type")]) Fail(at + "/type", "missing");
      int type = int(Int(*m[ObjectSlot("type")], at + "/type", kMinObjectType, kMaxObjectType));
      if (depth == 0 && type != kLayerType && type != kSymbolDefType)
        Fail(at, "an object of type " + std::to_string(type) +
                     " outside every layer; the top level holds layers (31) and symbol definitions (16)");
      if (depth > 0 && type == kLayerType) Fail(at, "a layer inside another object; layers stand at the top level");
      // Comes after the type is known and before any member is used, so the steps below need not
      // ask whether a member suits the type.
      TypeSpecificMembers(item, at, Sint16(type));
      std::string name = m[ObjectSlot("name")] ? String(*m[ObjectSlot("name")], at + "/name") : "";
      // The active layer and layer links name their layer.
      if (type == kLayerType && !fLayerNames.insert(name).second)
        Fail(m[ObjectSlot("name")] ? at + "/name" : at,
             name.empty() ? "a second layer without a name" : "a second layer named \"" + name + "\"");
      HostObject* o = fDoc.NewObject(Sint16(type), named ? name : std::string(), parent);
      if (!named) o->name = std::move(name);  // named, so given its unique ID, when placed
      if (m[ObjectSlot("class")]) o->classId = ClassNamed(*m[ObjectSlot("class")], at + "/class");
      if (m[ObjectSlot("visibility")]) o->visibility = Sint16(Int(*m[ObjectSlot("visibility")], at + "/visibility", -1, 2));
      if (m[ObjectSlot("selected")]) o->selected = Bool(*m[ObjectSlot("selected")], at + "/selected");
      if (m[ObjectSlot("colors")]) o->colors = Colors(*m[ObjectSlot("colors")], at + "/colors");
      if (m[ObjectSlot("byClass")]) ReadByClass(*m[ObjectSlot("byClass")], at + "/byClass", o);
      if (m[ObjectSlot("fillPattern")])
        o->fillPattern = Sint32(Int(*m[ObjectSlot("fillPattern")], at + "/fillPattern", INT32_MIN, INT32_MAX));
      if (m[ObjectSlot("penPattern")])
        o->penPattern = Sint32(Int(*m[ObjectSlot("penPattern")], at + "/penPattern", INT32_MIN, INT32_MAX));
      if (m[ObjectSlot("lineWeight")]) o->lineWeight = Sint16(Int(*m[ObjectSlot("lineWeight")], at + "/lineWeight", 0, 32767));
      if (m[ObjectSlot("textures")])
        EachKeyed(*m[ObjectSlot("textures")], at + "/textures", "expected an object of texture part to texture name",
                  [&](const std::string& key, const Json& v, const std::string& partAt) {
                    o->edit().textures[Selector(key, partAt)] = TextureNamed(v, partAt);
                  });
      if (m[ObjectSlot("variables")])
        EachKeyed(*m[ObjectSlot("variables")], at + "/variables", "expected an object of selector to variable",
                  [&](const std::string& key, const Json& v, const std::string& varAt) {
                    o->edit().variables[Selector(key, varAt)] = Variable(v, varAt);
                  });
      if (m[ObjectSlot("vertices")]) o->vertices = Vertices(*m[ObjectSlot("vertices")], at + "/vertices");
      if (m[ObjectSlot("closed")]) o->closed = Bool(*m[ObjectSlot("closed")], at + "/closed");
      // The definition may not have been read yet, so only its name is kept, along with the place
      // for a message in case nothing matches.
      if (m[ObjectSlot("definition")])
        fPendingDefinitions.push_back({o, String(*m[ObjectSlot("definition")], at + "/definition"), at + "/definition"});
      if (m[ObjectSlot("symbolDefinitionType")])
        o->edit().symbolDefinitionType = Sint16(Int(*m[ObjectSlot("symbolDefinitionType")], at + "/symbolDefinitionType", 0, 3));
      if (m[ObjectSlot("matrix")]) o->edit().matrix = Matrix(*m[ObjectSlot("matrix")], at + "/matrix");
      // Both matrix members fill the same field. This one is read second, so it would win over a
      // plain matrix, and it also sets the flag that tells the two apart.
      if (m[ObjectSlot("modelMatrix")]) {
        o->edit().matrix = Matrix(*m[ObjectSlot("modelMatrix")], at + "/modelMatrix");
        o->edit().hasModelMatrix = true;
      }
      if (m[ObjectSlot("mesh")]) ReadMesh(*m[ObjectSlot("mesh")], at + "/mesh", o);
      if (m[ObjectSlot("projection")]) o->edit().projection = Sint16(Int(*m[ObjectSlot("projection")], at + "/projection", 0, 32767));
      if (m[ObjectSlot("layerScale")]) o->edit().layerScale = Real(*m[ObjectSlot("layerScale")], at + "/layerScale");
      if (m[ObjectSlot("records")]) ReadRecords(*m[ObjectSlot("records")], at + "/records", fFile, fDoc, o);
      if (m[ObjectSlot("parametricFormat")])
        ReadParametricFormat(*m[ObjectSlot("parametricFormat")], at + "/parametricFormat", fFile, fDoc, o);
      if (m[ObjectSlot("extrude")]) {
        auto e = Numbers(*m[ObjectSlot("extrude")], at + "/extrude", 2);
        o->edit().extrudeBottom = e[0];
        o->edit().extrudeTop = e[1];
      }
      // 0 is accepted here, although PlaneId refuses it as a key of planarRefs.
      if (m[ObjectSlot("planarRef")])
        o->edit().planarRef = Int(*m[ObjectSlot("planarRef")], at + "/planarRef", 0, std::numeric_limits<Uint32>::max());
      if (m[ObjectSlot("data")]) ReadData(*m[ObjectSlot("data")], at + "/data", o);
      if (m[ObjectSlot("children")]) ReadObjects(*m[ObjectSlot("children")], at + "/children", o, depth + 1);
      // Symbol breaks name the wall's members, so they come after them.
      if (m[ObjectSlot("wall")]) ReadWall(*m[ObjectSlot("wall")], at + "/wall", o);
      return o;
    }
  }

  // Driven by the table: a member listed there is allowed only for its types, and a member not
  // listed there is allowed for every type.
  void TypeSpecificMembers(const Json& item, const std::string& place, Sint16 type) const {
    for (const TypeSpecificMember& r : kTypeSpecificMembers)
      if (item.contains(r.member) && std::find(r.types.begin(), r.types.end(), type) == r.types.end())
        Fail(place + "/" + r.member,
             "means nothing for an object of type " + std::to_string(type) + "; only " + r.users + " have it");
  }

  // {"rows": [[3 numbers] x 3], "offset": [x, y, z]}; both optional.
  TransformMatrix Matrix(const Json& j, const std::string& place) const {
    Object(j, place, kMatrixMembers);
    TransformMatrix m;
    if (j.contains("rows")) {
      const Json& rows = j["rows"];
      if (!rows.is_array() || rows.size() != 3) Fail(place + "/rows", "expected three rows of three numbers");
      for (size_t r = 0; r < 3; ++r) {
        auto v = Numbers(rows[r], place + "/rows/" + std::to_string(r), 3);
        for (size_t c = 0; c < 3; ++c) m.mat[r][c] = v[c];
      }
    }
    if (j.contains("offset")) {
      auto v = Numbers(j["offset"], place + "/offset", 3);
      m.offset = WorldPt3(v[0], v[1], v[2]);
    }
    return m;
  }

  std::vector<WorldPt3> Vertices(const Json& list, const std::string& place) const {
    if (!list.is_array()) Fail(place, "expected a list of [x, y, z]");
    // Tested before the reserve, so an overlong list is refused before memory is set aside for it.
    if (list.size() > kMaxVertices) Fail(place, VertexLimitProblem());
    std::vector<WorldPt3> out;
    out.reserve(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
      const Json& p = list[k];
      // The usual case is checked and read in place, without the temporary vector that Numbers
      // would build for each vertex. Numbers applies the same conditions, so it always throws when
      // called here and the reads below see three numbers.
      if (!p.is_array() || p.size() != 3 || !p[0].is_number() || !p[1].is_number() || !p[2].is_number()) {
        Numbers(p, place + "/" + std::to_string(k), 3);  // names the fault
      }
      out.emplace_back(p[0].get<double>(), p[1].get<double>(), p[2].get<double>());
    }
    return out;
  }

  // Polygons are added to the object's mesh in file order; closed and part keep the HostPolygon
  // defaults when they are left out.
  void ReadMesh(const Json& list, const std::string& place, HostObject* o) const {
    if (!list.is_array()) Fail(place, "expected a list of polygons");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/" + std::to_string(i);
      Object(list[i], at, kMeshPolygonMembers);
      HostPolygon p;
      p.vertices = Vertices(Member(list[i], at, "vertices"), at + "/vertices");
      if (list[i].contains("closed")) p.closed = Bool(list[i]["closed"], at + "/closed");
      if (list[i].contains("part")) p.part = Sint16(Int(list[i]["part"], at + "/part", 1, 32767));
      o->edit().mesh.push_back(std::move(p));
    }
  }

  TPlanarRefID PlaneId(const std::string& key, const std::string& place) const {
    char* end = nullptr;
    unsigned long long v = std::strtoull(key.c_str(), &end, 10);
    // strtoull accepts a minus sign and wraps the value, so "-18446744073709551615" would come out
    // as 1; hence the test on the first character. A number too large gives the highest unsigned
    // long long, which the upper limit refuses.
    if (key.empty() || *end || key[0] == '-' || v == 0 || v > std::numeric_limits<Uint32>::max())
      Fail(place, "a key here is a number from 1 to 4294967295");
    return TPlanarRefID(v);
  }

  // {"start": [x, y], "end": [x, y], "width", "heights": [4 numbers], "breaks": [...]}
  void ReadWall(const Json& j, const std::string& place, HostObject* o) const {
    Object(j, place, kWallMembers);
    HostWall& w = o->edit().wall;
    if (j.contains("start")) {
      auto p = Numbers(j["start"], place + "/start", 2);
      w.start = WorldPt(p[0], p[1]);
    }
    if (j.contains("end")) {
      auto p = Numbers(j["end"], place + "/end", 2);
      w.end = WorldPt(p[0], p[1]);
    }
    if (j.contains("width")) w.width = Real(j["width"], place + "/width");
    if (j.contains("heights")) {
      auto h = Numbers(j["heights"], place + "/heights", 4);
      for (size_t i = 0; i < 4; ++i) w.heights[i] = h[i];
    }
    if (!j.contains("breaks")) return;
    const Json& list = j["breaks"];
    if (!list.is_array()) Fail(place + "/breaks", "expected a list");
    for (size_t i = 0; i < list.size(); ++i) {
      std::string at = place + "/breaks/" + std::to_string(i);
      Object(list[i], at, kWallBreakMembers);
      HostWallBreak b;
      b.type = Sint32(Int(Member(list[i], at, "type"), at + "/type", INT32_MIN, INT32_MAX));
      b.position = Real(Member(list[i], at, "position"), at + "/position");
      if (list[i].contains("object")) {
        long long k = Int(list[i]["object"], at + "/object", 0, std::numeric_limits<int>::max());
        // The index counts from 0 over the wall's children, including those placed from marks, and
        // so matches positions in the file's list. With two children, 1 is the last valid index
        // and 2 fails.
        if (size_t(k) >= o->children.size()) Fail(at + "/object", "the wall has no member " + std::to_string(k));
        b.object = o->children[size_t(k)];
      }
      if (list[i].contains("height")) b.height = Real(list[i]["height"], at + "/height");
      if (list[i].contains("capOffsets")) {
        auto c = Numbers(list[i]["capOffsets"], at + "/capOffsets", 2);
        b.capOffsets[0] = c[0];
        b.capOffsets[1] = c[1];
      }
      // Added only once all its members are read, so a faulty break never gets into the wall.
      w.breaks.push_back(b);
    }
  }

  void ReadView(const Json& j, const std::string& place) {
    Object(j, place, kViewMembers);
    HostView& v = fDoc.view();
    if (j.contains("pageBounds")) {
      auto b = Numbers(j["pageBounds"], place + "/pageBounds", 4);
      v.pageBounds = {b[0], b[1], b[2], b[3]};
    }
    if (j.contains("center")) {
      auto c = Numbers(j["center"], place + "/center", 2);
      v.center = WorldPt(c[0], c[1]);
    }
    if (j.contains("matrix")) v.matrix = Matrix(j["matrix"], place + "/matrix");
  }

  // Symbols name their definitions, which may come later in the file.
  void ResolveDefinitions() {
    for (const Pending& p : fPendingDefinitions) {
      HostObject* def = nullptr;
      // A layer link names a layer; a symbol its definition.
      Sint16 wanted = p.object->type == kLayerLinkType ? kLayerType : kSymbolDefType;
      for (HostObject* o : fDoc.topLevel())
        if (o->type == wanted && o->name == p.name) def = o;
      if (!def)
        Fail(p.place, std::string("no ") + (wanted == kLayerType ? "layer" : "symbol definition") + " named \"" +
                          p.name + "\"");
      p.object->edit().definition = def;
    }
  }

  // The object is not owned; the name and place are copies, as the JSON of an object read ahead
  // need not last until the end.
  struct Pending {
    HostObject* object;
    std::string name, place;
  };
  std::string fFile;
  Document& fDoc;
  std::vector<Pending> fPendingDefinitions;
  // Includes the empty name, so at most one layer may go without a name.
  std::unordered_set<std::string> fLayerNames;
  HostObject fWaiting;  // the parent of objects read ahead, outside the document
  size_t fPlaced = 0;
  bool fTexturesAhead = false, fClassesAhead = false;
};

DocumentReader::DocumentReader(const std::string& fileName, Document& doc)
    : fImpl(std::make_unique<Impl>(fileName, doc)) {}
// Defined here because the unique_ptr can destroy Impl only where its full definition is known.
DocumentReader::~DocumentReader() = default;
void DocumentReader::ReadRoot(const Json& root) { fImpl->ReadRoot(root); }
void DocumentReader::ReadAhead(const Json& item, const std::string& at, size_t depth) {
  fImpl->ReadAhead(item, at, depth);
}
bool DocumentReader::ReadAhead(PlainObject& p) { return fImpl->ReadAhead(p); }
bool DocumentReader::AllPlaced() const { return fImpl->AllPlaced(); }
bool DocumentReader::ResourcesAhead(const std::string& key, const Json& list) {
  return fImpl->ResourcesAhead(key, list);
}

}  // namespace host::drawing_file
