// A JSON value in memory, read from text and written back as one line: the
// form of the update history's records. Strict (RFC 8259): a record that is
// not valid JSON is a damaged record.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kx {

// Length of the valid UTF-8 sequence at text[i], or 0 when there is none:
// what a JSON reader accepts as a character. No overlong forms, no UTF-16
// surrogate halves (U+D800..U+DFFF), nothing above U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i);

class JsonValue {
 public:
  enum class Type { kNull, kBool, kNumber, kString, kArray, kObject };
  using Members = std::vector<std::pair<std::string, JsonValue>>;

  JsonValue() = default;  // null
  static JsonValue Bool(bool value);
  static JsonValue Number(double value);
  static JsonValue String(std::string value);
  static JsonValue Array();
  static JsonValue Object();
  // A string, or null when there is none.
  static JsonValue StringOrNull(const std::optional<std::string>& value);

  Type type() const { return type_; }
  bool IsNull() const { return type_ == Type::kNull; }
  bool IsString() const { return type_ == Type::kString; }
  bool IsNumber() const { return type_ == Type::kNumber; }
  bool IsObject() const { return type_ == Type::kObject; }
  bool IsArray() const { return type_ == Type::kArray; }

  bool AsBool() const { return bool_; }
  double AsNumber() const { return number_; }
  const std::string& AsString() const { return string_; }
  const std::vector<JsonValue>& Items() const { return items_; }
  const Members& ObjectMembers() const { return members_; }

  // An object's member `key` (the first of that name); null when there is
  // none or this is no object.
  const JsonValue* Find(std::string_view key) const;

  // Adds a member to an object, in order; returns the object.
  JsonValue& Set(std::string key, JsonValue value);
  // Adds an item to an array; returns the array.
  JsonValue& Append(JsonValue value);

  // The value as compact JSON text on one line: strings with every control
  // character escaped, bytes that are not UTF-8 as U+FFFD, numbers that are
  // whole as integers, numbers that JSON cannot hold (NaN, infinities) as null.
  std::string Dump() const;

 private:
  Type type_ = Type::kNull;
  bool bool_ = false;
  double number_ = 0;
  std::string string_;
  std::vector<JsonValue> items_;
  Members members_;
};

struct JsonParse {
  std::optional<JsonValue> value;  // none when the text is not one JSON value
  std::string error;               // why not, naming the byte offset
};

// Reads `text` as exactly one JSON value with blanks around it. Containers
// nest at most kMaxJsonDepth deep, so that no text can exhaust the stack.
inline constexpr int kMaxJsonDepth = 64;
JsonParse ParseJson(std::string_view text);

}  // namespace kx
