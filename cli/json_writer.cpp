/*
 * Builds JSON text piece by piece: JsonQuote turns any byte string into a JSON string literal, and
 * JsonWriter appends values to one text while a stack of per-container flags decides where commas
 * go. Calls must nest, each Begin matched by its End, and inside an object each value must follow
 * a Key.
 */
#include "cli/json_writer.h"

#include <cmath>
#include <cstdio>

#include "history/json_value.h"

namespace kx::cli {

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': out += "\\\""; ++i; continue;
      case '\\': out += "\\\\"; ++i; continue;
      case '\n': out += "\\n"; ++i; continue;
      case '\r': out += "\\r"; ++i; continue;
      case '\t': out += "\\t"; ++i; continue;
      default: break;
    }
    if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
      continue;
    }
    // A length of 0 marks a byte that does not start a valid character. Only that one byte is
    // replaced with U+FFFD and the scan goes on at the next byte, so a bad sequence gives one
    // replacement per byte.
    std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out + "\"";
}

void JsonWriter::BeforeValue() {
  // A value right after a key takes no comma, because the key already wrote the separator.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // first_ holds one flag per open container: its first value gets no comma and each later one is
  // preceded by one. At top level the stack is empty and no comma is written.
  if (!first_.empty()) {
    if (!first_.back()) text_ += ',';
    first_.back() = false;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  text_ += '{';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  text_ += '}';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  text_ += '[';
  first_.push_back(true);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  text_ += ']';
  first_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(const std::string& key) {
  BeforeValue();
  text_ += JsonQuote(key) + ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(const std::string& value) {
  BeforeValue();
  text_ += JsonQuote(value);
  return *this;
}

JsonWriter& JsonWriter::Number(std::int64_t value) {
  BeforeValue();
  text_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  BeforeValue();
  // Infinity and NaN have no JSON form, so they are written as null.
  if (!std::isfinite(value)) {
    text_ += "null";
    return *this;
  }
  char formatted[64];
  // %.17g keeps enough digits for the double to read back to the same value.
  std::snprintf(formatted, sizeof formatted, "%.17g", value);
  text_ += formatted;
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  text_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  text_ += "null";
  return *this;
}

}  // namespace kx::cli
