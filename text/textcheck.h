// The load check of a numbered text: do its conversions fit what the board passes to it?
#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"
#include "text/textuses.h"

namespace vlmr {

// Ok when `text` (as written in the file, codes included) fits `use`; otherwise why not.
Status checkTextFits(std::string_view text, const TextUse& use);

}  // namespace vlmr
