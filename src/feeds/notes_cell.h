// SPDX-License-Identifier: MIT
// The web page's notes cell: what an address waits for and what will not
// go, in words, with the details in the tooltips.
#pragma once

#include <string>

#include "config/settings.h"
#include "feeds/queue_report.h"

namespace quorvel {

/// Appends the cell ("<td ...>...</td>") of what the record's address
/// waits for and what will not go, in words, with the details in the
/// tooltip; empty spans are left out. Local paths and the mailer's session
/// texts only with html_details.
void AppendNotesCell(std::string& out, const AddressRecord& r, const Settings& settings);

}  // namespace quorvel
