#include "term/output.h"
#include "text/textresource.h"

void showFormattedText(Board& b, const std::string& s) {
    atLineStart(b);
    putLine(b, s);
}
