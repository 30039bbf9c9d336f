// Small queries of the system: its name and version, opening a URL, a
// bundle's version, dates in seconds since 1904, the locale, three standard
// user folders, the Command key and the current time.
//
// Statuses are the file manager's (platform/FileRefs.h), 0 for success. A
// text buffer that a query fills is emptied first, so a failed query leaves
// an empty text. Nothing is shown to the user.
#pragma once

#include "platform/DateTimeUtils.h"
#include "platform/FileRefs.h"

// Rooms, NUL or length byte included.
constexpr int kSystemInfoTextSize = 110;  // GetSystemInfo(char*): "MacOS " and a 103-byte version
constexpr int kBundleVersionSize = 32;    // FSGetBundleVersion, a Pascal string
constexpr int kLocaleIdentifierSize = 32;  // GetLocaleIdentifier, a Pascal string
constexpr int kUnifiedFolderPathSize = 255;  // GetUnifiedFolderType(short, char*)

// Unified folder numbers (folders of the user, platform/UserFolders.h).
constexpr short kUnifiedPreferencesFolder = 1;
constexpr short kUnifiedDesktopFolder = 2;
constexpr short kUnifiedTemporaryFolder = 3;

// "MacOS " and the system's version (GetCocoaSystemVersion): as a Pascal
// string in a 256-byte buffer, or as a C string in kSystemInfoTextSize bytes.
void GetSystemInfo(unsigned char* out);
void GetSystemInfo(char* out);

// Opens the URL (ASCII) with the system's handler; the answer is not looked
// at. The Pascal form goes through the Internet Config services, the C form
// through OpenURL. Null is ignored.
void DVKLaunchURL(const unsigned char* url);
void DVKLaunchURL(const char* url);

// out (kBundleVersionSize bytes) is emptied, then gets the short version of
// the bundle folder at the reference (GetBundleVersion). -1 when no URL can be
// made of the reference (null, or its object gone); 0 with out empty when the
// reference names no folder; else GetBundleVersion's result (-1 for a folder
// without an information file). Making the bundle records it with the loaded
// bundles (platform/BundleRefs.h).
short FSGetBundleVersion(const FSRef* bundle, unsigned char* out);

// Seconds since 1904 UTC of the date, its fraction dropped; 0 for a date
// past the 32-bit range.
unsigned int UTCDate2Seconds(const UTCDateTime& date);
// The date of seconds since 1904 UTC (fraction 0).
void Seconds2UTCDate(unsigned int seconds, UTCDateTime& date);

// out (kLocaleIdentifierSize bytes) gets the current locale's identifier
// (platform/Locale.h) in Mac Roman; empty when it does not fit 31 bytes.
void GetLocaleIdentifier(unsigned char* out);

// The unified folder (1 preferences, 2 desktop, 3 temporary items) of the
// user, not created when missing: the lookup's status (fnfErr for a missing
// or unknown folder), -1 for any other number, without looking. folder is set
// only on success.
short GetUnifiedFolderType(short which, FSRef* folder);
// The same folder's path, in kUnifiedFolderPathSize bytes; the lookup's
// failure first, then the path's (pathTooLongErr when it does not fit, path
// left untouched).
short GetUnifiedFolderType(short which, char* path);
// A reference to the existing file `name` (UTF-8, a C string) in the unified
// folder: the first failing step's status (the lookup; fnfErr when no such
// file; pathTooLongErr when the folder path and name do not fit 300 bytes;
// paramErr for a null name or file).
short GetUnifiedFileRef(short which, const char* name, FSRef* file);

// True when the Command key is held in the application's current event.
bool CommandKeyPressed();

// The current time (platform/Dates.h) in seconds since 1904, kept to 32
// bits. A null out is left alone.
void GetDateTimeN(unsigned int* out);
