// The support library's door to the application frameworks: date and time
// texts, classic Mac time, the open, save and folder panels, copying, moving
// and removing files, alerts and texts from the main bundle's strings, the
// modifier keys and the folder of the running application.
//
// Paths in and out are UTF-8; texts meant for the 8-bit string forms are Mac
// Roman. Functions with a result answer 0 for success and -1 for a cancelled
// panel or a failure. Input strings stay the caller's; nothing is kept.
// Output buffers have the fixed sizes below, and nothing is written past them.
#pragma once

// Rooms, NUL included, of the caller's output buffers.
constexpr int kDateTextSize = 104;       // DateToCStringN, TimeToCStringN
constexpr int kChosenFilePathSize = 304;  // doChooseFile, doChooseFolder
constexpr int kChosenSavePathSize = 360;  // doChooseFileLocation
constexpr int kAppFolderPathSize = 1024;  // GetThisAppBundleParentPathN
constexpr int kBundleCStringSize = 255;   // GetCocoaCString

// Seconds between 1 January 1904 and 1 January 1970.
constexpr unsigned int kMacToUnixEpochSeconds = 2082844800u;

// ---- Dates and times ----------------------------------------------------------
// Texts of the local date or time (the system time zone) of a Unix time, in
// the C locale's English names, which always have a Mac Roman form:
//   style 1 (full)  "Tuesday, March 5, 2024"
//   style 2 (long)  "March 5, 2024"
//   other (short)   "3/5/24"
// A time the C library cannot break down gives an empty text.

// `out`: kDateTextSize bytes.
void DateToCStringN(long time, short style, char* out);
// "HH:mm:ss" or "HH:mm", 24-hour clock. `out`: kDateTextSize bytes.
void TimeToCStringN(long time, char* out, bool withSeconds);
// The same texts as Pascal strings (256 bytes).
void DateToStringN(long time, short style, unsigned char* P);
void TimeToStringN(long time, unsigned char* P, bool withSeconds);

// Classic Mac time (local seconds since 1904, unsigned 32-bit) to Unix time:
// the difference to 1970 is taken modulo 2^32, so Mac times before 1970 wrap
// to large values; the zone's offset from GMT is the one in force now, not at
// the converted date.
void OldDateTimeToBSDTime(unsigned int macTime, long* out);
// The current time as classic Mac time, kept to its low 32 bits.
void GetCarbonDateTime(unsigned int* out);

// ---- Panels -----------------------------------------------------------------
// Modal panels (headless here: see platform/Panels.h for how they are
// answered). 0 and the chosen POSIX path in `out`, or -1 when the panel was
// cancelled or its path does not fit `out`; on -1 `out` is untouched.

// One existing file of the type `type` (an extension in Mac Roman, such as
// "mat"; null or empty allows any file). `out`: kChosenFilePathSize bytes.
short doChooseFile(const char* type, char* out);
// One existing folder. `out`: kChosenFilePathSize bytes.
short doChooseFolder(char* out);
// The save panel; `name` (UTF-8, as paths are; may be null) is the proposed
// file name, and one that is not UTF-8 proposes none.
// The chosen path need not exist yet. `out`: kChosenSavePathSize bytes.
short doChooseFileLocation(const char* name, char* out);

// ---- File operations ----------------------------------------------------------
// Each failure writes two lines to the system log (the error, then its
// details) and answers -1.

// Copies (or moves) the file or folder at `from` to `to`, replacing what is
// at `to`. What is at `to` is replaced only once the new item stands beside
// it, so a failed copy leaves `to` as it was. Refused before anything is
// touched: a missing `from`, and `from` and `to` naming the same item or one
// lying inside the other.
short doCopyObject(const char* from, const char* to);
short doMoveObject(const char* from, const char* to);
// Removes the file or folder (with its contents) at `path`; a path where
// nothing exists is an error. A symbolic link is removed, not its target.
short doRemoveObject(const char* path);

// ---- Alerts and bundle strings ------------------------------------------------
// Texts come from the main bundle's strings (platform/MainBundle.h); a key
// that has no text gives the key itself, as the frameworks' lookup does.

// Informational alert n. The message is the text of "DVK_ALERT_STRING_<n>"
// with its "%s" placeholders filled, in order, by a1 to a4 (Mac Roman; null
// counts as empty; placeholders past the fourth stay empty); "%%" gives '%'
// and every other '%' sequence is kept as it stands, so a strings table can
// never make the formatter read more than these four texts. Title and
// buttons are the texts of "DVK_ALERT_STRING_<n>_Title", "_OK" and, when
// withCancel is set, "_Cancel". Answers the alert's return code (1 for the
// default button).
short doCocoaAlert(short n, const char* a1, const char* a2, const char* a3, const char* a4,
                   bool withCancel);
// The text of "CARBON_STR_<a>_<b>" in Mac Roman, in kBundleCStringSize bytes
// with the NUL; empty when the text has no Mac Roman form or does not fit.
// The third number is not used.
void GetCocoaCString(char* out, short a, short b, short);
// The same text as a Pascal string (256 bytes).
void GetCocoaString(unsigned char* out, short a, short b);

// ---- Application --------------------------------------------------------------
// The Command, Shift and Option keys in the application's current event; all
// false when there is none.
void DvkCocoaGetKeys(bool& command, bool& shift, bool& option);
// The folder holding the main bundle (UTF-8, no final '/'): empty for a bundle
// at the root, and empty when the path does not fit kAppFolderPathSize bytes.
void GetThisAppBundleParentPathN(char* out);
