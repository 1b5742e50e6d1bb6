/*
 * Decides where the lock that keeps one update per board lives. BoardLockRuleFor takes the
 * simulated-board rule only for a DriverLibrary reporting itself simulated, and the real-board
 * rule otherwise. BoardLockPlaceFor turns a rule and board id into folder, file name and folder
 * rule; the simulated board's file is read from the environment at each call.
 */
#include "camera/board_lock.h"

#include <cctype>
#include <filesystem>

#include "camera/driver_library.h"
#include "platform/environment.h"
#include "platform/named_lock.h"
#include "platform/utf8_path.h"

namespace kx {

std::string SimulatedBoardFile() {
  namespace fs = std::filesystem;
  const std::string named = platform::EnvironmentVariable("KXSIM_BOARD").value_or("");
  // An empty KXSIM_BOARD counts as unset; normalising makes "one/./board.ini" and "one/board.ini"
  // one text.
  const fs::path file = platform::PathFromUtf8(!named.empty() ? named : kDefaultSimulatedBoardFile);
  std::error_code ignored;
  return platform::Utf8FromPath(fs::absolute(file, ignored).lexically_normal());
}

BoardLockRule BoardLockRuleFor(const CameraDriver& driver) {
  const auto* library = dynamic_cast<const DriverLibrary*>(&driver);
  if (library != nullptr && library->IsSimulatedBoard()) {
    return BoardLockRule::SimulatedBoard(SimulatedBoardFile());
  }
  return BoardLockRule::RealBoard();
}

BoardLockPlace BoardLockPlaceFor(const BoardLockRule& rule, const std::string& boardId) {
  // The id passes through SafeFileName, so "KX58/../x" gives "board-KX58_.._x.lock".
  const std::string board = "board-" + platform::NamedLock::SafeFileName(boardId) + ".lock";
  switch (rule.kind) {
    case BoardLockRule::Kind::kRealBoard:
      return {rule.path.empty() ? platform::SystemLockFolder() : rule.path, board,
              platform::LockFolderRule::kSystem};
    case BoardLockRule::Kind::kFolder:
      return {rule.path, board, platform::LockFolderRule::kAsFound};
    case BoardLockRule::Kind::kSimulatedBoard:
      break;
  }
  namespace fs = std::filesystem;
  const fs::path file = platform::PathFromUtf8(rule.path);
  std::error_code ignored;
  // Resolving links lets one board file reached through a linked folder meet one lock; if
  // resolving yields nothing, the plain parent stands.
  fs::path folder = fs::weakly_canonical(file.parent_path(), ignored);
  if (folder.empty()) folder = file.parent_path();
  std::string id = boardId;
  // Lower case makes "KX58-0001" and "kx58-0001" share a lock.
  for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return {platform::Utf8FromPath(folder),
          platform::NamedLock::SafeFileName("." + platform::Utf8FromPath(file.filename()) + "." +
                                            id + ".lock"),
          platform::LockFolderRule::kAsFound};
}

}  // namespace kx
