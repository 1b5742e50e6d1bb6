#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

HANDLE StandardHandle(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return ::GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::kOutput:
      return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::kError:
      return ::GetStdHandle(STD_ERROR_HANDLE);
  }
  return nullptr;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// How the console was before PrepareConsole: the console belongs to the
// shell that started us too, so it gets its settings back when we end.
struct ConsoleBefore {
  UINT outputCodePage = 0;  // 0: not changed
  HANDLE handles[2] = {nullptr, nullptr};
  DWORD modes[2] = {0, 0};
};
ConsoleBefore g_before;

void RestoreConsole() {
  for (int i = 0; i < 2; ++i) {
    if (g_before.handles[i] != nullptr) ::SetConsoleMode(g_before.handles[i], g_before.modes[i]);
  }
  if (g_before.outputCodePage != 0) ::SetConsoleOutputCP(g_before.outputCodePage);
}

// The bytes of a console line that ReadInputByte has read but not handed
// out yet: a console gives whole lines, the callers take one byte at a time.
struct PendingLine {
  std::mutex mutex;
  HANDLE handle = nullptr;
  std::string bytes;
};
PendingLine g_pending;

bool TakePending(HANDLE input, char& byte) {
  std::lock_guard lock(g_pending.mutex);
  if (g_pending.handle != input || g_pending.bytes.empty()) return false;
  byte = g_pending.bytes.front();
  g_pending.bytes.erase(0, 1);
  return true;
}

bool IsSignalled(HANDLE event) {
  return event != nullptr && ::WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
}

enum class LineRead { kLine, kNothing, kEnd };

// Reads a console line whose first key is waiting, to its end: ReadConsoleW
// hands out a long line in pieces, and the pieces after the first raise no
// new input event to wait for. kLine: `byte` holds its first byte, the rest
// waits in g_pending.
LineRead ReadConsoleLine(HANDLE input, char& byte) {
  std::wstring line;
  for (;;) {
    wchar_t buffer[1024];
    DWORD got = 0;
    if (!::ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &got, nullptr)) {
      // A Ctrl-C cuts the read short; its handler has signalled the watch.
      if (::GetLastError() == ERROR_OPERATION_ABORTED && line.empty()) return LineRead::kNothing;
      return LineRead::kEnd;
    }
    line.append(buffer, got);
    if (got == 0 || line.back() == L'\n') break;
  }
  if (line.empty()) return LineRead::kNothing;  // as above: cut short before anything came
  // Ctrl-Z at the start of a line ends the input, as Ctrl-D does on a terminal.
  if (line.front() == 0x1A) return LineRead::kEnd;
  std::lock_guard lock(g_pending.mutex);
  g_pending.handle = input;
  g_pending.bytes = Utf16ToUtf8(line);
  byte = g_pending.bytes.front();
  g_pending.bytes.erase(0, 1);
  return LineRead::kLine;
}

// True when a key that types a character is among the console's waiting
// input events. Others (focus, mouse, key releases) are taken away, so that
// the wait does not wake for them again.
bool CharacterKeyWaiting(HANDLE input) {
  INPUT_RECORD records[32];
  DWORD count = 0;
  if (!::PeekConsoleInputW(input, records, static_cast<DWORD>(std::size(records)), &count)) {
    return false;
  }
  const bool key = std::any_of(records, records + count, [](const INPUT_RECORD& record) {
    return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
           record.Event.KeyEvent.uChar.UnicodeChar != 0;
  });
  if (!key && count > 0) ::ReadConsoleInputW(input, records, count, &count);
  return key;
}

InputRead ReadFromConsole(HANDLE input, HANDLE interrupts, char& byte) {
  for (;;) {
    // The interrupts come first, so they win when both are signalled.
    const HANDLE handles[2] = {interrupts, input};
    const DWORD woke = interrupts != nullptr ? ::WaitForMultipleObjects(2, handles, FALSE, INFINITE)
                                             : ::WaitForSingleObject(input, INFINITE) + 1;
    if (woke == WAIT_OBJECT_0 && interrupts != nullptr) return InputRead::kInterrupted;
    if (woke != WAIT_OBJECT_0 + 1) return InputRead::kEnd;
    if (!CharacterKeyWaiting(input)) continue;
    switch (ReadConsoleLine(input, byte)) {
      case LineRead::kLine:
        return InputRead::kByte;
      case LineRead::kEnd:
        return InputRead::kEnd;
      case LineRead::kNothing:
        break;  // wait again: an interrupt shows there
    }
  }
}

