/*
 * POSIX form of SystemEncoded: no system conversion here, so always nullopt.
 */
#include "platform/testing/text_encoding.h"

namespace kx::testing {

std::optional<std::vector<std::uint8_t>> SystemEncoded(const std::string&, const std::string&) {
  return std::nullopt;
}

}  // namespace kx::testing
