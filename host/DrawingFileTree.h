// The JSON tree of a drawing file, built from a reader's events.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "host/DrawingFileDocument.h"
#include "host/DrawingFileFormat.h"

namespace host::drawing_file {

// Builds the JSON tree from the events of a reader of the text (the
// library's or the fast scanner), as the library's own builder does; given a
// document reader, a drawing object without members of its own is read into
// the document as soon as it ends and stands in its list as a mark, so that
// the tree never holds the whole drawing at once.
class TreeBuilder {
 public:
  TreeBuilder(Json& root, const std::string& fileName, DocumentReader* ahead)
      : fRoot(root), fFile(fileName), fAhead(ahead) {}
  // Empties the tree, so that it goes even when memory has run out.
  ~TreeBuilder() { Teardown(fRoot); }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;

  bool null() { return Value(nullptr); }
  bool boolean(bool v) { return Value(v); }
  bool number_integer(Json::number_integer_t v) { return Value(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return Value(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return Value(v); }
  bool string(std::string& v) { return Value(std::move(v)); }
  bool binary(Json::binary_t& v) { return Value(std::move(v)); }
  bool start_object(std::size_t) { return Open(Json::value_t::object); }
  bool start_array(std::size_t) { return Open(Json::value_t::array); }
  bool key(std::string& k) {
    Level& top = fStack.back();
    auto [member, added] = top.value->get_ref<Json::object_t&>().emplace(k, nullptr);
    if (!added) FailAt(fFile, PointerTo(fStack.size() - 1) + "/" + k, "a second member of this name");
    fSlot = &member->second;
    top.key = k;
    return true;
  }
  bool end_array() {
    fStack.pop_back();
    if (!fAhead || fStack.size() != 1 || (fStack[0].key != "textures" && fStack[0].key != "classes")) return true;
    try {
      if (fAhead->ResourcesAhead(fStack[0].key, (*fStack[0].value)[fStack[0].key])) return true;
    } catch (const DrawingFileError&) {
    }
    fAheadFailed = true;
    return false;
  }
  bool end_object() {
    Level done = fStack.back();
    fStack.pop_back();
    if (!fAhead || done.kind != kDrawingObject || done.depth < 1 || done.depth > kMaxDepth ||
        done.value->contains("children") || done.value->contains("parametricFormat"))
      return true;
    try {
      fAhead->ReadAhead(*done.value, Place(), done.depth);
      ++fReadAhead;
    } catch (const DrawingFileError&) {
      fAheadFailed = true;
      return false;
    }
    // A run of objects read ahead stands in the list as one mark that
    // counts them, so that a large layer's list stays small.
    Level& list = fStack.back();
    auto& items = list.value->get_ref<Json::array_t&>();
    Teardown(items.back());
    if (items.size() >= 2 && items[items.size() - 2].is_binary()) {
      auto& mark = items[items.size() - 2].get_binary();
      mark.set_subtype(mark.subtype() + 1);
      items.pop_back();
      ++list.collapsed;
    } else {
      items.back() = Json::binary({}, 1);
    }
    return true;
  }

  // Whether an object starting now may be read straight from the text.
  bool PlainWanted() const {
    if (!fAhead || fStack.empty()) return false;
    const Level& list = fStack.back();
    return list.kind == kObjectList && list.depth >= 1 && list.depth <= kMaxDepth;
  }
  bool Plain(PlainObject& p) {
    if (!fAhead->ReadAhead(p)) return false;
    ++fReadAhead;
    Level& list = fStack.back();
    auto& items = list.value->get_ref<Json::array_t&>();
    if (!items.empty() && items.back().is_binary()) {
      auto& mark = items.back().get_binary();
      mark.set_subtype(mark.subtype() + 1);
      ++list.collapsed;
    } else {
      items.push_back(Json::binary({}, 1));
    }
    return true;
  }

  bool aheadFailed() const { return fAheadFailed; }
  size_t readAhead() const { return fReadAhead; }

 private:
  enum Kind { kOther, kObjectList, kDrawingObject, kMeshList, kMeshPolygon, kVertexList };
  struct Level {
    Json* value;
    Kind kind;
    size_t depth;     // of the list, as the reader counts it
    std::string key;  // objects: the member being read
    size_t collapsed = 0;  // object lists: items the marks stand for beyond one each
  };

  template <class T>
  bool Value(T&& v) {
    Put(Json(std::forward<T>(v)));
    return true;
  }

  Json* Put(Json&& v) {
    if (fStack.empty()) {
      fRoot = std::move(v);
      return &fRoot;
    }
    Json& top = *fStack.back().value;
    if (top.is_array()) {
      // Refused as soon as it passes the limit, before a huge list is held.
      if (top.size() >= kMaxVertices && fStack.back().kind == kVertexList)
        FailAt(fFile, PointerTo(fStack.size() - 1), VertexLimitProblem());
      top.push_back(std::move(v));
      return &top.back();
    }
    *fSlot = std::move(v);
    return fSlot;
  }

  bool Open(Json::value_t type) {
    Kind kind = kOther;
    size_t depth = 0;
    if (!fStack.empty()) {
      const Level& parent = fStack.back();
      if (type == Json::value_t::array && parent.value->is_object()) {
        if (fStack.size() == 1 && parent.key == "objects") {
          kind = kObjectList;
        } else if (parent.kind == kDrawingObject && parent.key == "children") {
          kind = kObjectList;
          depth = parent.depth + 1;
        } else if ((parent.kind == kDrawingObject || parent.kind == kMeshPolygon) && parent.key == "vertices") {
          kind = kVertexList;
        } else if (parent.kind == kDrawingObject && parent.key == "mesh") {
          kind = kMeshList;
        }
      } else if (type == Json::value_t::object && parent.kind == kObjectList) {
        kind = kDrawingObject;
        depth = parent.depth;
      } else if (type == Json::value_t::object && parent.kind == kMeshList) {
        kind = kMeshPolygon;
      }
    }
    // Room to tear down a tree as deep as the stack goes.
    if (fStack.size() >= fSpare.capacity()) fSpare.reserve(2 * fStack.size() + 16);
    Json* value = Put(Json(type));
    // Most lists and objects of a drawing are short (a point's three
    // numbers, a polygon's few corners): room for them at once saves the
    // reallocations of growing one by one.
    if (type == Json::value_t::array) value->get_ref<Json::array_t&>().reserve(4);
    else value->get_ref<Json::object_t&>().reserve(4);
    fStack.push_back({value, kind, depth, {}});
    return true;
  }

  // The JSON pointer of the value that just ended (the stack holds its
  // containers).
  std::string Place() const { return PointerTo(fStack.size()); }
  // The JSON pointer of the value the first `levels` of the stack lead to.
  std::string PointerTo(size_t levels) const {
    std::string place;
    for (size_t i = 0; i < levels; ++i) {
      const Level& level = fStack[i];
      place += '/';
      place += level.value->is_object() ? level.key : std::to_string(level.value->size() - 1 + level.collapsed);
    }
    return place;
  }

  // Empties a value from its leaves up. The library's own destruction of a
  // container allocates (a stack of its items), and the program ends when
  // that fails; this allocates nothing.
  void Teardown(Json& value) noexcept {
    if (!value.is_structured()) return;
    fSpare.clear();
    fSpare.push_back(&value);
    while (!fSpare.empty()) {
      Json& c = *fSpare.back();
      Json* inner = nullptr;
      if (c.is_array()) {
        auto& items = c.get_ref<Json::array_t&>();
        while (!items.empty() && !inner) {
          if (items.back().is_structured() && !items.back().empty()) inner = &items.back();
          else items.pop_back();
        }
      } else {
        auto& members = c.get_ref<Json::object_t&>();
        while (!members.empty() && !inner) {
          if (members.back().second.is_structured() && !members.back().second.empty()) inner = &members.back().second;
          else members.pop_back();
        }
      }
      if (inner) fSpare.push_back(inner);
      else fSpare.pop_back();
    }
  }

  Json& fRoot;
  const std::string& fFile;
  DocumentReader* fAhead;
  std::vector<Level> fStack;
  std::vector<Json*> fSpare;  // for Teardown: as deep as the stack has been
  Json* fSlot = nullptr;
  bool fAheadFailed = false;
  size_t fReadAhead = 0;
};

}  // namespace host::drawing_file
