/*
 * Implements JSON values: building them, writing them as one line, and reading them strictly. Dump
 * walks a value recursively, escaping strings through DumpString and formatting numbers through
 * DumpNumber. Parser is a recursive descent with one cursor over a string_view, and it keeps only
 * the first error. Utf8SequenceLength serves both the writer and the reader, so both accept the
 * same characters. Objects keep their members in insertion order and may hold the same name twice.
 */
#include "history/json_value.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kx {

// Classifies the lead byte by its high bits: 0xxxxxxx gives one byte, 110xxxxx two, 1110xxxx three
// and 11110xxx four; a continuation byte or 0xF8 and above gives 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const std::size_t length = lead < 0x80         ? 1
                             : (lead >> 5) == 6  ? 2
                             : (lead >> 4) == 14 ? 3
                             : (lead >> 3) == 30 ? 4
                                                 : 0;
  // Leads 0xC0 and 0xC1 could only encode code points below 0x80, leads above 0xF4 start above
  // U+10FFFF, and a sequence cut off by the end of the text is also refused.
  if (length == 0 || (length > 1 && lead < 0xC2) || lead > 0xF4 || i + length > text.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // The remaining limits depend only on the second byte: E0 80 80 would encode U+0000 in three
  // bytes, so E0 needs a second byte of at least A0.
  const unsigned char second = length > 1 ? byte(i + 1) : 0;
  if (lead == 0xE0 && second < 0xA0) return 0;   // overlong
  if (lead == 0xED && second >= 0xA0) return 0;  // surrogate half
  if (lead == 0xF0 && second < 0x90) return 0;   // overlong
  if (lead == 0xF4 && second >= 0x90) return 0;  // above U+10FFFF
  return length;
}

namespace {

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Escapes every control character and DEL, so the output never holds a raw line break. A byte that
// starts no valid sequence becomes U+FFFD on its own, so such a string does not come back byte for
// byte, but its dump reads back to the same dump.
void DumpString(const std::string& text, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const char* escape = c == '"'    ? "\\\""
                         : c == '\\' ? "\\\\"
                         : c == '\n' ? "\\n"
                         : c == '\r' ? "\\r"
                         : c == '\t' ? "\\t"
                                     : nullptr;
    if (escape != nullptr) {
      out += escape;
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
      ++i;
    } else if (const std::size_t length = Utf8SequenceLength(text, i); length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  out += '"';
}

void DumpNumber(double value, std::string& out) {
  // NaN and the infinities have no JSON form and are written as null, so they read back as null
  // rather than as numbers.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  // Whole numbers below 2^53 in magnitude are printed as integers, e.g. 3.0 as "3". Beyond 2^53
  // doubles no longer hold every integer, and the bound also keeps the long long cast in range.
  // Other values use %.17g, which has enough digits to parse back to the same double.
  if (value == std::trunc(value) && std::fabs(value) < 9007199254740992.0) {
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  } else {
    std::snprintf(text, sizeof text, "%.17g", value);
  }
  out += text;
}

// Writes no blanks between tokens. The recursion depth follows the value's nesting, which for
// parsed values is bounded by kMaxJsonDepth.
void Dump(const JsonValue& value, std::string& out) {
  switch (value.type()) {
    case JsonValue::Type::kNull:
      out += "null";
      return;
    case JsonValue::Type::kBool:
      out += value.AsBool() ? "true" : "false";
      return;
    case JsonValue::Type::kNumber:
      DumpNumber(value.AsNumber(), out);
      return;
    case JsonValue::Type::kString:
      DumpString(value.AsString(), out);
      return;
    case JsonValue::Type::kArray: {
      out += '[';
      bool first = true;
      for (const JsonValue& item : value.Items()) {
        if (!first) out += ',';
        first = false;
        Dump(item, out);
      }
      out += ']';
      return;
    }
    case JsonValue::Type::kObject: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : value.ObjectMembers()) {
        if (!first) out += ',';
        first = false;
        DumpString(key, out);
        out += ':';
        Dump(member, out);
      }
      out += '}';
      return;
    }
  }
}

