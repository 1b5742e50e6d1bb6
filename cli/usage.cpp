/*
 * Builds the tool's help texts from a fixed table of per-command synopsis and option text, looked
 * up by exact command name, plus a block of global options added to both the tool-wide and the
 * per-command help. CommandNameOf turns the argument words into a table key, taking a two-word
 * "package X" key only when the table holds it. AsksForHelp scans the words for -h or --help up to
 * a "--" separator. CommandUsage and CommandSynopsis return nullopt for any name the table lacks,
 * and ToolUsage builds its text once and keeps it.
 */
#include "cli/usage.h"

#include <array>

#include "camera/driver_library.h"

namespace kx::cli {
namespace {

// One help entry; `command` is the whole lookup key, and subcommands use a space-separated key
// such as "package inspect".
struct Usage {
  const char* command;
  // Ends in a newline; CommandUsage adds another, so a blank line follows the synopsis in the full
  // help.
  const char* synopsis;
  const char* options;  // one option a line, "  --name VALUE  what it does"
};

// The default driver as this system names it (libTessera.so, Tessera.dll).
std::string GlobalOptions() {
  // The first + compiles only because DefaultDriverLibraryName() yields a std::string; the
  // adjacent literals around it are joined by the compiler. The name is fetched again on every
  // call.
  return "options of every command:\n"
         "  --driver LIB       the driver library to load (else KXUPDATE_DRIVER, else " +
         DefaultDriverLibraryName() +
         ")\n"
         "  --simulate         use the simulated board (board file $KXSIM_BOARD or "
         "./kxsim-board.ini)\n"
         "  --lang en|ja       the language of the texts (else LANGUAGE, LC_ALL, LC_MESSAGES, "
         "LANG)\n"
         "  -h, --help         this help\n";
}

// The declared size must equal the number of entries; with more initializers the array fails to
// compile. "package" has its own entry listing the subcommands, and each subcommand also has an
// entry of its own.
constexpr std::array<Usage, 11> kUsages{{
    {"update",
     "usage: kxupdate update [--board ID] [--yes|--no] [--check] [--json]\n"
     "                       [--log-file FILE] [--event-timeout SECONDS] [--history FILE]\n",
     "Updates a board from the update data in the working directory.\n"
     "  --board ID               the board to update (else the only one, or a choice on a terminal)\n"
     "  --yes                    write an FPGA or boot image that is not newer than the installed one\n"
     "  --no                     never write such an image (the default without a terminal)\n"
     "  --check                  stop at the update decision: say what Start would do; change no file\n"
     "  --json                   one JSON object on standard output; the log goes to standard error\n"
     "  --log-file FILE          append the run's log to FILE, each line time-stamped\n"
     "  --event-timeout SECONDS  end the run as failed when the driver is silent that long\n"
     "  --history FILE           record the run in FILE (else $KXUPDATE_HISTORY, else\n"
     "                           /var/lib/kxupdate/history.jsonl for root and\n"
     "                           $XDG_STATE_HOME/kxupdate/history.jsonl for other users);\n"
     "                           runs with --check and runs that open no board are not recorded\n"},
    {"history", "usage: kxupdate history [--board ID] [--json] [--history FILE]\n",
     "Shows the update runs recorded on this machine, one line per run, oldest first.\n"
     "  --board ID       only the runs of this board\n"
     "  --json           a JSON object: the file, its records, the damaged lines skipped\n"
     "  --history FILE   the history file to read (else as kxupdate update chooses it)\n"},
    {"boards", "usage: kxupdate boards [--json]\n",
     "Lists the boards of the KX58 model, as the driver reports them.\n"
     "  --json   a JSON object instead of one id a line\n"},
    {"versions", "usage: kxupdate versions [--board ID] [--json]\n",
     "Shows a board's installed versions and the driver's last error.\n"
     "  --board ID   the board (needed when several are present)\n"
     "  --json       a JSON object\n"},
    {"errors", "usage: kxupdate errors [CODE] [--json]\n",
     "Shows the driver error table, or the row of one CODE.\n"
     "  --json   a JSON array\n"},
    {"package",
     "usage: kxupdate package inspect [FILE] [--json]\n"
     "       kxupdate package verify [FILE]\n"
     "       kxupdate package build [DIR] [--date YYYY-MM-DD]\n"
     "       kxupdate package extract [FILE] --out DIR\n",
     "Works on an update package (FILE: DERadori.kx in the working directory by default).\n"
     "  inspect   load and verify a package, and describe it\n"
     "  verify    load and verify a package: OK or why not\n"
     "  build     rebuild DERadori.kx from the component files in DIR (default: .)\n"
     "  extract   write each component's image to its own file in DIR\n"
     "See 'kxupdate help package SUBCOMMAND' for each one's options.\n"},
    {"package inspect", "usage: kxupdate package inspect [FILE] [--json]\n",
     "Loads and verifies a package and describes its header and components.\n"
     "  --json   a JSON object\n"},
    {"package verify", "usage: kxupdate package verify [FILE]\n",
     "Loads and verifies a package: prints OK, or the one reason it fails.\n"},
    {"package build", "usage: kxupdate package build [DIR] [--date YYYY-MM-DD]\n",
     "Merges the component files in DIR with its DERadori.kx and writes the package anew.\n"
     "  --date YYYY-MM-DD   the date whose seed scrambles the package (default: today)\n"},
    {"package extract", "usage: kxupdate package extract [FILE] --out DIR\n",
     "Writes each component's image of a package to its own file.\n"
     "  -o, --out DIR   the folder to write into\n"},
    {"srec", "usage: kxupdate srec FILE -o OUT\n",
     "Turns an S-record file into its binary image (up to 1 MiB).\n"
     "  -o, --out OUT   the image file to write\n"},
}};

// Searches linearly with an exact, case-sensitive comparison, and the first match wins. The
// returned pointer points into the static table, so it stays valid for the whole run; nullptr
// means no entry.
const Usage* Find(const std::string& command) {
  for (const Usage& usage : kUsages) {
    if (command == usage.command) return &usage;
  }
  return nullptr;
}

}  // namespace

const std::string& ToolUsage() {
  // A function-local static is built on the first call only, so GlobalOptions and the default
  // driver name are fixed from then on; returning a reference is valid because the string lives
  // until exit.
  static const std::string text = std::string(
      "usage: kxupdate [--driver LIB | --simulate] [--lang en|ja] COMMAND [ARGS]\n"
      "       kxupdate --version\n"
      "       kxupdate help [COMMAND]\n"
      "commands:\n"
      "  update [--board ID] [--yes|--no] [--check] [--json] [--log-file FILE]\n"
      "         [--event-timeout SECONDS] [--history FILE]\n"
      "                                           update the board from this folder's update data\n"
      "  history [--board ID] [--json] [--history FILE]\n"
      "                                           the update runs recorded on this machine\n"
      "  boards [--json]                          the boards of the KX58 model\n"
      "  versions [--board ID] [--json]           a board's installed versions\n"
      "  errors [CODE] [--json]                   the driver error table\n"
      "  package inspect [FILE] [--json]          load and verify a package, and describe it\n"
      "  package verify [FILE]                    load and verify a package: OK or why not\n"
      "  package build [DIR] [--date YYYY-MM-DD]  rebuild DERadori.kx from component files\n"
      "  package extract [FILE] --out DIR         write each component's image to a file\n"
      "  srec FILE -o OUT                         S-record file to binary image\n") +
      GlobalOptions();
  return text;
}

std::optional<std::string> CommandUsage(const std::string& command) {
  const Usage* usage = Find(command);
  if (usage == nullptr) return std::nullopt;
  // For example, "boards" gives its synopsis, a blank line, its option lines, a blank line, then
  // the global options; an unknown key such as "package frob" gives nullopt.
  return std::string(usage->synopsis) + "\n" + usage->options + "\n" + GlobalOptions();
}

std::optional<std::string> CommandSynopsis(const std::string& command) {
  const Usage* usage = Find(command);
  if (usage == nullptr) return std::nullopt;
  // Only the usage line or lines, for example both lines of "update", without the options or the
  // global block.
  return std::string(usage->synopsis);
}

std::string CommandNameOf(const std::vector<std::string>& words) {
  // No words give an empty key, which Find never matches.
  if (words.empty()) return {};
  // {"package", "build", "src"} gives "package build"; {"package", "src"} gives "package", because
  // "package src" has no entry; a first word the table lacks is returned unchanged, and the caller
  // finds out through CommandUsage or CommandSynopsis.
  if (words[0] == "package" && words.size() > 1 && Find("package " + words[1])) {
    return "package " + words[1];
  }
  return words[0];
}

bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    // Words after "--" are operands, so {"srec", "--", "-h"} asks for no help, while a -h before
    // the "--" still does. Only the exact words match, so "--help=x" does not count.
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

}  // namespace kx::cli
