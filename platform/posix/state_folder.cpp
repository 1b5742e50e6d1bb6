#include "platform/state_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kx::platform {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

}  // namespace

StateFolder ChooseStateFolder(const StateFolderFacts& facts, const std::string& program) {
  if (facts.administrator) return {"/var/lib/" + program, true, {}};
  if (Absolute(facts.stateHome)) return {facts.stateHome + "/" + program, false, {}};
  if (Absolute(facts.home)) return {facts.home + "/.local/state/" + program, false, {}};
  return {{}, false, "neither XDG_STATE_HOME nor HOME names an absolute folder"};
}

StateFolderFacts CurrentStateFolderFacts() {
  StateFolderFacts facts;
  facts.administrator = ::geteuid() == 0;
  facts.stateHome = Environment("XDG_STATE_HOME");
  facts.home = Environment("HOME");
  if (facts.home.empty()) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir) {
      facts.home = found->pw_dir;
    }
  }
  return facts;
}

std::string MakeStateFolder(const StateFolder& folder) {
  if (folder.path.empty()) return folder.problem;
  const mode_t mode = folder.shared ? 0755 : 0700;
  // Each missing folder from the top down, so that the parents a user's
  // state folder needs (~/.local/state) are theirs alone too. The mode is
  // set after the umask had its say: a root with umask 077 must still make
  // a history every user can read.
  for (std::size_t end = 1; end <= folder.path.size(); ++end) {
    if (end < folder.path.size() && folder.path[end] != '/') continue;
    const std::string step = folder.path.substr(0, end);
    if (::mkdir(step.c_str(), mode) == 0) {
      if (::chmod(step.c_str(), mode) == 0) continue;
    } else if (errno == EEXIST) {
      continue;
    }
    return "cannot make the folder " + step + ": " + std::strerror(errno);
  }
  struct stat made {};
  if (::stat(folder.path.c_str(), &made) != 0) {
    return "cannot look at the folder " + folder.path + ": " + std::strerror(errno);
  }
  if (!S_ISDIR(made.st_mode)) return folder.path + " is not a folder";
  return {};
}

}  // namespace kx::platform
