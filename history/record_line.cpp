/*
 * Turns a RunRecord into a JSON object with a fixed member order, and reads one back from a
 * history line. RecordJson sets members one by one, and its component sub-objects follow
 * kComponents order. ReadRecordLine parses the line, then passes the object through RecordReader
 * checks chained with &&. The first check that fails stops reading, and its message is the one
 * reported; members no check looks up are ignored.
 */
#include "history/record_line.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kx {
namespace {

// One member per entry of kComponents, keyed by its label; the text array is indexed by the
// component's enum value, and an absent text is written as null.
JsonValue ComponentObject(const ComponentTexts& texts) {
  JsonValue object = JsonValue::Object();
  for (const ComponentTraits& traits : kComponents) {
    object.Set(traits.label,
               JsonValue::StringOrNull(texts[static_cast<std::size_t>(traits.component)]));
  }
  return object;
}

// Reads the members of one JSON object into a record, the first problem
// ending it.
class RecordReader {
 public:
  explicit RecordReader(const JsonValue& object) : object_(object) {}

  const std::string& problem() const { return problem_; }

  // Keeps only the first problem, so a later failure cannot replace the cause; returning false
  // lets each check end with `return Fail(...)`.
  bool Fail(const std::string& what) {
    if (problem_.empty()) problem_ = what;
    return false;
  }

  // A missing member gives "no \"key\""; one that is present but not a string gives "is not text".
  bool RequiredString(const char* key, std::string& out) {
    const JsonValue* value = object_.Find(key);
    if (value == nullptr) return Fail(std::string("no \"") + key + "\"");
    return String(key, *value, out);
  }

  // An absent member leaves out unchanged, so the record's default stays.
  bool OptionalString(const char* key, std::string& out) {
    const JsonValue* value = object_.Find(key);
    return value == nullptr || String(key, *value, out);
  }

  // Takes the already looked-up value, so Components can pass values found inside a sub-object
  // under a dotted key. Absent or null leaves out as it was.
  bool StringOrNull(const std::string& key, const JsonValue* value,
                    std::optional<std::string>& out) {
    if (value == nullptr || value->IsNull()) return true;
    if (!value->IsString()) return Fail("\"" + key + "\" is neither text nor null");
    out = value->AsString();
    return true;
  }

  bool OptionalStringOrNull(const char* key, std::optional<std::string>& out) {
    return StringOrNull(key, object_.Find(key), out);
  }

  // Accepts only numbers without a fraction that fit in int32. For 1.5, trunc gives 1, which
  // differs, so it is refused.
  bool WholeNumber(const std::string& key, const JsonValue& value, std::int32_t& out) {
    const double number = value.AsNumber();
    if (!value.IsNumber() || number != std::trunc(number) || number < INT32_MIN ||
        number > INT32_MAX) {
      return Fail("\"" + key + "\" is not a whole number");
    }
    out = static_cast<std::int32_t>(number);
    return true;
  }

  // Absent or null yields no items. The first item that is not text stops reading; items before it
  // were already appended, but a failed read discards the record.
  bool OptionalTexts(const char* key, std::vector<std::string>& out) {
    const JsonValue* value = object_.Find(key);
    if (value == nullptr || value->IsNull()) return true;
    if (!value->IsArray()) return Fail(std::string("\"") + key + "\" is not an array");
    for (const JsonValue& item : value->Items()) {
      if (!item.IsString()) return Fail(std::string("\"") + key + "\" holds something not text");
      out.push_back(item.AsString());
    }
    return true;
  }

  bool OptionalWholeNumber(const char* key, std::int32_t& out) {
    const JsonValue* value = object_.Find(key);
    return value == nullptr || WholeNumber(key, *value, out);
  }

  // Accepts exactly two ASCII digits other than "00", so "06" gives 6. Absent or null leaves 0 (no
  // message), and both the number 6 and the string "6" are refused.
  bool ErrorCode(int& out) {
    const JsonValue* value = object_.Find("error_code");
    if (value == nullptr || value->IsNull()) return true;
    const std::string& text = value->AsString();
    if (!value->IsString() || text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' ||
        text[1] > '9' || text == "00") {
      return Fail("\"error_code\" is neither two digits nor null");
    }
    out = (text[0] - '0') * 10 + (text[1] - '0');
    return true;
  }

