// Record formats and records in drawing files (docs/drawing-format.md).
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/Document.h"

namespace host {

using RecordJson = nlohmann::ordered_json;

// The readers add to the document what the JSON value at `place` of `file`
// describes; anything malformed throws DrawingFileError naming the file, the
// place and the problem, after which the document is to be dropped.
// The root's "recordFormats".
void ReadRecordFormats(const RecordJson& list, const std::string& place, const std::string& file, Document& doc);
// An object's "records"; the formats must have been read.
void ReadRecords(const RecordJson& list, const std::string& place, const std::string& file, Document& doc,
                 HostObject* object);
// An object's "parametricFormat": a record of the parametric format of that
// name, which is made when the document has none.
void ReadParametricFormat(const RecordJson& name, const std::string& place, const std::string& file, Document& doc,
                          HostObject* object);

// Empty lists when there are none.
RecordJson RecordFormatsJson(Document& doc);
RecordJson RecordsJson(const HostObject& object);

}  // namespace host
