// The colour material table (modes 1 to 4): an object's material is chosen by
// one of its four colours. One record per material, keyed by the colour's RGB
// value, so every colour index with the same RGB value shares one material.
// The named materials live in the document as 'SHAC' records.
#pragma once

#include <vector>

#include "materials/DocumentBlocks.h"
#include "materials/TabShader.h"
#include "sdk/HostTypes.h"
#include "support/RecordStore.h"

// The record of a BDDColor store, in the machine's order.
struct ColorRecordBDD {
  Uint16 red;
  Uint16 green;
  Uint16 blue;
  Uint16 name[kMaterialNameUnits + 1];  // UniString; may be empty
  // The material index, -1 while unnumbered. In the list controllers' stores
  // it holds the record's host colour index instead (AddColor).
  Sint16 mIndex;
  Uint8 visible;
  Uint8 exported;     // 1 once the material's shader is in the scene
  Uint8 libraryOnly;  // made for a scene material; never written to the document
  Uint8 reserved;
};
static_assert(sizeof(ColorRecordBDD) == 140);

constexpr int kColorStoreRecordSize = 140;
constexpr short kColorStoreTag = 0x4C4F;
constexpr int kColorStorePerBlock = 100;
constexpr short kColorStoreBlocks = 20;  // at most 2000 records

// Records ordered by red, then green, then blue.
class BDDColor : public BDDRam {
 public:
  // BddInit with the shape every colour store uses. 0, or the store's status.
  short InitColorStore();

  short Compare(char* record, char* key) const override;

  // Upserts a record for the colour index: its RGB value, the name (null:
  // empty; at most 63 units are taken), mIndex = the colour index itself,
  // visible 1. Returns the record's sorted position (the insertion point when
  // the store refused it).
  Uint32 AddColor(int colour, const Uint16* uniName);
};

class TSColor : public tabShader {
 public:
  explicit TSColor(bool japanese);
  // Deletes the staging store; the base deletes the main store.
  ~TSColor() override;

  // reset 1: a fresh main store filled from the document. reset 0: the main
  // store (which must exist, see InitTS) gets the document's records and an
  // empty staging store is made for the scene's materials. 0; 3 when the
  // staging store cannot be made. A damaged record set gives the records it
  // holds whole. Stored records that a full store cannot hold are kept
  // aside for the write-back (MaterialsLeftOut then answers true).
  short LoadTabShaders(Uint8 reset) override;
  // The named records that are not library-only, then those kept aside, go
  // to 'SHAC', then the block to 'SO4D'. The status of the block's write; 3
  // when the records could not be written (the block then announces no
  // records it lacks); -1 without a block. A table loaded from a damaged
  // record set and not changed since leaves the document as it is (0).
  short WriteTabShaders() override;
  // Found with an index: it; found unnumbered: numbered now; not found: -1,
  // or with the add-all-colours flag a new material named after the colour.
  short GetMIndex(int colour) override;
  // Never numbers or creates: the found record's index (when 0 or more), -1.
  short GetMIndex2(int colour) override;
  // Empty when the colour has no record.
  Uint16* GetMName(int colour, Uint16* uniName) const override;
  // Colour index of the first record in store order with that index; 65535
  // when none.
  int FindMIndex(short index) override;
  short GetIndexMatiere(MCObjectHandle h) override;
  // Needs the staging store (LoadTabShaders(0)); nothing without it.
  void AddMaterialFromDB(Uint16* uniName) override;
  Uint8 GetVisibility(int colour) const override;
  void SetVisibility(int colour, Uint8 visible) override;
  // Key 0: the mode's member of the object's colours (-1 outside modes 1-4).
  // A CSG solid adds key 1, that of its last leaf (its own colour without a
  // leaf). 0; -1 for a null handle, the list then untouched.
  short GetShader(MCObjectHandle h, ShaderList& keys) const override;
  void SetShader(MCObjectHandle h, int colour) override;
  // The record count, or one more than the highest material index when that
  // is more (an update whose scene held more shaders than the store).
  short GetMaxIndexTabShader() override;
  // A new empty main store. 0; 3.
  short InitTS() override;
  void DeleteMaterial(int colour) override;
  // FindMIndex as a signed value: -1 when no material has the index.
  short GetMaterialColor(short index) override;
  // 36 when two records have the same non-empty name; 0.
  short CheckTabShader() override;
  void ShaderIndexHasBeenExported(Uint32 index) override;
  bool IsThisIndexBeenExported(Uint32 index) override;
  // -1 for a position outside the store.
  short GetShaderFromIndex(Uint32 position) override;
  // Ends an update: the scene's materials keep the numbers of their places in
  // the scene, the table's other materials follow in colour order. The
  // table's own records always stay; records made for scene materials alone
  // take the room that is left. Nothing without a staging store.
  void Destock() override;
  // Without a use; keep the slots.
  virtual short UnusedSlot34();
  virtual short UnusedSlot35();

