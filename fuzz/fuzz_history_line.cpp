// A line of the update history: the JSON reader and the record reader.
//
// Input: the line's bytes. Properties: the JSON reader ends on any input;
// what it reads is written back as text it reads again to the same text (so
// writing is stable and reading what was written loses nothing); a line that
// is a record is written back as a line that reads to the same line again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "history/json_value.h"
#include "history/record_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const kx::JsonParse parsed = kx::ParseJson(line);
  KX_FUZZ_REQUIRE(parsed.value.has_value() == parsed.error.empty());
  if (parsed.value) {
    const std::string dumped = parsed.value->Dump();
    const kx::JsonParse again = kx::ParseJson(dumped);
    KX_FUZZ_REQUIRE(again.value.has_value());
    KX_FUZZ_REQUIRE(again.value->Dump() == dumped);
  }
  const kx::RecordRead read = kx::ReadRecordLine(line);
  KX_FUZZ_REQUIRE(read.record.has_value() == read.problem.empty());
  if (read.record) {
    const std::string written = kx::RecordLine(*read.record);
    KX_FUZZ_REQUIRE(written.find('\n') == std::string::npos);
    const kx::RecordRead back = kx::ReadRecordLine(written);
    KX_FUZZ_REQUIRE(back.record.has_value());
    KX_FUZZ_REQUIRE(kx::RecordLine(*back.record) == written);
  }
  return 0;
}
