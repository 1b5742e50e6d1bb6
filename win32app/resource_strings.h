// The string tables in the program's resources: which of the two the
// dialogs read, and the lookup of one text in it.
#pragma once

#include "win32app/win32_api.h"

#include <optional>
#include <string>

#include "res/string_table.h"

namespace kx::win32app {

// The resource language of each table: Japanese and US English. The
// system's lookup takes the user's language, then English.
LANGID ResourceLanguage(Language language);

// The table the system picks for this user, as LoadStringW would: the one
// whose block FindResourceW finds for the user interface language.
Language SystemPickedLanguage(HINSTANCE module);

// KX_LANG=en or KX_LANG=ja, which tests and screenshots use to see either
// table on any system; nullopt when unset or anything else.
std::optional<Language> ForcedLanguage();

// The language of the dialogs: the forced one, else the system's pick. The
// caller asks once and hands the result to every dialog, so all of them
// read the same table.
Language DialogLanguage(HINSTANCE module);

// String `id` of the given table, UTF-16; empty when the table has none.
std::wstring LoadResourceString(HINSTANCE module, int id, Language language);

}  // namespace kx::win32app
