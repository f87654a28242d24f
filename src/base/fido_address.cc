// SPDX-License-Identifier: MIT
#include "base/fido_address.h"

namespace quorvel {

std::string AddressString(const FidoAddress& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) +
         "." + std::to_string(a.point);
}

}  // namespace quorvel
