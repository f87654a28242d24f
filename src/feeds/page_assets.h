// SPDX-License-Identifier: MIT
// The web page's fixed style sheet and its one script, with the source by
// which the page's policy allows that script.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

/// The page's style sheet, beside the colour rules the settings give.
std::string_view PageStyle();

/// The page's one script, and the CSP source that allows it and nothing
/// else: 'sha256-' and the Base64 of the SHA-256 of its exact bytes.
std::string_view PageScript();
std::string PageScriptSource();

}  // namespace quorvel