// Waiting for a pipe's data is not possible on Windows (an anonymous pipe
// is no object to wait on). While interrupts are watched, the pipe is looked
// at between short waits on them; else one read waits for the byte.
constexpr DWORD kPipeLookMilliseconds = 10;

InputRead ReadFromPipe(HANDLE input, HANDLE interrupts, char& byte) {
  DWORD got = 0;
  for (;;) {
    if (IsSignalled(interrupts)) return InputRead::kInterrupted;
    if (interrupts == nullptr) break;
    DWORD available = 0;
    if (!::PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr)) {
      return InputRead::kEnd;  // the writing end is closed: no more input
    }
    if (available > 0) break;
    ::WaitForSingleObject(interrupts, kPipeLookMilliseconds);
  }
  return ::ReadFile(input, &byte, 1, &got, nullptr) && got == 1 ? InputRead::kByte
                                                                : InputRead::kEnd;
}

}  // namespace

bool IsTerminal(StandardStream stream) { return IsConsole(StandardHandle(stream)); }

void PrepareConsole() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The same bytes on every system: no CR is put before each LF that goes
    // to a file or a pipe, so scripts and tests read one output everywhere.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    const HANDLE outputs[2] = {StandardHandle(StandardStream::kOutput),
                               StandardHandle(StandardStream::kError)};
    bool console = false;
    for (int i = 0; i < 2; ++i) {
      DWORD mode = 0;
      if (outputs[i] == nullptr || outputs[i] == INVALID_HANDLE_VALUE ||
          !::GetConsoleMode(outputs[i], &mode)) {
        continue;
      }
      console = true;
      if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0 &&
          ::SetConsoleMode(outputs[i],
                           mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
        g_before.handles[i] = outputs[i];
        g_before.modes[i] = mode;
      }
    }
    if (!console) return;
    // Bytes that reach the console without WriteText (a library's message)
    // are UTF-8 too.
    const UINT codePage = ::GetConsoleOutputCP();
    if (codePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) g_before.outputCodePage = codePage;
    std::atexit(RestoreConsole);
  });
}

void WriteText(std::FILE* stream, std::string_view text) {
  const int fd = _fileno(stream);
  const HANDLE handle = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : nullptr;
  if (!IsConsole(handle)) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    return;
  }
  std::fflush(stream);  // what went before through the stream shows before this
  const std::wstring wide = Utf8ToUtf16(text);
  // In pieces: older consoles refuse one large write.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t done = 0; done < wide.size();) {
    std::size_t piece = std::min(kPiece, wide.size() - done);
    // A surrogate pair is never cut.
    if (piece < wide.size() - done && IS_HIGH_SURROGATE(wide[done + piece - 1])) --piece;
    DWORD written = 0;
    if (!::WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(piece), &written,
                         nullptr) ||
        written == 0) {
      return;
    }
    done += written;
  }
}

NativeHandle StandardInputHandle() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  return input != nullptr ? reinterpret_cast<NativeHandle>(input) : kNoHandle;
}

InputRead ReadInputByte(NativeHandle input, NativeHandle interrupts, char& byte) {
  if (input == kNoHandle) return InputRead::kEnd;
  const HANDLE in = reinterpret_cast<HANDLE>(input);
  const HANDLE stop = interrupts != kNoHandle ? reinterpret_cast<HANDLE>(interrupts) : nullptr;
  if (IsSignalled(stop)) return InputRead::kInterrupted;
  if (TakePending(in, byte)) return InputRead::kByte;
  if (IsConsole(in)) return ReadFromConsole(in, stop, byte);
  if (::GetFileType(in) == FILE_TYPE_PIPE) return ReadFromPipe(in, stop, byte);
  // A file (or the NUL device): a read never waits long.
  DWORD got = 0;
  return ::ReadFile(in, &byte, 1, &got, nullptr) && got == 1 ? InputRead::kByte : InputRead::kEnd;
}

}  // namespace kx::platform
