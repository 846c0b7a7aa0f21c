// One campaign case run in both builds, and what differs between them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/campaign/generator.h"

// The executable of the case's document and title; a document that the padding for DOS's
// end-of-file rule pushes past the limit loses lines from its end until it fits.
std::vector<uint8_t> executableOf(CampaignCase& k);

// Runs the case on the host and under the emulator; an empty string when the screens (the
// one waited on when the script ran out, and the one at the end), the cursors, the files
// written and the ending all agree, otherwise what differs.
std::string runBoth(const CampaignCase& k, const std::vector<uint8_t>& executable);

// The case cut down to as few script items, lines and bytes as still show a mismatch.
CampaignCase shrink(CampaignCase k);
