// The console (terminal) the program runs in: whether there is one, typed
// input that an interrupt can cut short, and UTF-8 text shown as characters.
#pragma once

#include <cstdio>
#include <string_view>

#include "platform/native_handle.h"

namespace kx::platform {

enum class StandardStream { kInput, kOutput, kError };

// True when `stream` is a terminal (a console on Windows), not a file or pipe.
bool IsTerminal(StandardStream stream);

// Readies the console once, at start-up, for what the tools write: UTF-8
// text and the VT escape sequences of the progress bar ("\r\033[K"). Nothing
// to do on POSIX terminals; on Windows the console's output code page becomes
// UTF-8 and virtual terminal processing is turned on. Harmless without a console.
void PrepareConsole();

// Writes the UTF-8 `text` to `stream` and flushes it. Where `stream` is a
// Windows console the text goes to it as UTF-16 characters (WriteConsoleW),
// so Japanese shows whatever the console's code page; anywhere else the
// bytes go as they stand.
void WriteText(std::FILE* stream, std::string_view text);

// Standard input's handle, for ReadInputByte.
NativeHandle StandardInputHandle();

enum class InputRead {
  kByte,         // `byte` holds the next byte of the input
  kEnd,          // the input ended (Ctrl-D, a closed pipe) or cannot be read
  kInterrupted,  // `interrupts` was signalled first; nothing was taken from it
};

// Waits for the next byte of `input` (standard input, or a pipe's reading end
// in tests) and takes only that one, so that the rest stays for the next
// reader. While it waits it watches `interrupts` too (an
// InterruptWatch::waitable(), or kNoHandle for none) and returns kInterrupted
// as soon as that is signalled, also when input is waiting; it never takes
// the signal, whose owner does.
InputRead ReadInputByte(NativeHandle input, NativeHandle interrupts, char& byte);

}  // namespace kx::platform
