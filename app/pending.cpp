#include "app/pending.h"

#include "commands/handlers.h"
#include "commands/login.h"
#include "core/board.h"
#include "extern/archivertable.h"
#include "extern/doortable.h"

namespace vlmr {

void loadArchivers(Board& b) { loadArchiverTable(b); }
void loadDoors(Board& b) { loadDoorTable(b); }
// The password of name= and pw= is in b.loginPassword, where login looks for it in a door run.
void autoLogin(Board& b, const std::string& name, const std::string&) { login(b, loginNameFor(b, name)); }
void closeCommandFiles(Board&) {}

}  // namespace vlmr
