// kxupdate: the KX58 updater's terminal front end.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/usage.h"
#include "platform/console.h"
#include "platform/program_arguments.h"
#include "res/product_version.h"
#include "res/user_language.h"

namespace kx::cli {
namespace {

// Takes the global options out of `words`; false with a message for bad ones.
bool TakeGlobalOptions(std::vector<std::string>& words, GlobalOptions& global) {
  // Words that are not global options are kept in order here and replace `words` at the end, so a
  // global option may stand before or after the command.
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Takes the value from the next word ('--lang ja') or from after the '=' ('--lang=ja'); it is
    // reached only for the bare name or the name followed by '=', and is false only when the bare
    // name is the last word.
    auto valueOf = [&](const std::string& name, std::string& value) {
      if (word == name) {
        if (i + 1 >= words.size()) return false;
        // Advancing i here makes the loop skip the value word.
        value = words[++i];
        return true;
      }
      value = word.substr(name.size() + 1);
      return true;
    };
    if (word == "--simulate") {
      global.driver.simulate = true;
    } else if (word == "--driver" || word.rfind("--driver=", 0) == 0) {
      // '--driver=' yields an empty library and is refused like a missing one.
      if (!valueOf("--driver", global.driver.library) || global.driver.library.empty()) {
        PrintError("--driver needs a library");
        return false;
      }
    } else if (word == "--lang" || word.rfind("--lang=", 0) == 0) {
      std::string value;
      // A missing value and an unknown language both end as nullopt and so give the same message.
      auto language = valueOf("--lang", value) ? ParseLanguage(value) : std::nullopt;
      if (!language) {
        PrintError("--lang takes en or ja");
        return false;
      }
      global.language = language;
    } else {
      rest.push_back(word);
    }
  }
  words = std::move(rest);
  return true;
}

}  // namespace

// An explicit --lang wins; otherwise the user interface language is asked for on each call.
Language GlobalOptions::LanguageOrDefault() const { return language.value_or(UserInterfaceLanguage()); }

}  // namespace kx::cli

int main(int argc, char** argv) {
  using namespace kx::cli;
  kx::platform::PrepareConsole();
  std::vector<std::string> words = kx::platform::ProgramArguments(argc, argv);
  GlobalOptions global;
  // Bad global options are refused before anything else, and no usage follows their message.
  if (!TakeGlobalOptions(words, global)) return kExitUsage;
  // Looked for only as the first remaining word, after global options are gone, so '--simulate
  // --version' also prints the version.
  if (!words.empty() && (words[0] == "--version" || words[0] == "-V")) {
    std::cout << "kxupdate " << kx::kProductVersion << "\n";
    return kExitOk;
  }
  // No command at all is a usage error: the tool's usage goes to standard error, not standard
  // output.
  if (words.empty()) {
    std::cerr << ToolUsage();
    return kExitUsage;
  }
  if (words[0] == "--help" || words[0] == "-h") {
    std::cout << ToolUsage();
    return kExitOk;
  }
  if (words[0] == "help") {
    const std::vector<std::string> topic(words.begin() + 1, words.end());
    if (topic.empty()) {
      std::cout << ToolUsage();
      return kExitOk;
    }
    // The name is built from all topic words, so 'help package build' reaches the usage of that
    // subcommand.
    auto usage = CommandUsage(CommandNameOf(topic));
    if (!usage) {
      PrintError("no command '" + topic[0] + "'");
      std::cerr << ToolUsage();
      return kExitUsage;
    }
    std::cout << *usage;
    return kExitOk;
  }
  const std::string name = CommandNameOf(words);
  // A command with no usage of its own falls through here to the unknown-command error below.
  if (AsksForHelp(words)) {
    if (auto usage = CommandUsage(name)) {
      std::cout << *usage;
      return kExitOk;
    }
  }
  const std::string command = words[0];
  std::vector<std::string> rest(words.begin() + 1, words.end());
  int status = kExitUsage;
  if (command == "package") {
    status = RunPackageCommand(rest, global);
  } else if (command == "srec") {
    status = RunSRecordCommand(rest, global);
  } else if (command == "update") {
    status = RunUpdateCommand(rest, global);
  } else if (command == "boards") {
    status = RunBoardsCommand(rest, global);
  } else if (command == "versions") {
    status = RunVersionsCommand(rest, global);
  } else if (command == "errors") {
    status = RunErrorsCommand(rest, global);
  } else if (command == "history") {
    status = RunHistoryCommand(rest, global);
  } else {
    // Returns at once so no command synopsis is added after the tool's usage.
    PrintError("unknown command '" + command + "'");
    std::cerr << ToolUsage();
    return kExitUsage;
  }
  // A usage error of a command: it said what was wrong; its usage follows.
  if (status == kExitUsage) {
    // When CommandSynopsis has nothing for `name`, only the command's own message is shown.
    if (auto synopsis = CommandSynopsis(name)) std::cerr << *synopsis;
  }
  return status;
}
