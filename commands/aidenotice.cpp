/*
 * Ties the aides' notices to the AIDE room in one place.
 */
#include "commands/aidenotice.h"

#include "formats/roomrecord.h"
#include "posting/notices.h"

namespace vlmr {

void postAideNotice(Board& b, const std::string& text) { postNoticeInRoom(b, AIDE, text); }

}  // namespace vlmr
