// The archive listing of a directory room ("Archive file "): the archiver table's lister for the
// file's extension lists it into "arc%03d.tmp", which is then shown as a plain-text download.
#pragma once

#include <string>

namespace vlmr {

struct Board;

void archiveListing(Board& b, const std::string& name);

}  // namespace vlmr
