// The class (mode 5) and texture (mode 6) material tables. Nothing of them is
// kept in the document: every load starts empty, and a material appears when
// the export first meets its class or texture, or when an update reads the
// scene's materials by name (negative keys stand for scene names that name no
// class or texture; no object asks for them).
#pragma once

#include <set>

#include "materials/TabShader.h"
#include "support/RecordStore.h"

// The record of a BDDClassOrTxture store.
struct ClassOrTxtureRecord {
  Sint32 key;     // class ID or texture internal index; negative: a scene name only
  Sint16 mIndex;  // -1 while unnumbered
  Uint8 visible;  // 1: the material's objects are visible
  Uint8 exported;
};
static_assert(sizeof(ClassOrTxtureRecord) == 8);

constexpr int kClassStoreRecordSize = 8;
constexpr short kClassStoreTag = 0x4153;
constexpr int kClassStorePerBlock = 100;
constexpr short kClassStoreBlocks = 20;  // at most 2000 records

// Records ordered by key, signed.
class BDDClassOrTxture : public BDDRam {
 public:
  short InitClassStore();
  short Compare(char* record, char* key) const override;
};

class TSClassOrTxture : public tabShader {
 public:
  // Keys below minValidKey get no material.
  TSClassOrTxture(bool japanese, Sint32 minValidKey);

  // reset 1: InitTS (its status is not passed on), the noted keys
  // forgotten. 0.
  short LoadTabShaders(Uint8 reset) override;
  // Nothing: the mode is the class's.
  void SetShaderInfo(short mode) override;
  // -1 for a refused key (below the minimum, or the block's ignored key);
  // the record's index, numbering it when unnumbered; else a new record
  // numbered with the record count. -1 when no record could be made.
  short GetMIndex(int key) override;
  // The key of the first record in key order with that index; -1.
  int FindMIndex(short index) override;
  // The plug-in object's key while one is pushed; else the object's first
  // key, 2D objects borrowing that of the last container asked. -1 for a
  // null handle.
  short GetIndexMatiere(MCObjectHandle h) override;
  // The highest material index; -1 without records.
  short GetMaxIndexTabShader() override;
  // A new empty store, the remembered keys cleared. 0; 3.
  short InitTS() override;
  void DeleteMaterial(int key) override;
  void PopPIO() override;
  // With the block's plug-in flag, the object's first key holds for every
  // object asked until PopPIO.
  void PushPIO(MCObjectHandle h) override;
  // False when the name of a record, or of a key noted with
  // NoteKeyToExport, has 64 units or more.
  bool IsOkForExport() override;
  // A key that the export will ask for (refused keys are left out), noted
  // before the walk has made its record so that IsOkForExport sees its name.
  // Forgotten by LoadTabShaders(1).
  void NoteKeyToExport(Sint32 key);
  void ShaderIndexHasBeenExported(Uint32 index) override;
  // True for index -1.
  bool IsThisIndexBeenExported(Uint32 index) override;
  // 0 added or nothing to add (refused key, existing record); 3 the store
  // refused it (or there is none).
  virtual short AddMaterial(int key);

  Sint32 LastContainerKey() const { return fLastContainerKey; }
  Sint32 PIOKey() const { return fPIOKey; }

 protected:
  bool IsRefused(int key) const;
  bool FindKey(int key, ClassOrTxtureRecord& record, Uint32& position) const;
  // A record for a scene material, numbered by its place, marked exported;
  // nothing when the key has one.
  void AddSceneMaterial(int key);

  // Kept 32-bit: keys are 32-bit everywhere else.
  Sint32 fLastContainerKey = -1;
  Sint32 fPIOKey = -1;  // used only when above 0
  Sint32 fMinValidKey;
  Sint32 fNextNegativeKey = -1;
  std::set<Sint32> fKeysToExport;
};

class TSClass : public TSClassOrTxture {
 public:
  explicit TSClass(bool japanese);

  short GetShaderInfo() const override { return kModeClass; }
  // The class name, at most 63 units (a longer one keeps 62).
  Uint16* GetMName(int classID, Uint16* uniName) const override;
  // Strips the name's quotes in place, finds the class of that name, else
  // takes the next negative key.
  void AddMaterialFromDB(Uint16* uniName) override;
  // The host's class visibility; 0 for a negative ID.
  Uint8 GetVisibility(int classID) const override;
  void SetVisibility(int classID, Uint8 visible) override;
  // The object's class, one key. 1; -1 for a null handle.
  short GetShader(MCObjectHandle h, ShaderList& keys) const override;
  void SetShader(MCObjectHandle h, int classID) override;
  // Nothing: the host's class visibility rules.
  void ApplyShaderVisibility() override;
  // The class's fill background colour; the (negative) key when the index
  // names no class.
  short GetMaterialColor(short index) override;
  // Only valid classes get a record. 0.
  short AddMaterial(int key) override;
};

class TSTexture : public TSClassOrTxture {
 public:
  explicit TSTexture(bool japanese);

  short GetShaderInfo() const override { return kModeTexture; }
  Uint16* GetMName(int textureIndex, Uint16* uniName) const override;
  void AddMaterialFromDB(Uint16* uniName) override;
  // The texture parts of the object's kind: 3 for extrudes (24, 34, 38) and
  // roofs (71), 7 for walls (68) and roof elements (83), else 1. 0; -1 for
  // a null handle.
  short GetShader(MCObjectHandle h, ShaderList& keys) const override;
  void SetShader(MCObjectHandle h, int textureIndex) override;
  // The index itself.
  short GetMaterialColor(short index) override { return index; }
  // Remembers the roof element's material (numbering it if need be).
  void PushRoofer(MCObjectHandle h) override;
  short PopRooferMaterial(short& index) override;

 private:
  Sint16 fRoofMaterial = -1;
};
