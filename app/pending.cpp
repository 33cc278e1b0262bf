#include "app/pending.h"

#include "core/board.h"

void loadMailRoutes(Board&) {}
void saveMailRoutes(Board&) {}
void loadArchivers(Board&) {}
void loadDoors(Board&) {}
void autoLogin(Board&, const std::string&, const std::string&) {}
void closeCommandFiles(Board&) {}
