// The host's main service interface, kept by a plug-in in gSDK. Operations are
// named by role; the host implements all of them.
#pragma once

#include "sdk/DialogTypes.h"
#include "sdk/Extensions.h"
#include "sdk/Filing.h"
#include "sdk/HostTypes.h"
#include "sdk/TXString.h"
#include "sdk/VCOM.h"

// {9C3E6ED0-8290-410F-9984-0C44B71702ED}
constexpr SdkIID IID_ISDK = {0x9C3E6ED0, 0x8290, 0x410F, {0x99, 0x84, 0x0C, 0x44, 0xB7, 0x17, 0x02, 0xED}};

class ISDK : public ISdkUnknown {
 public:
  // Resource-string lookup: sets outText to entry `key` of the string list
  // `listName` ("<resource id>/Strings/<table> *"). Leaves outText as it was
  // when there is no such entry.
  virtual void GetResourceString(TXString& outText, const char* listName, const char* key, Sint16 flag) = 0;
  // One-text alert.
  virtual void AlertInform(const TXString& text) = 0;

  // Objects and layers
  virtual Sint16 GetObjectTypeN(MCObjectHandle h) = 0;  // 0 for no object
  virtual MCObjectHandle GetActiveLayer() = 0;
  // The nearest enclosing object of `type` (31: the layer), or null.
  virtual MCObjectHandle GetParentOfType(MCObjectHandle h, Sint16 type) = 0;
  // The host's unique ID of an object; 0 for one without (unnamed objects).
  virtual Sint32 GetObjectUniqueID(MCObjectHandle h) = 0;
  // The active document's file, with a reference for the caller (a new
  // identifier); false, and *outFile untouched, when the document has no file.
  virtual bool GetActiveDocumentFile(IFileIdentifier** outFile) = 0;
  virtual bool GetRealSetting(Sint16 setting, double& value) = 0;

  // Export
  // False when the host cannot export now.
  virtual bool IsExportPossible() = 0;
  // Once per export, at its end.
  virtual void ExportEnded() = 0;
  // A layer's scale (1 for full size); false for no layer.
  virtual bool GetLayerScale(MCObjectHandle layer, double& scale) = 0;
  // The matrix that places an object's model (a viewport's); false without one.
  virtual bool GetModelMatrix(MCObjectHandle h, TransformMatrix& matrix) = 0;
  // Tells the host which object a converted group of polygons came from.
  virtual void ConvertedPolygonsMadeFrom(MCObjectHandle converted, MCObjectHandle source) = 0;

  // Undo
  virtual void SetUndoMethod(Sint16 undoKind) = 0;
  virtual void NameUndoEvent(const TXString& name) = 0;

  // Routines of other plug-in libraries
  virtual bool LibraryRoutineExists(const TXString& name) = 0;
  // False when the routine is missing or failed.
  virtual bool CallLibraryRoutine(const TXString& name, VSFunctionArgs& args, Sint32 reserved) = 0;

  // Graphic attributes
  // The colours the object shows: the class's where they follow the class,
  // as GS_GetColor answers. Setting them ends "by class".
  virtual void GetColorIndices(MCObjectHandle h, ObjectColorType& colors) = 0;
  virtual void SetColorIndices(MCObjectHandle h, const ObjectColorType& colors) = 0;
  virtual bool IsFillColorByClass(MCObjectHandle h) = 0;
  virtual void SetFillColorByClass(MCObjectHandle h) = 0;
  virtual bool IsPenColorByClass(MCObjectHandle h) = 0;
  virtual void SetPenColorByClass(MCObjectHandle h) = 0;
  virtual bool IsFillPatByClass(MCObjectHandle h) = 0;
  virtual void SetFillPatByClass(MCObjectHandle h) = 0;
  virtual bool IsPenPatByClass(MCObjectHandle h) = 0;
  virtual void SetPenPatByClass(MCObjectHandle h) = 0;
  virtual bool IsLineWeightByClass(MCObjectHandle h) = 0;
  virtual void SetLineWeightByClass(MCObjectHandle h) = 0;
  virtual Sint32 GetFillPattern(MCObjectHandle h) = 0;
  virtual void SetFillPattern(MCObjectHandle h, Sint32 pattern) = 0;
  virtual Sint32 GetPenPattern(MCObjectHandle h) = 0;
  virtual void SetPenPattern(MCObjectHandle h, Sint32 pattern) = 0;
  virtual Sint16 GetLineWeight(MCObjectHandle h) = 0;  // mils
  virtual void SetLineWeight(MCObjectHandle h, Sint16 mils) = 0;

