/*
 * Tests the JSON reader and writer by parsing texts and dumping them back compactly. Refused texts
 * must fail with a message that gives the cause and a byte offset. Member lookup is checked with
 * repeated names, and Dump's output is read back by Python's json module. The table-driven tests
 * stream each input into the failure message, so a failing case names itself.
 */
#include "history/json_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing/wine.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

// Texts that are one JSON value, with the value written back compactly.
TEST(JsonValueTest, ReadsValidTextAndWritesItBack) {
  struct Case {
    const char* text;
    const char* dumped;
  };
  const Case cases[] = {
      {" null ", "null"},
      {"true", "true"},
      {"[false]", "[false]"},
      {"0", "0"},
      {"-12", "-12"},
      {"1.5e3", "1500"},
      {"-0.25", "-0.25"},
      {"1E-2", "0.01"},
      {R"("a\"b\\c\/d\n\t\r\b\f")", R"("a\"b\\c/d\n\t\r\u0008\u000c")"},
      {R"("\u00e9\u65e5\ud83d\ude00")", "\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\""},
      {"\"\xE6\x97\xA5\"", "\"\xE6\x97\xA5\""},
      {R"({ "a" : [1, {"b": null}], "c": "" })", R"({"a":[1,{"b":null}],"c":""})"},
      {"{}", "{}"},
      {"[ ]", "[]"},
  };
  for (const Case& c : cases) {
    const JsonParse parsed = ParseJson(c.text);
    // ASSERT rather than EXPECT, because the next line dereferences the value; the parse error is
    // printed to show why it is empty.
    ASSERT_TRUE(parsed.value.has_value()) << c.text << ": " << parsed.error;
    EXPECT_EQ(parsed.value->Dump(), c.dumped) << c.text;
  }
}

// Texts that are not, each with the cause and the place named.
TEST(JsonValueTest, RefusesInvalidTextSayingWhereAndWhy) {
  struct Case {
    std::string text;
    const char* error;
  };
  // Byte offsets count from zero. "{\"a\":1" is six bytes long, so the missing ',' or '}' is
  // reported at byte 6, the end of the text. "01" fails at byte 1 as text after the value, so "0"
  // alone is read as a complete value.
  const Case cases[] = {
      {"", "the text ends where a value belongs at byte 0"},
      {"{\"a\":1", "',' or '}' missing at byte 6"},
      {"{\"a\":1,}", "a member's name missing at byte 7"},
      {"[1 2]", "',' or ']' missing at byte 3"},
      {"{a:1}", "a member's name missing at byte 1"},
      {"nul", "an unknown word at byte 0"},
      {"01", "text after the value at byte 1"},
      {"1.", "no digits after '.' at byte 2"},
      {"-", "no value at byte 0"},
      {"1e", "no digits in the exponent at byte 2"},
      {"1e999", "a number out of range at byte 0"},
      {"\"abc", "a string without its end at byte 4"},
      {std::string("\"a\nb\""), "a control character in a string at byte 2"},
      {"\"\\x\"", "an unknown escape at byte 2"},
      {"\"\\u12G4\"", "a \\u escape with a digit that is not hex at byte 5"},
      {"\"\\udc00\"", "a lone low surrogate at byte 7"},
      {"\"\\ud800x\"", "a high surrogate without its low half at byte 7"},
      {"\"\xC0\xAF\"", "bytes that are not UTF-8 at byte 1"},
      {"\"\xED\xA0\x80\"", "bytes that are not UTF-8 at byte 1"},
      {"{} {}", "text after the value at byte 3"},
      {std::string(kMaxJsonDepth + 1, '['), "nested too deep at byte 64"},
  };
  for (const Case& c : cases) {
    const JsonParse parsed = ParseJson(c.text);
    EXPECT_FALSE(parsed.value.has_value()) << c.text;
    EXPECT_EQ(parsed.error, c.error) << c.text;
  }
  // Exactly kMaxJsonDepth nested arrays, each closed, still parse, so the depth limit refuses only
  // the level beyond it.
  EXPECT_TRUE(ParseJson(std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']')).value);
}

TEST(JsonValueTest, FindsMembersAndKeepsTheirOrder) {
  const JsonParse parsed = ParseJson(R"({"z":1,"a":"x","z":2})");
  ASSERT_TRUE(parsed.value);
  // Find returns the first member of a repeated name, and the Dump below keeps both members named
  // "z" in the order they were read rather than merging them.
  EXPECT_EQ(parsed.value->Find("z")->AsNumber(), 1);  // the first of a name
  EXPECT_EQ(parsed.value->Find("a")->AsString(), "x");
  EXPECT_EQ(parsed.value->Find("b"), nullptr);
  // Find on a value that is not an object gives nullptr instead of failing.
  EXPECT_EQ(JsonValue::String("x").Find("a"), nullptr);
  EXPECT_EQ(parsed.value->Dump(), R"({"z":1,"a":"x","z":2})");
}

// Python's json module reads what Dump writes, including strings no reader
// would take as they stand: control characters, broken UTF-8, NaN.
TEST(JsonValueTest, PythonReadsWhatItWrites) {
  if (kx::testing::RunningUnderWine()) {
    GTEST_SKIP() << "the judge, python3, is a Linux program that Wine cannot start";
  }
  // The file names here are relative: the C++ writer and the Python script must both resolve them
  // in the same working directory while dir exists.
  testing::ScratchDir dir;
  JsonValue value = JsonValue::Object();
  // Set and Append return the value so calls chain. The script's expectations show how Dump writes
  // these: control characters, 0x7f included, are escaped, bytes that are not UTF-8 become
  // replacement characters, NaN becomes null, and a nullopt from StringOrNull becomes null.
  value.Set("controls", JsonValue::String(std::string("a\x01\x1f\x7f\"\\\r\n\t", 9)))
      .Set("broken", JsonValue::String("ok\xFF\xC3(\xED\xA0\x80"))
      .Set("japanese", JsonValue::String("\xE6\x97\xA5\xE6\x9C\xAC"))
      .Set("numbers", JsonValue::Array()
                          .Append(JsonValue::Number(3))
                          .Append(JsonValue::Number(-0.5))
                          .Append(JsonValue::Number(std::nan("")))
                          .Append(JsonValue::Number(9007199254740993.0)))
      .Set("none", JsonValue::StringOrNull(std::nullopt));
  testing::WriteFileText("value.json", value.Dump());
  const std::string script =
      "import json, sys\n"
      "v = json.load(open('value.json', encoding='utf-8'))\n"
      "assert v['controls'] == 'a\\x01\\x1f\\x7f\"\\\\\\r\\n\\t', repr(v['controls'])\n"
      "assert v['broken'] == 'ok\\ufffd\\ufffd(\\ufffd\\ufffd\\ufffd', repr(v['broken'])\n"
      "assert v['japanese'] == '\\u65e5\\u672c', repr(v['japanese'])\n"
      "assert v['numbers'][:3] == [3, -0.5, None], repr(v['numbers'])\n"
      "assert v['numbers'][3] == 9007199254740992, repr(v['numbers'])\n"
      "assert v['none'] is None\n";
  testing::WriteFileText("judge.py", script);
  int status = -1;
  // With 2>&1 a failing assert's traceback lands in output; a non-zero status is reported together
  // with the dumped text.
  const std::string output = testing::CaptureCommand("python3 judge.py 2>&1", &status);
  EXPECT_EQ(status, 0) << output << "\n" << value.Dump();
}

}  // namespace
}  // namespace kx
