// kxupdate's own words: --version, help, --help and usage errors.
#include <gtest/gtest.h>

#include <regex>

#include "res/product_version.h"
#include "tests/kxupdate_runner.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

using CommandRun = testing::KxupdateRun;

// Runs the built binary at KXUPDATE_PATH with `args` as its command line and returns its exit
// status and the text it wrote to standard output and standard error.
CommandRun Kxupdate(std::string_view args) { return testing::KxupdateRunner(KXUPDATE_PATH)(args); }

// The third spelling shows that global options are taken out before --version is looked for, so
// the run still prints only the version line.
TEST(KxupdateVersionTest, BothSpellingsPrintTheProjectVersion) {
  testing::ScratchDir dir;
  for (const char* spelling : {"--version", "-V", "--simulate --version"}) {
    CommandRun run = Kxupdate(spelling);
    EXPECT_EQ(run.status, 0) << spelling;
    EXPECT_EQ(run.out, std::string("kxupdate ") + kProductVersion + "\n") << spelling;
  }
  // The version must be three dot-separated numbers, as in 2.1.0.
  EXPECT_TRUE(std::regex_match(kProductVersion, std::regex(R"(\d+\.\d+\.\d+)")));
  // rfind at position 0 is a starts-with test: the full version must begin with the short one.
  EXPECT_EQ(std::string(kProductVersion).rfind(kProductVersionShort, 0), 0u);
}

// Each command's help, however asked for, is its usage with every option it
// takes, on standard output, exit 0.
TEST(KxupdateHelpTest, EveryCommandsHelpNamesEachOption) {
  testing::ScratchDir dir;
  // `command` is the command as typed, so a subcommand such as 'package inspect' is one string of
  // two words.
  struct Case {
    const char* command;
    std::vector<const char*> options;
  };
  const Case cases[] = {
      {"update",
       {"--board", "--yes", "--no", "--check", "--json", "--log-file", "--event-timeout",
        "--history"}},
      {"history", {"--board", "--json", "--history"}},
      {"boards", {"--json"}},
      {"versions", {"--board", "--json"}},
      {"errors", {"CODE", "--json"}},
      {"package", {"inspect", "verify", "build", "extract"}},
      {"package inspect", {"FILE", "--json"}},
      {"package verify", {"FILE"}},
      {"package build", {"DIR", "--date"}},
      {"package extract", {"FILE", "--out"}},
      {"srec", {"FILE", "--out"}},
  };
  for (const Case& c : cases) {
    const std::string command = c.command;
    const std::string usage = "usage: kxupdate " + command;
    // The three ways of asking are the help command, --help after the command and -h after it;
    // each must give the same usage.
    for (const std::string& asked : {"help " + command, command + " --help", command + " -h"}) {
      CommandRun run = Kxupdate(asked);
      EXPECT_EQ(run.status, 0) << asked << "\n" << run.err;
      // The output must begin with the usage line of exactly this command, e.g. 'usage: kxupdate
      // package build'.
      EXPECT_EQ(run.out.rfind(usage, 0), 0u) << asked << ":\n" << run.out;
      for (const char* option : c.options) {
        // A plain substring search, so an option counts as present wherever it appears in the help
        // text.
        EXPECT_NE(run.out.find(option), std::string::npos) << asked << " lacks " << option;
      }
      // The global options must appear in every command's help, not only in the tool's.
      for (const char* global : {"--driver", "--simulate", "--lang"}) {
        EXPECT_NE(run.out.find(global), std::string::npos) << asked << " lacks " << global;
      }
      EXPECT_EQ(run.err, "") << asked;
    }
  }
}

