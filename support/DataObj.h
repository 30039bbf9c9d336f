// Fixed-size records kept in host data objects. A data object is the host's
// 84 bytes, then (in objects this code writes) a 12-byte header: marker -1,
// byte-order code, 3 reserved bytes, version; then the record.
#pragma once

#include "sdk/Types.h"

constexpr int kDataObjHostPart = 84;
constexpr int kDataObjHeaderSize = 12;
constexpr int kDataObjRecordOffset = kDataObjHostPart + kDataObjHeaderSize;

class DataObj {
 public:
  explicit DataObj(unsigned int tag);
  virtual ~DataObj();

  // Record size of the bound object (its data object is read first when an
  // owner is given); 0 when the owner has no such object.
  virtual int GetDataObjSize(char** owner);
  // Copies min(size, stored size) bytes of the record into `record`, then
  // lets UpdateData see them in stored order, then swaps them when the stored
  // order is not the machine's. 0, or -1 when nothing is bound. Never reads
  // past the stored object, whatever its header says.
  virtual short DataObjectGetData(char* record, int size, char** owner);
  // Writes `len` bytes as a record with a header. A null owner means the
  // bound one. 0; -1 without an owner or for a negative len; 1 when the host
  // cannot create the object. The caller's buffer is never changed.
  virtual short WriteData(char* record, int len, char** owner, char byteOrder, int version);
  // Converts a record between the two byte orders in place.
  virtual void SwapData(char* record) {}
  // Upgrades a record read from an older form; sees the stored bytes.
  virtual void UpdateData(char* record, int storedSize, int version, short byteOrder) {}
  virtual void ClearDataObj();

  // Binds to the owner's object with the tag; false when the owner is null,
  // has none, or the object is shorter than the host's part.
  bool DataObjectOpenData(char** owner);
  // Makes the owner's object exactly len + 96 bytes and binds it.
  short SetDataObj(char** owner, int len);
  void RemoveDataObj();
  void WriteDorvHeader(char byteOrder, int version);
  char* GetDORVHeaderPtr() const;
  char* GetUserDataPtr() const;

  bool IsBound() const { return fDataObject != nullptr; }
  bool HasHeader() const { return fHasHeader; }
  char ByteOrder() const { return fByteOrder; }
  int Version() const { return fVersion; }
  unsigned int Tag() const { return fTag; }

 protected:
  short _WriteData(char* record, int len, char** owner, char byteOrder, int version);

  char** fOwner = nullptr;
  unsigned int fTag;
  int fRecordSize = 0;
  char** fDataObject = nullptr;
  char fByteOrder = 2;
  bool fHasHeader = false;
  int fVersion = 0;
};

// A DataObj on the drawing header, with defaults when it is missing.
class DVKLocalPref : public DataObj {
 public:
  DVKLocalPref(int recordSize, unsigned int tag);

  virtual void DefaultValues(char* record) {}
  // Reads recordSize bytes from the drawing header's object. 0; -1 with no
  // drawing header (buffer untouched); -1 with no object, after DefaultValues.
  virtual short Read(char* record);
  // Writes recordSize bytes, little-endian with a header. -1 with no drawing
  // header; else the result of WriteData.
  virtual short Write(char* record, int version);

 protected:
  int fPrefSize;
};
