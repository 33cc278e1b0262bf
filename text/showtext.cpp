/*
 * Sends an already formatted text, first ending a line left unfinished.
 */
#include "term/output.h"
#include "text/textresource.h"

namespace vlmr {

void showFormattedText(Board& b, const std::string& s) {
    atLineStart(b);
    putLine(b, s);
}

}  // namespace vlmr
