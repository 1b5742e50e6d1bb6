#include "tests/scratch_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "platform/environment.h"
#include "platform/testing/process.h"

namespace kx::testing {

namespace fs = std::filesystem;

namespace {

// Names are UTF-8, as everywhere in the program; a path made from a plain
// string would take them in the ANSI code page on Windows.
fs::path PathOf(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

std::string NameOf(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

ScratchDir::ScratchDir() {
  previous_ = NameOf(fs::current_path());
  path_ = MakeTemporaryFolder("kx-test-");
  fs::current_path(PathOf(path_));
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  fs::current_path(PathOf(previous_), ignored);
  fs::permissions(PathOf(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(PathOf(path_), ignored);
}

void WriteFileBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

void WriteFileText(const std::string& name, const std::string& text) {
  WriteFileBytes(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& name) {
  std::ifstream in(PathOf(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + name);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadFileText(const std::string& name) {
  auto bytes = ReadFileBytes(name);
  return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& name) { return fs::exists(PathOf(name)); }

std::vector<std::string> ListWorkingDirectory() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("."))
    names.push_back(NameOf(entry.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

std::string SourceDir() {
  return platform::EnvironmentVariable("KX_SOURCE_DIR").value_or(KX_DEFAULT_SOURCE_DIR);
}

namespace {

// The exit code of a command that exited, -1 for one that did not start or
// was ended by a signal; what it said on its streams goes on to the test's
// (standard output only unless it is captured), so a failing check shows it.
int ExitCodeOf(const ProcessOutcome& outcome, bool outputCaptured) {
  if (!outputCaptured) std::cout << outcome.out << std::flush;
  std::cerr << outcome.err << (outcome.started ? "" : outcome.whyNot + "\n") << std::flush;
  if (!outcome.started || outcome.signalled) return -1;
  return outcome.status;
}

}  // namespace

int RunCommand(const std::string& command) { return ExitCodeOf(RunShellCommand(command), false); }

std::string CaptureCommand(const std::string& command, int* status) {
  const ProcessOutcome outcome = RunShellCommand(command);
  const int code = ExitCodeOf(outcome, true);
  if (status) *status = code;
  return outcome.out;
}

}  // namespace kx::testing