  // An object keyed by component label; `each` takes each known label's value.
  template <typename Each>
  bool Components(const char* key, Each each) {
    const JsonValue* value = object_.Find(key);
    if (value == nullptr || value->IsNull()) return true;
    if (!value->IsObject()) return Fail(std::string("\"") + key + "\" is not an object");
    // Every known label is visited, found or not; each receives nullptr for a missing label and
    // decides whether that is allowed. Labels outside kComponents are never looked at. The name
    // passed on has the form "retries.FPGA2".
    for (const ComponentTraits& traits : kComponents) {
      const std::string name = std::string(key) + "." + traits.label;
      if (!each(name, value->Find(traits.label), static_cast<std::size_t>(traits.component))) {
        return false;
      }
    }
    return true;
  }

 private:
  bool String(const char* key, const JsonValue& value, std::string& out) {
    if (!value.IsString()) return Fail(std::string("\"") + key + "\" is not text");
    out = value.AsString();
    return true;
  }

  // A reference: the reader must not outlive the parsed value it reads.
  const JsonValue& object_;
  std::string problem_;
};

}  // namespace

JsonValue RecordJson(const RunRecord& record) {
  // The members are set in the order Dump writes them; the Python test checks this order.
  JsonValue object = JsonValue::Object();
  object.Set("time", JsonValue::String(record.time))
      .Set("host", JsonValue::String(record.host))
      .Set("board", JsonValue::String(record.board))
      .Set("front_end", JsonValue::String(record.frontEnd))
      .Set("outcome", JsonValue::String(record.outcome));
  // 0 means the run ended without a message and is written as null; otherwise the code is
  // zero-padded to two digits, so 6 becomes "06".
  if (record.errorCode != 0) {
    char code[8];
    std::snprintf(code, sizeof code, "%02d", record.errorCode);
    object.Set("error_code", JsonValue::String(code));
  } else {
    object.Set("error_code", JsonValue());
  }
  object.Set("driver_error", JsonValue::Number(record.driverError))
      .Set("driver_error_name", JsonValue::String(record.driverErrorName))
      .Set("package_sha256", JsonValue::StringOrNull(record.packageSha256))
      .Set("package_versions", ComponentObject(record.packageVersions))
      .Set("installed_before", ComponentObject(record.installedBefore));
  // retries always holds every component, zero counts included.
  JsonValue retries = JsonValue::Object();
  for (const ComponentTraits& traits : kComponents) {
    retries.Set(traits.label,
                JsonValue::Number(record.retries[static_cast<std::size_t>(traits.component)]));
  }
  object.Set("retries", std::move(retries));
  // written is always an array, empty when nothing was written.
  JsonValue written = JsonValue::Array();
  for (const std::string& label : record.written) written.Append(JsonValue::String(label));
  object.Set("written", std::move(written));
  return object;
}

std::string RecordLine(const RunRecord& record) { return RecordJson(record).Dump(); }

RecordRead ReadRecordLine(std::string_view line) {
  RecordRead read;
  const JsonParse parsed = ParseJson(line);
  if (!parsed.value) {
    // The parser's own message follows the prefix, so the byte offset is kept.
    read.problem = "not JSON: " + parsed.error;
    return read;
  }
  if (!parsed.value->IsObject()) {
    read.problem = "not a JSON object";
    return read;
  }
  RunRecord record;
  RecordReader reader(*parsed.value);
  // The chain's order decides which cause is reported when several members are wrong. The required
  // members come first, in the order time, board, outcome.
  const bool ok =
      reader.RequiredString("time", record.time) && reader.RequiredString("board", record.board) &&
      reader.RequiredString("outcome", record.outcome) &&
      reader.OptionalString("host", record.host) &&
      reader.OptionalString("front_end", record.frontEnd) && reader.ErrorCode(record.errorCode) &&
      reader.OptionalWholeNumber("driver_error", record.driverError) &&
      reader.OptionalString("driver_error_name", record.driverErrorName) &&
      reader.OptionalStringOrNull("package_sha256", record.packageSha256) &&
      reader.Components("package_versions",
                        [&](const std::string& key, const JsonValue* value, std::size_t c) {
                          return reader.StringOrNull(key, value, record.packageVersions[c]);
                        }) &&
      reader.Components("installed_before",
                        [&](const std::string& key, const JsonValue* value, std::size_t c) {
                          return reader.StringOrNull(key, value, record.installedBefore[c]);
                        }) &&
      reader.Components("retries",
                        [&](const std::string& key, const JsonValue* value, std::size_t c) {
                          // A missing label leaves its count at 0, but a null count is refused
                          // because it is not a number.
                          return value == nullptr ||
                                 reader.WholeNumber(key, *value, record.retries[c]);
                        }) &&
      reader.OptionalTexts("written", record.written);
  // The partly filled record is dropped, so read.record stays empty whenever problem is set.
  if (!ok) {
    read.problem = reader.problem();
    return read;
  }
  read.record = std::move(record);
  return read;
}

}  // namespace kx
