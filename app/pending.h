// Start-up and session steps whose subsystems do not exist yet. Each is called where the board needs
// it and does nothing (or tells the caller the command is not available) until its subsystem fills it.
#pragma once

#include <string>

namespace vlmr {

struct Board;

void loadArchivers(Board& b);  // the archiver table
void loadDoors(Board& b);      // the door table
// The automatic login of a door run with name= and pw=.
void autoLogin(Board& b, const std::string& name, const std::string& password);
// The files a command may leave open (registration data, doors, mail groups, passwords, directories,
// uploads, help, transfer log) and the temporary upload file, closed and forgotten after a call.
void closeCommandFiles(Board& b);

}  // namespace vlmr
