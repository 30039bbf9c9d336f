/*
 * Finds, reads and writes tagged records inside the host's data objects. Opening binds the
 * instance to one object and works out from its size and marker where the record starts and which
 * byte order and version it has; the calls that read or give pointers rely on that binding.
 * Writing first gives the object its exact size, then copies and swaps the record inside it and
 * fills in the header.
 */
#include "support/DataObj.h"

#include <algorithm>
#include <cstring>

#include "sdk_plugin/PluginGlobals.h"
#include "support/ByteOrder.h"

DataObj::DataObj(unsigned int tag) : fTag(tag) {}

DataObj::~DataObj() = default;

void DataObj::ClearDataObj() {
  fOwner = nullptr;
  fDataObject = nullptr;
  fRecordSize = 0;
}

bool DataObj::DataObjectOpenData(char** owner) {
  // Unbinding first means a failed lookup cannot leave the previous owner's object in use.
  ClearDataObj();
  if (!owner) return false;
  char** object = GS_FindDataObject(gCBP, owner, fTag);
  if (!object) return false;
  Sint32 size = GS_GetHandleSize(gCBP, object);
  // The host never makes one shorter than its own part; if it did, there is
  // nothing of ours to read.
  if (size < kDataObjHostPart || !*object) return false;
  fOwner = owner;
  fDataObject = object;
  int stored;
  // The size is tested before the marker is read, so the read stays inside the object. A marker of
  // -1 has the same four bytes in either order, so it can be recognised before the byte order is
  // known. An object of 116 bytes holds a 20-byte record with a header, or 32 bytes without one.
  if (size - kDataObjHostPart >= kDataObjHeaderSize &&
      (std::memcpy(&stored, *object + kDataObjHostPart, 4), stored == -1)) {
    fHasHeader = true;
    fByteOrder = (*object)[kDataObjHostPart + 4];
    int version;
    std::memcpy(&version, *object + kDataObjHostPart + 8, 4);
    fVersion = SwapToHost(version, fByteOrder);
    fRecordSize = size - kDataObjRecordOffset;
  } else {
    fHasHeader = false;
    fByteOrder = kBigEndianCode;
    fVersion = 0;
    fRecordSize = size - kDataObjHostPart;
  }
  return true;
}

int DataObj::GetDataObjSize(char** owner) {
  if (owner && !DataObjectOpenData(owner)) return 0;
  return fRecordSize;
}

char* DataObj::GetDORVHeaderPtr() const { return fDataObject ? *fDataObject + kDataObjHostPart : nullptr; }

char* DataObj::GetUserDataPtr() const {
  if (!fDataObject) return nullptr;
  return *fDataObject + (fHasHeader ? kDataObjRecordOffset : kDataObjHostPart);
}

short DataObj::DataObjectGetData(char* record, int size, char** owner) {
  if (owner) DataObjectOpenData(owner);
  if (!fDataObject) return -1;
  // A stored record shorter than asked for leaves the tail of the caller's buffer as it was: 20
  // stored bytes read into 32 keep the last 12.
  int n = std::min(std::max(size, 0), fRecordSize);
  if (n > 0) std::memcpy(record, GetUserDataPtr(), size_t(n));
  UpdateData(record, fRecordSize, fVersion, fByteOrder);
  if (fByteOrder != GetHostByteOrder()) SwapData(record);
  return 0;
}

void DataObj::RemoveDataObj() {
  if (!fDataObject) return;
  GS_DeleteAuxObject(gCBP, fDataObject, fOwner);
  ClearDataObj();
  GS_MarkCurrentDocChanged(gCBP);
}

short DataObj::SetDataObj(char** owner, int len) {
  if (!owner) return -1;
  if (len < 0) return -1;
  Sint32 total = len + kDataObjRecordOffset;
  // An object of another size is deleted and made anew, losing its contents, so the caller must
  // write the whole record and the header afterwards.
  if (DataObjectOpenData(owner) && GS_GetHandleSize(gCBP, fDataObject) != total) RemoveDataObj();
  if (!fDataObject) {
    char** made = GS_NewDataObject(gCBP, owner, fTag, total);
    if (!made || GS_GetHandleSize(gCBP, made) != total) {
      ClearDataObj();
      return 1;
    }
    fDataObject = made;
  }
  fOwner = owner;
  fHasHeader = true;
  fRecordSize = len;
  return 0;
}

void DataObj::WriteDorvHeader(char byteOrder, int version) {
  if (fDataObject && fHasHeader) {
    char* header = GetDORVHeaderPtr();
    int marker = -1;
    std::memcpy(header, &marker, 4);
    header[4] = byteOrder;
    // The version is stored in the record's byte order, matching the SwapToHost call made on
    // opening.
    int stored = byteOrder != GetHostByteOrder() ? AlwaysSwapByte(version) : version;
    std::memcpy(header + 8, &stored, 4);
  }
  fByteOrder = byteOrder;
}

short DataObj::WriteData(char* record, int len, char** owner, char byteOrder, int version) {
  return _WriteData(record, len, owner, byteOrder, version);
}

short DataObj::_WriteData(char* record, int len, char** owner, char byteOrder, int version) {
  // The owner is held in the parameter because SetDataObj reopens the object, which clears fOwner.
  if (!owner) owner = fOwner;
  if (!owner || len < 0) return -1;
  short r = SetDataObj(owner, len);
  if (r != 0) return r;
  char* area = *fDataObject + kDataObjRecordOffset;
  if (len > 0) std::memcpy(area, record, size_t(len));
  if (byteOrder != GetHostByteOrder()) SwapData(area);
  WriteDorvHeader(byteOrder, version);
  fVersion = version;
  GS_MarkCurrentDocChanged(gCBP);
  return 0;
}

DVKLocalPref::DVKLocalPref(int recordSize, unsigned int tag) : DataObj(tag), fPrefSize(recordSize) {}

short DVKLocalPref::Read(char* record) {
  char** header = GS_GetDrawingHeader(gCBP);
  if (!header) return -1;
  if (!DataObjectOpenData(header)) {
    DefaultValues(record);
    return -1;
  }
  // The object is already bound, so a null owner avoids a second lookup.
  return DataObjectGetData(record, fPrefSize, nullptr);
}

short DVKLocalPref::Write(char* record, int version) {
  char** header = GS_GetDrawingHeader(gCBP);
  if (!header) return -1;
  return WriteData(record, fPrefSize, header, kLittleEndianCode, version);
}
