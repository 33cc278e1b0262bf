#include "app/pending.h"

#include "commands/handlers.h"
#include "core/board.h"

void loadFloorNames(Board&) {}
void loadMailRoutes(Board&) {}
void saveMailRoutes(Board&) {}
void loadArchivers(Board&) {}
void loadDoors(Board&) {}
void autoLogin(Board&, const std::string&, const std::string&) {}
void sysopMenu(Board& b) { notAvailable(b); }
void closeCommandFiles(Board&) {}
