#include "commands/aidenotice.h"

#include "formats/roomrecord.h"
#include "posting/notices.h"

void postAideNotice(Board& b, const std::string& text) { postNoticeInRoom(b, AIDE, text); }
