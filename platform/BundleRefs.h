// Bundles made from file references: a file URL of a reference, and a
// bundle object of a folder URL.
#pragma once

#include "platform/Bundle.h"
#include "platform/FileRefs.h"

struct __CFURL;
using CFURLRef = const __CFURL*;

// A file URL of the reference's object, with one reference that the caller
// drops with CFRelease; null for a null reference or one whose object is
// gone.
CFURLRef CFURLCreateFromFSRef(const FSRef* ref);
void CFRelease(CFURLRef url);

// The bundle of the folder at the URL, as the system makes one: null when the
// URL is null or names no folder. A bundle that is made is recorded with the
// loaded bundles (platform/Bundle.h), which own it for the process's life, as
// the system's bundle list keeps every bundle it has made; a folder without
// an information file gives a bundle without dictionary.
CFBundleRef CFBundleCreate(CFURLRef url);
// Bundles belong to that list: nothing to free.
void CFRelease(CFBundleRef bundle);
