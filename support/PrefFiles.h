// Files in the host's folders, and fixed-size preference records kept as raw
// files in a "PI Prefs" subfolder.
//
// Folder kinds: 0 and -1 name the "PI Prefs" subfolder of host folder 12 and
// 2 for DvkGetFolderSpec and the Pascal-name forms; the TXString-name forms
// treat only 0 so and hand every other kind, -1 included, to the host as it
// stands. Full paths are UTF-8 C strings in buffers of kPrefPathRoom bytes;
// a path that would not fit is refused, never cut.
//
// A preference file is the record's bytes and nothing else, in the order the
// record's Swap makes of it. A damaged file (too short, too long, other
// bytes) is never read past len bytes; the Pascal forms report a short file
// as -43, the TXString reader takes what there is. Only a regular file is a
// preference file: a symbolic link at its name is neither followed nor
// replaced, and a FIFO or device there is not opened (a file that cannot be
// opened, for reading and for writing). A write replaces the file whole: the
// record goes to a temporary beside it, reaches the disk and is renamed over
// it, so a write that fails or is cut short leaves the old file as it was.
#pragma once

#include "sdk/TXString.h"

constexpr int kPrefPathRoom = 300;
constexpr short kPrefNameRoom = 64;  // a Pascal name of up to 63 characters

// The full path of name in the folder of that kind into path (kPrefPathRoom
// bytes, written only on success). 0; -1 when path is null, an interface
// query or the host refuses, or the "PI Prefs" folder does not exist (it is
// not created here).
short DvkGetFolderSpec(int folderKind, const TXString& name, bool userFlag, char* path);

// Writes len bytes of record as the file (created or replaced), in the
// user's folder. 0 when all of them were written; -1 otherwise, and at once,
// before the file is touched, for a null record or a len below 1. With kind 0
// the "PI Prefs" folder is created when missing.
short SetPrefData(const TXString& name, const char* record, int len, short folderKind);

// Reads up to len bytes of the file into record; the rest of the buffer keeps
// its content. 0 when at least one byte was read; -1 for a null record, a len
// below 1, a missing "PI Prefs" folder (kind 0), a refusal of the host, a
// file that cannot be opened or is empty.
short GetPrefsData(const TXString& name, char* record, int len, short folderKind);

// The same with a Pascal name read as UTF-8, through DvkGetFolderSpec in the
// user's folder. Exactly len bytes: 0; DvkGetFolderSpec's -1 (also for a null
// name or record, or a negative len); -44 when the file cannot be opened
// (for writing: its temporary cannot be made beside it); -43 when fewer than
// len bytes were read (a short read has overwritten the start of record),
// or the new file could not be written whole and put in place.
short GetPrefsData(const unsigned char* name, char* record, int len, short folderKind);
short SetPrefsData(const unsigned char* name, const char* record, int len, short folderKind);

// A record kept in a preference file. A subclass gives its size, file name
// and folder kind, its defaults and, when the file's byte order is not the
// machine's, its Swap.
class DVKGlobalPref {
 public:
  // name (may be null: an empty name) is cut to 63 bytes.
  DVKGlobalPref(int recordSize, const unsigned char* name, short folderKind);
  // name is kept as UTF-8, cut to 63 bytes at a character's start, so that
  // the files' UTF-8 reading gives it back.
  DVKGlobalPref(int recordSize, const TXString& name, short folderKind);
  virtual ~DVKGlobalPref();

  virtual void DefaultValues(char* record) {}
  // The record from the file, in the machine's order; on any failure the
  // record gets its defaults. The Pascal-form statuses; -1 for a null record.
  virtual short Read(char* record);
  // Writes the record in the file's order; the caller's record is in the
  // machine's order again afterwards, whatever the result. The Pascal-form
  // statuses; -1 for a null record.
  virtual short Write(char* record);
  // Between the machine's order and the file's, in place.
  virtual void Swap(char* record) {}

  int RecordSize() const { return fRecordSize; }
  const unsigned char* Name() const { return fName; }
  short FolderKind() const { return fFolderKind; }

 protected:
  int fRecordSize;
  unsigned char fName[kPrefNameRoom];
  short fFolderKind;
};
