// kxupdate errors [CODE]: the driver error table.
#include <cctype>
#include <cstdlib>
#include <iostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
#include "errors/driver_error_rows.h"

namespace kx::cli {
namespace {

// Gives the row's Japanese text for kJapanese and its English text for any other language.
const char* TextOf(const DriverErrorRow& row, Language language) {
  return language == Language::kJapanese ? row.japanese : row.english;
}

}  // namespace

int RunErrorsCommand(const std::vector<std::string>& words, const GlobalOptions& global) {
  Arguments args(words, {"json"}, {});
  // An argument error from Arguments is reported ahead of the word count; both cases, and more
  // than one code, exit with kExitUsage (64).
  if (!args.ok() || args.positional().size() > 1) {
    PrintError(args.ok() ? "errors takes at most one code" : args.error());
    return kExitUsage;
  }
  const Language language = global.LanguageOrDefault();
  std::vector<const DriverErrorRow*> rows;
  if (args.positional().size() == 1) {
    const std::string& text = args.positional()[0];
    char* end = nullptr;
    // long long: a long is 32 bits on Windows, where strtol would clamp a
    // code out of range to one in it.
    const long long code = std::strtoll(text.c_str(), &end, 10);
    // strtol would pass over leading blanks; a code is its digits alone.
    const bool blankFirst = !text.empty() && std::isspace(static_cast<unsigned char>(text[0]));
    // The word must be the whole number and nothing else: empty text, a leading blank, any
    // character left after the digits, or a value outside int32 is refused. So "145 ", "0x91" and
    // "2147483648" are usage errors, while "-1" passes here and fails only at the table lookup.
    if (text.empty() || blankFirst || *end != '\0' || code < INT32_MIN || code > INT32_MAX) {
      PrintError("'" + text + "' is not an error code");
      return kExitUsage;
    }
    const DriverErrorRow* row = FindDriverError(static_cast<std::int32_t>(code));
    // A well-formed code with no row is a plain failure (1), not a usage error.
    if (row == nullptr) {
      PrintError("no driver error has the code " + text);
      return kExitFailure;
    }
    rows.push_back(row);
  } else {
    for (const DriverErrorRow& row : AllDriverErrors()) rows.push_back(&row);
  }

  if (args.Has("json")) {
    JsonWriter json;
    json.BeginArray();
    for (const DriverErrorRow* row : rows) {
      json.BeginObject()
          .Key("code").Number(std::int64_t{row->code})
          .Key("name").String(row->name)
          .Key("text").String(TextOf(*row, language))
          .EndObject();
    }
    json.EndArray();
    // With one code named, the array's brackets are cut off so a single object is printed:
    // "[{...}]" becomes "{...}". Without a code the output stays an array, however many rows the
    // table has.
    std::cout << (rows.size() == 1 && !args.positional().empty()
                      ? json.text().substr(1, json.text().size() - 2)
                      : json.text())
              << "\n";
  } else {
    for (const DriverErrorRow* row : rows) {
      std::cout << row->code << "\t" << row->name << "\t" << TextOf(*row, language) << "\n";
    }
  }
  return kExitOk;
}

}  // namespace kx::cli