  // 0 added (visible) or the colour already has a record; -1 another record
  // has the name; 3 the store refused the record (or there is none).
  short AddMaterial(int colour, const Uint16* uniName);
  // The material of oldColour takes newColour and the name, keeping its
  // index and flags. Nothing when oldColour has no record or newColour
  // belongs to another one.
  void ReplaceMaterial(int oldColour, int newColour, const Uint16* uniName);
  void AddAllColors() { fAddAllColors = 1; }
  bool AddsAllColors() const { return fAddAllColors != 0; }
  // Resource text 11001 #18 followed by the colour index, at most 62 units.
  void FindUnikColorName(int colour, Uint16* uniName) const;
  // First record in store order with that (non-empty) name; out may be null.
  bool FindNameInData(const Uint16* uniName, ColorRecordBDD* out) const;
  // Find by the record's colour / by a colour index; the found record is read
  // into `record`.
  bool FindAndGetColor(ColorRecordBDD& record, Uint32& position) const;
  bool FindAndGetColor(Uint16 colour, ColorRecordBDD& record, Uint32& position) const;
  // First record in store order whose material index equals index.
  bool GetRecordFromIndex(Uint32 index, ColorRecordBDD& out) const;
  // The 'SHAC' records of the named records that are not library-only, in
  // store order, from GS_NewPtr (the caller frees it with GS_DisposePtr);
  // their number goes to the block's NumMatiere. Null when none qualify or
  // the memory cannot be had (NumMatiere then still tells how many
  // qualified). Needs the block and the store.
  ColorRecordDO* AllocAndExportTabColorsFromBDD();
  // SetShader on every member of h that is not a container; containers are
  // entered.
  void RecursiveSetShader(MCObjectHandle h, short colour);

  const BDDRam* StagingStore() const { return fStaging; }
  // Stored records that the full store could not hold, kept for the
  // write-back.
  const std::vector<ColorRecordDO>& RecordsKeptAside() const { return fAside; }
  // The document's record set was damaged at the last load.
  bool LoadedDamaged() const { return fDamaged; }

 private:
  // The block's mode; 0 without a block.
  short Mode(const char* operation) const;
  bool FindInStore(const BDDRam* store, ColorRecordBDD& record, Uint32& position) const;

  BDDRam* fStaging = nullptr;  // owned; from LoadTabShaders(0) to Destock
  Uint8 fAddAllColors = 0;
  std::vector<ColorRecordDO> fAside;
  bool fDamaged = false;
  bool fChanged = false;   // a record added, removed or edited since the load
  Sint32 fSceneCount = 0;  // scene materials fed since LoadTabShaders(0)
  Sint32 fPastIndex = 0;   // past the highest index that Destock gave
};

// The colours of the last leaf of a CSG tree (colours untouched when the tree
// has no leaf).
void RecursiveGetShader(MCObjectHandle h, ObjectColorType& colours);
