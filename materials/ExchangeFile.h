// The material exchange file (".mat"): the colour materials of one drawing
// carried to another as text, one line per colour.
//
// Line: R TAB G TAB B TAB name CR, the channels 0..65535 in decimal, the name
// as its UTF-16 units, two bytes each, high byte first, with no count and no
// terminator. An older layout, still read, has the host colour index and the
// name (colour TAB name, ended by CR, LF or CR LF). The first line tells them
// apart: two TABs or fewer is the older layout.
//
// Both operations work on the colour table of the settings record (Global->
// table, a TSColor); with no settings record, no table or a class or texture
// table they show no panel and change nothing. The table is changed in memory
// only: the caller writes it into the document.
#pragma once

#include "platform/FileRefs.h"

// Exchange-file statuses.
constexpr short kExchangeCannotOpen = 9;
constexpr short kExchangeWriteFailed = 13;

// Asks for a file in the save panel (proposing the active document's file
// name as written, cut to 25 characters, with ".mat"; any name the file
// system takes can be chosen) and appends one line per record of the
// table's store, in store order, named or not; an existing file keeps its
// lines before them. 0 written, panel cancelled, or no colour table (or no
// store); 9 the chosen file could not be made or opened; 13 a write failed
// (what was written stays).
short ExportShader();

// Asks for a ".mat" file in the open panel and merges it into the table: a
// colour without a material gets the file's name unless another colour has
// that name; for colours that have one, the host's yes/no question is asked
// once per file and its answer decides for all of them (a yes gives the
// colour the file's name unless another colour has that name). 0 read; -1 the panel
// was cancelled or there is no colour table; 9 the file could not be opened
// or is empty.
//
// Damaged input: a cut, overlong or garbled file is read as far as it makes
// records and never stores more than 63 name units; a record cut by the end
// of the file is dropped, a record without a name is skipped, numbers that
// are not numbers read as 0 and channels outside 0..65535 keep their low 16
// bits.
short ImportShader();

// Reads a file of the older layout (file not null) into the table, as
// ImportShader does: colour indexes outside 0..65535 and empty names are
// skipped. 0; 9 the file could not be opened or is empty.
short ImportShadersOldFormat(FSRef* file);