  // Working planes and walls
  // True, with the plane's identifier, when the object lies in a working
  // plane (0: the layer plane); false, id untouched, otherwise.
  virtual bool GetPlanarRef(MCObjectHandle h, TPlanarRefID& id) = 0;
  // True for the layer plane.
  virtual bool IsLayerPlane(TPlanarRefID id) = 0;
  // The plane's matrix (identity for the layer plane); false, matrix
  // untouched, for an unknown identifier.
  virtual bool GetPlanarRefMatrix(TPlanarRefID id, TransformMatrix& matrix) = 0;
  // False, width untouched, for an object that is not a wall.
  virtual bool GetWallWidth(MCObjectHandle wall, double& width) = 0;
  // False, both untouched, for an object that is not a wall.
  virtual bool GetWallEndPoints(MCObjectHandle wall, WorldPt& start, WorldPt& end) = 0;
  // Puts the object into a working plane; false for an unknown identifier.
  virtual bool SetPlanarRef(MCObjectHandle h, TPlanarRefID id) = 0;
  // Made on an object just before the plug-in deletes it.
  virtual void BeforeDeletion(MCObjectHandle h) = 0;
  // A new 2D or 3D locus in the active layer; null when there is no layer.
  virtual MCObjectHandle CreateLocus(const WorldPt& p) = 0;
  virtual MCObjectHandle CreateLocus3D(const WorldPt3& p) = 0;
  // Moves the object to the end of the container's members; false when it
  // cannot go there (no object, or the container is the object or inside it).
  virtual bool InsertIntoContainer(MCObjectHandle h, MCObjectHandle container) = 0;

  // Records
  // The object's name (a record format's: the format's name); empty for none.
  virtual void GetObjectName(MCObjectHandle h, TXString& name) = 0;

  // Dialogs
  // Yes/no question with the text; flag 1 shows it as a plain question. 1
  // when the user answers yes, else 0.
  virtual Sint16 AskYesNo(const TXString& question, Sint16 flag) = 0;
  // The operations below take the dialog's number (SdkDialog::GetDialogID)
  // and an item; on an unknown dialog or item they do nothing and answer
  // false, -1 or an empty text.
  virtual void GetItemText(Sint32 dialog, Sint32 item, TXString& text) = 0;
  // A check box's or radio button's state; false, `on` untouched, for
  // another kind of item.
  virtual bool GetBooleanItem(Sint32 dialog, Sint32 item, bool& on) = 0;
  virtual void SetBooleanItem(Sint32 dialog, Sint32 item, bool on) = 0;
  virtual void SetImageItem(Sint32 dialog, Sint32 item, const TXString& imageSpecifier) = 0;
  virtual void EnableItem(Sint32 dialog, Sint32 item, bool enable) = 0;
  // Colour pop-ups hold a host colour index (-1: none chosen).
  virtual void SetColorPopup(Sint32 dialog, Sint32 item, Sint32 colorIndex) = 0;
  virtual bool GetColorPopup(Sint32 dialog, Sint32 item, Sint32& colorIndex) = 0;
  // A new list-browser column at `column` (beyond the last: appended); its
  // number, or -1.
  virtual Sint32 InsertListBrowserColumn(Sint32 dialog, Sint32 item, Sint32 column, const TXString& title,
                                         Sint32 width) = 0;
  // A new row at `row` with `text` in column 0; its number, or -1.
  virtual Sint32 InsertListBrowserRow(Sint32 dialog, Sint32 item, Sint32 row, const TXString& text) = 0;
  // The name of a class or texture by its internal index; empty for none.
  virtual void GetNameFromInternalIndex(Sint32 index, TXString& name) = 0;
  // Message alert with one text.
  virtual void AlertMessage(const TXString& text) = 0;

  // Symbol previews
  // The drawing object (layer, symbol definition or any member) that bears
  // the name, names compared as host strings; null for none.
  virtual MCObjectHandle GetNamedObject(const TXString& name) = 0;
  // A new, empty symbol definition of that name at the top of the document;
  // null for an empty name or one already in use.
  virtual MCObjectHandle CreateSymbolDefinition(const TXString& name) = 0;
  // Shows the symbol definition of that name in an image item of the
  // dialog, framed by the view record (read only, during the call). Does
  // nothing for an unknown dialog or item, another kind of item or a null
  // view.
  virtual void UpdateSymbolPreview(Sint32 dialog, Sint32 item, const TXString& symbolName,
                                   const sdk::SymbolPreviewView* view) = 0;
};
