#include "commands/aidenotice.h"

#include "core/board.h"

// Storing a notice needs the message store; until it is in, the notice goes to the operator only.
void postAideNotice(Board& b, const std::string& text) { b.operatorMessage("Aide notice: " + text + "\n"); }
