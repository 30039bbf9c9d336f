/*
 * Runs the JSON library's event parser over the text and passes its events straight to the tree
 * builder, turning the library's failures into errors with a line and column. A malformed text
 * travels as the library's own exception up to the catch at the end, while an oversized number is
 * reported from inside the event handler, where its token is still at hand.
 */
#include "host/DrawingFileLibraryParse.h"

#include <type_traits>

#include "platform/Utf8.h"

namespace host::drawing_file {
namespace {

std::string LineAndColumn(std::string_view text, size_t byte) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

// The builder's events as the library's parser calls them; a number too
// large for a double is refused at its line and column (the library reports
// it without a place).
class LibraryEvents {
 public:
  LibraryEvents(TreeBuilder& builder, std::string_view text, const std::string& fileName)
      : fBuilder(builder), fText(text), fFile(fileName) {}

  bool null() { return fBuilder.null(); }
  bool boolean(bool v) { return fBuilder.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return fBuilder.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return fBuilder.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const std::string& s) { return fBuilder.number_float(v, s); }
  bool string(std::string& v) { return fBuilder.string(v); }
  bool binary(Json::binary_t& v) { return fBuilder.binary(v); }
  bool start_object(std::size_t n) { return fBuilder.start_object(n); }
  bool start_array(std::size_t n) { return fBuilder.start_array(n); }
  bool key(std::string& k) { return fBuilder.key(k); }
  bool end_array() { return fBuilder.end_array(); }
  bool end_object() { return fBuilder.end_object(); }

  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    if constexpr (std::is_same_v<Exception, nlohmann::json::out_of_range>) {
      // The position is the count of bytes read up to the token's end, so its length is taken off:
      // in "[1e999]", 6 - 5 = 1, column 2.
      size_t start = position >= token.size() ? position - token.size() : 0;
      throw DrawingFileError(fFile + ": at " + LineAndColumn(fText, start) + ": number out of range: " + token);
    }
    // Thrown by its static type, so a parse_error still reaches the catch in LibraryParse.
    throw e;
  }

 private:
  TreeBuilder& fBuilder;
  std::string_view fText;
  const std::string& fFile;
};

}  // namespace

void LibraryParse(std::string_view text, const std::string& fileName, TreeBuilder& builder) {
  LibraryEvents events(builder, text, fileName);
  try {
    Json::sax_parse(text.begin(), text.end(), &events);
  } catch (const nlohmann::json::parse_error& e) {
    // "[json.exception.parse_error.101] parse error at line 1, column 5: DESCRIPTION",
    // where the description ends with the bytes last read.
    const std::string what = e.what();
    const size_t start = what.find("parse error");
    const size_t colon = start == std::string::npos ? std::string::npos : what.find(": ", start);
    // Without the expected wording the whole message is kept.
    const std::string problem = colon == std::string::npos ? what : what.substr(colon + 2);
    // The library counts bytes from one; zero is kept as it is, since subtracting would wrap.
    std::string message = fileName + ": at " + LineAndColumn(text, e.byte ? e.byte - 1 : 0) + ": not valid JSON: ";
    platform::utf8::AppendPrintable(problem, message);
    throw DrawingFileError(message);
  }
}

}  // namespace host::drawing_file
