#include "platform/byte_buffer.h"

#include <cstdlib>

namespace kx::platform {

// The C runtime's heap, which takes blocks of package size from the system
// directly; large pages would need a privilege that ordinary accounts lack.
void FreeBytes::operator()(std::uint8_t* bytes) const noexcept { std::free(bytes); }

ByteBuffer AllocateBytes(std::size_t size) noexcept {
  return ByteBuffer(static_cast<std::uint8_t*>(std::malloc(size == 0 ? 1 : size)));
}

}  // namespace kx::platform
