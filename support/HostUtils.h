// Small typed helpers over the host's plug-in interface: object variables,
// world-point tolerance, random numbers, versions, the active document's
// name, dimensionality, unique IDs, graphic attributes and a few host
// settings. All of them reach the host through gCBP and gSDK and report no
// failure of their own.
#pragma once

#include "platform/Bundle.h"
#include "sdk/TXString.h"
#include "sdk/Types.h"

// Tolerance of world coordinates: absolute below it, relative above it.
constexpr double kNearlyEqualEpsilonForWorldCoords = 1e-13;
// The host's largest legal coordinate; reads start from it so that a vertex
// the host did not give stands out.
constexpr double kMaxLegalWorldCoord = 1.0e100;

// The graphic attributes of one object. Colour indices are those of the
// document's palette; when a "by class" flag is set the values beside it are
// not used.
struct GrafAttrib {
  Sint16 fillFore = 0;
  Sint16 fillBack = 0;
  bool fillColorByClass = false;
  Sint16 penFore = 0;
  Sint16 penBack = 0;
  bool penColorByClass = false;
  Sint32 fillPattern = 0;
  bool fillPatByClass = false;
  Sint32 penPattern = 0;
  bool penPatByClass = false;
  Sint16 lineWeight = 0;  // mils
  bool lineWeightByClass = false;
};

// Divisor of GetCoef: 0 millimetres (25.4 per inch), anything else centimetres.
using tCoefUnit = short;

// Dimensionality answers of GS_GetObjectDimType.
constexpr short kDim2D = 0;
constexpr short kDim3D = 1;
constexpr short kDimHybrid = 2;
constexpr short kDimNone = 3;

// ---- Object variables ---------------------------------------------------------
// Readers keep the caller's value when the host has no such variable or
// answers with another type. Writers hand the value over as it is.

void GetVariable(char** object, short selector, unsigned char& value);  // Boolean
void GetVariable(char** object, short selector, short& value);
void GetVariable(char** object, short selector, WorldPt& value);
void GetVariable(char** object, short selector, double& value);
void GetVariable(char** object, short selector, WorldPt3& value);
void GetVariable(char** object, short selector, int& value);  // long
void GetVariable(char** object, short selector, char& value);
void GetVariable(char** object, short selector, char**& value);  // handle

void SetVariable(char** object, short selector, unsigned char& value);  // Boolean
void SetVariable(char** object, short selector, short& value);
void SetVariable(char** object, short selector, WorldPt& value);
void SetVariable(char** object, short selector, double& value);
void SetVariable(char** object, short selector, WorldPt3& value);
void SetVariable(char** object, short selector, int& value);
void SetVariable(char** object, short selector, char& value);
void SetVariable(char** object, short selector, char**& value);

// The variable as text, whatever its type; a variable the host does not have
// gives back the caller's text.
void GetVariableString(char** object, short selector, TXString& text);
void SetVariableString(char** object, short selector, TXString text);

// ---- Values ------------------------------------------------------------------------

// True when every coordinate pair is within the world-coordinate tolerance.
// NaN coordinates are never equal.
bool WorldPtsAreNearlyEqual(const WorldPt& a, const WorldPt& b);
bool WorldPt3sAreNearlyEqual(const WorldPt3& a, const WorldPt3& b);

// The C library's pseudo-random numbers; InitRandom seeds them from the clock.
int GetRandomNumber();
void InitRandom();

// P / 25.4 for unit 0, else P / 2.54, where P is the document's units per
// inch times its scale factor; rounded half away from zero and clamped to the
// 32-bit range; 0 when the host's units give NaN.
int GetCoef(tCoefUnit unit);

// Text `text` is entry `entry` of string table `table`; prepares the host's
// undo with undoKind and names the undo event with that text.
void UndoNameMethod(short table, short entry, short undoKind);

// Pascal string of the loaded bundle's short version (out: at least 32
// bytes). out is emptied first and stays empty when no loaded bundle has the
// identifier (Mac Roman text; null: none). A null out is left alone.
void GetExternalVers(const char* bundleId, unsigned char* out);
// out (at least 32 bytes, null allowed) is emptied, then gets the bundle's
// short version in Mac Roman when its dictionary has one that fits 31 bytes.
// -1 when the bundle is null or has no information dictionary, else 0.
short GetBundleVersion(CFBundleRef bundle, unsigned char* out);

// True when the host says the rendering module is installed.
bool RendererModuleInstalled();

// The active document's file name as a Pascal string of UTF-8 bytes, at most
// 63 (cut at a character boundary; name: at least 64 bytes). Without
// keepExtension a final dot and three characters are dropped first. name is
// not touched when the document has no file.
void GetActiveDocumentName(unsigned char* name, bool keepExtension);

// Asks the host to update the plug-in objects named `name` (request 3663).
void RegisterPIOForUpdate(TXString name, short value);

// ---- Objects -------------------------------------------------------------------------

// The object's dimensionality: kDim2D, kDim3D, kDimHybrid or kDimNone (no
// object, a kind without a 2D or 3D part, or a group or plug-in object none
// of whose members is purely 2D or 3D). A symbol answers for its definition.
short GS_GetObjectDimType(char** object);
// Sets has2D or has3D (never clears them) for the object and, for groups and
// plug-in objects, for each member in depth.
void RecursGetDimType(char** object, unsigned char& has2D, unsigned char& has3D);

// The host's unique ID of the object; 0 for none.
int DV_GetUniqID(char** object);
// As above; an object without one is given an empty name, which makes the
// host give it an ID.
int DV_AddAndGetUniqID(char** object);

// A new 3D polygon with all the object's vertices, closed when its first and
// last vertices nearly coincide; the host places it as any new object and the
// caller deletes it when done. The object is not changed; option is unused.
char** ConvertNurbsToPoly3D(char** object, unsigned char option);

// The value of a Pascal string that is wholly one decimal number (leading
// blanks allowed: digits with an optional sign, point and exponent; beyond a
// double's range: infinity or zero); a quiet NaN for anything else, the empty
// text and null included.
double Str2Num(const unsigned char* text);

// Asks another module's "DV_IsNameAvailable" whether the name is free; true
// when that module is missing or its routine fails.
bool CheckNameAvailability(const TXString& name, short kind, bool flag);

// Reads or writes the object's graphic attributes; nothing when either
// pointer is null.
void DV_GetGrafAttributes(char** object, GrafAttrib* attrib);
void DV_SetGrafAttributes(char** object, GrafAttrib* attrib);

// The host's plan rotation (setting 93); 0 when it has none.
double GetPlanRotationAngle();
// The active layer, or the layer that holds the active container (a group or
// plug-in object being edited); null for none.
char** GetCurrentRealLayer();