// A recursive descent over the text; the first error ends it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Blanks may surround the one value, but anything else after it fails, so "1 2" is rejected.
  // Every failure passes through Fail, so exactly one of value and error is set.
  JsonParse Run() {
    JsonParse result;
    SkipBlanks();
    JsonValue value;
    if (ParseValue(value, 0)) {
      SkipBlanks();
      if (at_ == text_.size()) {
        result.value = std::move(value);
        return result;
      }
      Fail("text after the value");
    }
    result.error = error_;
    return result;
  }

 private:
  // Keeps only the first message: a failure returns false up through every level, and later calls
  // must not overwrite the real cause. The offset is the cursor at that moment, e.g. {"a" 1} gives
  // "':' missing at byte 5".
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(at_);
    return false;
  }

  // Only these four bytes count as blanks; a form feed, for example, is not one.
  void SkipBlanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  bool Take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }

  // ParseValue chose the word from its first letter alone, so "tru" fails here. "trueX" passes
  // here and then fails on the bytes that follow.
  bool TakeWord(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Fail("an unknown word");
    at_ += word.size();
    return true;
  }

  // depth counts open containers: ParseObject and ParseArray get depth + 1 and check it, so 64
  // nested '[' parse and the 65th fails.
  bool ParseValue(JsonValue& value, int depth) {
    if (at_ >= text_.size()) return Fail("the text ends where a value belongs");
    switch (text_[at_]) {
      case '{':
        return ParseObject(value, depth + 1);
      case '[':
        return ParseArray(value, depth + 1);
      case '"': {
        std::string text;
        if (!ParseString(text)) return false;
        value = JsonValue::String(std::move(text));
        return true;
      }
      case 't':
        value = JsonValue::Bool(true);
        return TakeWord("true");
      case 'f':
        value = JsonValue::Bool(false);
        return TakeWord("false");
      case 'n':
        value = JsonValue();
        return TakeWord("null");
      // Any other byte, such as '}' or a stray letter, goes to ParseNumber, which reports "no
      // value".
      default:
        return ParseNumber(value);
    }
  }

  // After a ',' a name must follow, so a trailing comma as in {"a":1,} fails as a missing name. A
  // repeated name is appended again rather than replaced.
  bool ParseObject(JsonValue& value, int depth) {
    if (depth > kMaxJsonDepth) return Fail("nested too deep");
    ++at_;  // {
    value = JsonValue::Object();
    SkipBlanks();
    if (Take('}')) return true;
    for (;;) {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '"') return Fail("a member's name missing");
      std::string key;
      if (!ParseString(key)) return false;
      SkipBlanks();
      if (!Take(':')) return Fail("':' missing");
      SkipBlanks();
      JsonValue member;
      if (!ParseValue(member, depth)) return false;
      value.Set(std::move(key), std::move(member));
      SkipBlanks();
      if (Take('}')) return true;
      if (!Take(',')) return Fail("',' or '}' missing");
    }
  }

  // A trailing comma as in [1,] reaches ParseValue with ']' and fails as "no value".
  bool ParseArray(JsonValue& value, int depth) {
    if (depth > kMaxJsonDepth) return Fail("nested too deep");
    ++at_;  // [
    value = JsonValue::Array();
    SkipBlanks();
    if (Take(']')) return true;
    for (;;) {
      SkipBlanks();
      JsonValue item;
      if (!ParseValue(item, depth)) return false;
      value.Append(std::move(item));
      SkipBlanks();
      if (Take(']')) return true;
      if (!Take(',')) return Fail("',' or ']' missing");
    }
  }

  // Checks that four bytes remain before reading any of them. On a bad digit it steps back, so the
  // offset names that digit.
  bool ParseHex4(std::uint32_t& code) {
    if (at_ + 4 > text_.size()) return Fail("a \\u escape cut short");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        --at_;
        return Fail("a \\u escape with a digit that is not hex");
      }
    }
    return true;
  }

  bool ParseString(std::string& out) {
    ++at_;  // "
    for (;;) {
      if (at_ >= text_.size()) return Fail("a string without its end");
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("a control character in a string");
      if (c != '\\') {
        const std::size_t length = Utf8SequenceLength(text_, at_);
        if (length == 0) return Fail("bytes that are not UTF-8");
        out.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      if (at_ >= text_.size()) return Fail("a string without its end");
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::uint32_t code = 0;
          if (!ParseHex4(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a lone low surrogate");
          if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!Take('\\') || !Take('u') || !ParseHex4(low) || low < 0xDC00 || low > 0xDFFF) {
              return Fail("a high surrogate without its low half");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          // Steps back so the offset names the unknown escape letter.
          --at_;
          return Fail("an unknown escape");
      }
    }
  }

  // The grammar is an optional '-', then a lone 0 or a run of digits, then an optional fraction
  // and exponent. "01" reads 0 and leaves "1" as text after the value, while "+1", ".5" and a bare
  // "-" fail as "no value".
  bool ParseNumber(JsonValue& value) {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ - from;
    };
    Take('-');
    if (Take('0')) {
      // no digits may follow a leading zero
    } else if (digits() == 0) {
      at_ = start;
      return Fail("no value");
    }
    if (Take('.') && digits() == 0) return Fail("no digits after '.'");
    if (Take('e') || Take('E')) {
      if (!Take('+')) Take('-');
      if (digits() == 0) return Fail("no digits in the exponent");
    }
    double number = 0;
    const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, number);
    // A value such as 1e400 does not fit a double and fails here, with the cursor reset to the
    // number's start.
    if (error != std::errc() || end != text_.data() + at_) {
      at_ = start;
      return Fail("a number out of range");
    }
    value = JsonValue::Number(number);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

JsonValue JsonValue::Bool(bool value) {
  JsonValue v;
  v.type_ = Type::kBool;
  v.bool_ = value;
  return v;
}

JsonValue JsonValue::Number(double value) {
  JsonValue v;
  v.type_ = Type::kNumber;
  v.number_ = value;
  return v;
}

JsonValue JsonValue::String(std::string value) {
  JsonValue v;
  v.type_ = Type::kString;
  v.string_ = std::move(value);
  return v;
}

JsonValue JsonValue::Array() {
  JsonValue v;
  v.type_ = Type::kArray;
  return v;
}

JsonValue JsonValue::Object() {
  JsonValue v;
  v.type_ = Type::kObject;
  return v;
}

JsonValue JsonValue::StringOrNull(const std::optional<std::string>& value) {
  return value ? String(*value) : JsonValue();
}

// A linear scan in insertion order, so the first of several equal names wins.
const JsonValue* JsonValue::Find(std::string_view key) const {
  for (const auto& [name, member] : members_) {
    if (name == key) return &member;
  }
  return nullptr;
}

// Appends without checking the type or any existing name; a repeated key adds a second member.
JsonValue& JsonValue::Set(std::string key, JsonValue value) {
  members_.emplace_back(std::move(key), std::move(value));
  return *this;
}

JsonValue& JsonValue::Append(JsonValue value) {
  items_.push_back(std::move(value));
  return *this;
}

std::string JsonValue::Dump() const {
  std::string out;
  kx::Dump(*this, out);
  return out;
}

// Each call builds a fresh Parser, so no cursor or error carries over between texts.
JsonParse ParseJson(std::string_view text) { return Parser(text).Run(); }

}  // namespace kx
