// Texts in fixed-size fields that need not end in a NUL.
#pragma once

#include <cstddef>
#include <string_view>

namespace kx::platform {

// The length of the text at `text` up to its first NUL, or `capacity` when
// none of the first `capacity` bytes is one; reads no byte past them.
inline std::size_t BoundedLength(const char* text, std::size_t capacity) {
  std::size_t length = 0;
  while (length < capacity && text[length] != '\0') ++length;
  return length;
}

// The same text as a view.
inline std::string_view BoundedText(const char* text, std::size_t capacity) {
  return std::string_view(text, BoundedLength(text, capacity));
}

}  // namespace kx::platform
