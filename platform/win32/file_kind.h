// What stands at a name or behind a handle, in the neutral terms of
// file_problem.h.
#pragma once

#include "platform/win32/windows_api.h"

#include <optional>
#include <string>

#include "platform/file_problem.h"

namespace kx::platform::win32 {

// What the attributes of a folder entry (GetFileAttributesW, a search) say
// stands there: nullopt for a plain file. A reparse point (a symbolic link,
// a junction) counts as a link whatever it leads to.
std::optional<FileType> TypeOfAttributes(DWORD attributes);

// What an open handle leads to: nullopt for a regular file on a disk.
// GetFileType tells devices and pipes; the attributes tell folders and, for
// a handle opened with FILE_FLAG_OPEN_REPARSE_POINT, links.
std::optional<FileType> TypeOfHandle(HANDLE handle);

// True when `path` names a device rather than a file: a name the system
// resolves into the device namespace ("\\.\COM1", "\\?\GLOBALROOT\..."),
// and any name whose last part is reserved for a device ("NUL", "COM1.ini",
// "folder\aux .log", "CONIN$"), whether or not this version of Windows
// still takes it for one. Opening a device can act on it, so such names are
// refused unopened.
bool IsDeviceName(const std::wstring& path);

// The folder part of `path` ("." for a bare name) and the name part; '/' and
// '\' both separate.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace kx::platform::win32
