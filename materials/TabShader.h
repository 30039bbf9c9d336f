// The material-assignment table: which material (a named shader of the scene,
// with a colour) stands for a drawing object, how the materials are numbered
// for the scene, and which of them the scene already holds.
//
// Key: a host colour index (modes 1 to 4), a class ID (mode 5) or a texture's
// internal index (mode 6), always passed as a signed 32-bit value. Material
// index: signed 16-bit, -1 for none; it is the position of the material's
// shader in the scene's shader list. Names are UniStrings of at most 63 units
// held in buffers of 64 elements (kMaterialNameUnits + 1).
//
// tabShader itself is the table that knows nothing; NewTabShader
// (materials/TableForMode.h) builds the table that a block's mode asks for.
// Statuses: 0 success, 3 a store cannot be made, 36 two materials share a
// name, -1 no material / generic failure.
#pragma once

#include "sdk/Types.h"

struct DataTabShader;
class BDDRam;

constexpr int kMaterialNameUnits = 63;
constexpr int kMaxObjectKeys = 7;

// Material modes of the block.
constexpr short kModeFillFore = 1;
constexpr short kModeFillBack = 2;
constexpr short kModePenFore = 3;
constexpr short kModePenBack = 4;
constexpr short kModeClass = 5;
constexpr short kModeTexture = 6;

// The keys of one object, in part order; only the first `count` are set.
struct ShaderList {
  Sint32 keys[kMaxObjectKeys] = {};
  Sint16 count = 0;
};

// The material index of each key of one object's ShaderList.
struct IndexesList {
  Sint16 indexes[kMaxObjectKeys] = {};
  Sint16 count = 0;
};

// Operations that change nothing or answer "none" here are filled in by the
// colour, class and texture tables. The declaration order of the virtual
// operations is the table's slot order; keep it.
class tabShader {
 public:
  explicit tabShader(bool japanese);
  tabShader(const tabShader&) = delete;
  tabShader& operator=(const tabShader&) = delete;
  // Deletes the store. The block belongs to the caller.
  virtual ~tabShader();

  // Fills the table from the document (reset 1) or, for the update of an
  // existing scene, prepares the merge (reset 0). 0 here.
  virtual short LoadTabShaders(Uint8 reset);
  // Writes the table back into the document where the table has a document
  // form. 0 here.
  virtual short WriteTabShaders();
  // Records in the store; 0 without a store.
  virtual short NbMatiere() const;
  // The block's mode; 0 without a block.
  virtual short GetShaderInfo() const;
  // Writes the block's mode; nothing without a block.
  virtual void SetShaderInfo(short mode);
  // The key's material index, numbering or creating where the table allows.
  virtual short GetMIndex(int key);
  // As GetMIndex; the colour table neither numbers nor creates here.
  virtual short GetMIndex2(int key);
  // The key's material name into uniName (64 elements, not null); returns
  // uniName. Untouched here.
  virtual Uint16* GetMName(int key, Uint16* uniName) const;
  // The key of the material with that index; -1 here.
  virtual int FindMIndex(short index);
  // The object's material index, -1 when it has none; may create and number
  // a material. The handle may be null.
  virtual short GetIndexMatiere(MCObjectHandle h);
  // Without a use; keeps the slot.
  virtual void UnusedSlot12();
  // A scene material by name (update of an existing scene). uniName holds 64
  // elements and may be changed in place; a count above 63 is cut to 63.
  // Nothing here.
  virtual void AddMaterialFromDB(Uint16* uniName);
  // 1 visible, 0 not; 1 here.
  virtual Uint8 GetVisibility(int key) const;
  virtual void SetVisibility(int key, Uint8 visible);
  // The object's keys into `keys`; -1 here (and for a null handle where the
  // table asks the object's type).
  virtual short GetShader(MCObjectHandle h, ShaderList& keys) const;
  // Gives the object the key (its colour, class or texture).
  virtual void SetShader(MCObjectHandle h, int key);
  // Sets every object's visibility from its material's visible flag.
  virtual void ApplyShaderVisibility();
  // See the two loops of the scene writer; -1 here.
  virtual short GetMaxIndexTabShader();
  // Makes an empty store. 0 here; 3 when a store cannot be made.
  virtual short InitTS();
  virtual void DeleteMaterial(int key);
  // Bracket the conversion of a plug-in object.
  virtual void PopPIO();
  virtual void PushPIO(MCObjectHandle h);
  // A host colour index for the shader of a material; -1 here.
  virtual short GetMaterialColor(short index);
  virtual void PushRoofer(MCObjectHandle h);
  // The roof material into index and as the answer; -1 here, index untouched.
  virtual short PopRooferMaterial(short& index);
  // False when a material name is too long for the scene; true here.
  virtual bool IsOkForExport();
  // 36 when two materials share a name; 0 here.
  virtual short CheckTabShader();
  virtual void SetNextMIndex(short index);
  // Mark / test the exported flag of the material with that index.
  virtual void ShaderIndexHasBeenExported(Uint32 index);
  virtual bool IsThisIndexBeenExported(Uint32 index);
  // Colour index of the record at a sorted position; -1 here.
  virtual short GetShaderFromIndex(Uint32 position);
  // Ends the merge of an update's scene materials. Nothing here.
  virtual void Destock();

  void SetDataTS(DataTabShader* block) { fBlock = block; }
  DataTabShader* GetDataTS() const { return fBlock; }
  short GetNextMIndex() const { return fNextMIndex; }
  // Empties the store when there is one.
  void ClearTabMatiere();
  // True once a material could not be held because the store was full since
  // the last load: the export then leaves out the faces that would use it.
  bool MaterialsLeftOut() const { return fLeftOut; }

  // Strips one double quote at each end of the name in place; returns the new
  // count. uniName holds 64 elements; a count above 63 is first cut to 63.
  static short CheckQuotes(Uint16* uniName);
  // Object kinds by host type; false for a null handle.
  static bool Is2DObject(MCObjectHandle h);
  static bool IsContainerObject(MCObjectHandle h);
  static bool IsPIOObject(MCObjectHandle h);
  // The material index of every key of the object; 0.
  short GetIndexMatiereAllParts(MCObjectHandle h, IndexesList& list);
  // Debug trace of the block's mode, count and version.
  void TabDebug() const;

 protected:
  // True when the block is set; otherwise traces the operation's name.
  bool HasBlock(const char* operation) const;

  DataTabShader* fBlock = nullptr;  // not owned
  bool fJapanese = false;           // kept; not read
  short fNextMIndex = 0;            // number for the next record found without one
  BDDRam* fStore = nullptr;         // owned; null until InitTS
  bool fLeftOut = false;            // see MaterialsLeftOut
};

// Material name (at most 63 units are read) -> Pascal string (256 bytes):
// Shift-JIS with the flag, the system encoding without. A name without a
// form in the encoding gives an empty string.
void UnicodeToPString(const Uint16* uniName, Uint8* pstr, bool japanese);
// Pascal string -> material name (64 elements): Shift-JIS with the flag, Mac
// Roman without. A text of more than 63 units, or invalid bytes, give an
// empty name.
void PStringToUnicode(const Uint8* pstr, Uint16* uniName, bool japanese);