// A usage error names what was wrong, then the command's usage line; exit 64.
TEST(KxupdateUsageTest, ErrorsNameTheCauseAndShowTheUsage) {
  testing::ScratchDir dir;
  // `message` must begin standard error; `usage` is matched where the first 'usage: ' appears, and
  // an empty `usage` means none is expected.
  struct Case {
    const char* args;
    const char* message;
    const char* usage;  // how the usage that follows begins
  };
  const Case cases[] = {
      {"update --bogus", "kxupdate: unknown option --bogus\n", "usage: kxupdate update [--board ID]"},
      {"update --log-file", "kxupdate: option --log-file needs a value\n", "usage: kxupdate update"},
      {"update --board", "kxupdate: option --board needs a value\n", "usage: kxupdate update"},
      {"update --json=1", "kxupdate: option --json takes no value\n", "usage: kxupdate update"},
      {"update extra", "kxupdate: update takes no arguments\n", "usage: kxupdate update"},
      {"update --yes --no", "kxupdate: --yes and --no exclude each other\n", "usage: kxupdate update"},
      {"update --history", "kxupdate: option --history needs a value\n", "usage: kxupdate update"},
      {"history extra", "kxupdate: history takes no arguments\n",
       "usage: kxupdate history [--board ID]"},
      {"history --board", "kxupdate: option --board needs a value\n", "usage: kxupdate history"},
      {"boards --bogus", "kxupdate: unknown option --bogus\n", "usage: kxupdate boards [--json]"},
      {"versions --board", "kxupdate: option --board needs a value\n", "usage: kxupdate versions"},
      {"errors 1 2", "kxupdate: errors takes at most one code\n", "usage: kxupdate errors"},
      {"errors x1", "kxupdate: 'x1' is not an error code\n", "usage: kxupdate errors"},
      {"package", "kxupdate: package needs a subcommand", "usage: kxupdate package inspect"},
      {"package frob", "kxupdate: unknown package subcommand 'frob'\n", "usage: kxupdate package inspect"},
      {"package build --date", "kxupdate: option --date needs a value\n", "usage: kxupdate package build"},
      {"package extract", "kxupdate: package extract wants [FILE] and --out DIR\n",
       "usage: kxupdate package extract"},
      {"srec in.s", "kxupdate: srec needs -o OUT", "usage: kxupdate srec FILE -o OUT"},
      {"srec -o out.bin", "kxupdate: srec takes one S-record FILE\n", "usage: kxupdate srec"},
      {"frob", "kxupdate: unknown command 'frob'\n", "usage: kxupdate [--driver LIB"},
      {"help frob", "kxupdate: no command 'frob'\n", "usage: kxupdate [--driver LIB"},
      {"--lang fr update", "kxupdate: --lang takes en or ja\n", ""},
      {"", "", "usage: kxupdate [--driver LIB"},
  };
  for (const Case& c : cases) {
    CommandRun run = Kxupdate(c.args);
    EXPECT_EQ(run.status, 64) << c.args;
    // A usage error writes nothing to standard output; all of it goes to standard error.
    EXPECT_EQ(run.out, "") << c.args;
    // A starts-with test, so a message may be given cut short, as for 'package needs a
    // subcommand', and the empty message of the empty command line always passes.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << c.args << ":\n" << run.err;
    const std::size_t usage = run.err.find("usage: ");
    // An empty expected usage, as for the rejected --lang value, skips the usage checks: main
    // refuses bad global options before any command is chosen and prints no usage for them.
    if (*c.usage == '\0') continue;
    ASSERT_NE(usage, std::string::npos) << c.args << ":\n" << run.err;
    // Compares only the length of `c.usage` from where the usage starts, so just how the usage
    // begins is fixed.
    EXPECT_EQ(run.err.compare(usage, std::string(c.usage).size(), c.usage), 0) << c.args << ":\n" << run.err;
    // Searching again from one past the first match catches a second usage, such as one from the
    // command followed by one from main's synopsis.
    EXPECT_EQ(run.err.find("usage: ", usage + 1), std::string::npos)
        << c.args << ": the usage is printed twice:\n" << run.err;
  }
}

}  // namespace
}  // namespace kx
