// Registration: the questionnaire of personal data, collected in the text file "regis.mai" for the
// sysop, who turns the entries into records of regisdat.sys (and, for callers who left their data on
// a closed board, into accounts).
#pragma once

#include <string>

namespace vlmr {

struct Board;
struct RegistrationRecord;

constexpr const char* kRegistrationsFile = "regis.mai";

// The questionnaire; true when it was completed and its entry appended to "regis.mai". A caller who
// is not logged in also gives a login name and a password; the entry holds the password's hash.
bool registerCaller(Board& b);
// The questionnaire of a board that requires registration: "needreg", asked until completed, "needend".
void registerUntilDone(Board& b);
// The Enter reGistration command: "reregis", "Confirm", the questionnaire.
void registrationCommand(Board& b);

// The sysop's Register command: fromFile works through "regis.mai" (deleted at the end), otherwise
// one chosen user is registered with answers typed by the sysop.
void processRegistrations(Board& b, bool fromFile);
// "first middle last", address, city, phones, each on a line.
void showRegistration(Board& b, const RegistrationRecord& rec);
// The sysop's "Examine regis data": a chosen user's record.
void examineRegistration(Board& b);

}  // namespace vlmr
