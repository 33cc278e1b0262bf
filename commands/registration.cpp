/*
 * Collects registrations from callers and later turns them into account data. registerCaller asks
 * the questions and appends the answers as text lines to a file; processRegistrations reads that
 * file back entry by entry, or takes one account picked at the prompt, and asks before registering
 * each. An accepted entry becomes a fixed-size record in regisdat.sys at the position of the
 * account's log slot, and the account gets USER_REGISTERED. The order of kQuestions ties these
 * steps together: it is the order of the prompts, of the lines in the file and of the fields in
 * the record.
 */
#include "commands/registration.h"

#include <fmt/printf.h>

#include <array>
#include <fstream>
#include <vector>

#include "commands/accountrules.h"
#include "commands/login.h"
#include "commands/messageeditor.h"
#include "commands/pickuser.h"
#include "core/board.h"
#include "core/exit.h"
#include "core/fileopen.h"
#include "core/password.h"
#include "core/stringutil.h"
#include "core/textnumbers.h"
#include "formats/registrationrecord.h"
#include "posting/commit.h"
#include "rooms/roomfile.h"
#include "term/input.h"
#include "term/output.h"
#include "text/showfile.h"
#include "text/textresource.h"
#include "users/userlog.h"

namespace vlmr {

namespace {

struct Question {
    const char* label;
    size_t max;  // characters
    bool required;
};

// Indexes into kQuestions. The two account questions must stay in front: a logged-in caller starts
// at kFirstPersonal, and question 2 becomes field 0 of the record.
constexpr size_t kLoginName = 0, kPassword = 1, kFirstPersonal = 2;
constexpr std::array<Question, 9> kQuestions = {{
    {"Login name", 19, true},
    {"Password", 19, true},
    {"First name", 13, true},
    {"Middle init", 1, false},
    {"Last name", 17, true},
    {"Address", 41, true},
    {"City, State & Zip", 41, true},
    {"Phone 1", 15, true},
    {"Phone 2", 15, false},
}};
constexpr size_t kMinRegistrationPassword = 4;
constexpr const char* kRegistrationHeader = "Registration:";
constexpr const char* kNewUserHeader = "New user:";

// One answer, asked until it follows its field's rule; false for an abort.
bool askField(Board& b, size_t i, std::string& answer) {
    const Question& q = kQuestions[i];
    for (;;) {
        answer.clear();
        // The size passed is one more than the characters allowed, so "Login name" gets 20 for 19.
        // The password is typed without EDIT_ECHO.
        if (editLine(b, q.label, answer, q.max + 1, EDIT_ABORT | (i == kPassword ? 0 : EDIT_ECHO)) == KEY_ABORTED)
            return false;
        answer = normalizeSpaces(answer);
        // An optional field may stay empty; its blank line in the file keeps the later answers in
        // their places.
        if (answer.empty()) {
            if (!q.required) return true;
            showText(b, TEXT_FIELD_REQUIRED, q.label);
            continue;
        }
        if (i == kLoginName) {
            // registerCaller capitalises the accepted answer in the same way, so the name tested
            // here is the name that gets written.
            std::string probe = capitaliseWords(answer);
            UserRecord rec;
            if (!nameOk(probe)) {
                showText(b, TEXT_BAD_NAME);
                continue;
            }
            // A free name is not reserved. The account is made only in processRegistrations, where
            // makeUser can still fail.
            if (findUser(b, true, probe, rec).slot) {
                showText(b, TEXT_QUESTIONNAIRE_NAME_TAKEN);
                continue;
            }
        }
        if (i == kPassword && answer.size() < kMinRegistrationPassword) {
            showText(b, TEXT_BAD_PASSWORD);
            continue;
        }
        return true;
    }
}

// Both kinds of entry have a header and nine lines, which readEntry relies on. For a logged-in
// caller the user name and log slot stand where a new user's entry has the login name and password
// hash, so `first` must be kFirstPersonal exactly when the caller is logged in.
void appendEntry(Board& b, const std::vector<std::string>& answers, size_t first) {
    std::ofstream out(kRegistrationsFile, std::ios::app);
    const Call& call = b.call;
    const std::string from = callerAddress(b);
    if (call.loggedIn) {
        out << kRegistrationHeader << from << '\n' << call.curUser.userName << '\n' << call.curLogSlot << '\n';
    } else {
        out << kNewUserHeader << from << '\n';
    }
    for (size_t i = first; i < kQuestions.size(); ++i) out << answers[i] << '\n';
}

// Opens regisdat.sys for update, made when missing; crash 0x503 when it cannot be.
File openRegistrationData() {
    // "r+b" comes first because it keeps the records of an existing file; "w+b" would empty it.
    File f = openFile(kRegistrationDataFile, "r+b", Share::DenyNone);
    if (!f) f = openFile(kRegistrationDataFile, "w+b", Share::DenyNone);
    if (!f) crash(CRASH_REGIS_OPEN);
    return f;
}

// The slot is the record's index and must not be negative. Writing slot 5 to a file of three
// records first adds empty records 3 and 4. The flush comes before the account is flagged as
// registered.
void writeRegistration(File& f, const RegistrationRecord& rec, int slot) {
    auto bytes = rec.encode();
    int64_t offset = static_cast<int64_t>(slot) * RegistrationRecord::kSize;
    // A gap before the record is filled with empty records.
    if (f.size() < offset) {
        std::vector<uint8_t> zeros(static_cast<size_t>(offset - f.size()), 0);
        if (!f.seek(f.size()) || !f.write(zeros)) crash(CRASH_REGIS_WRITE);
    }
    if (!f.seek(offset) || !f.write(bytes) || !f.flush()) crash(CRASH_REGIS_WRITE);
}

// Each field is cut to one character less than its width; fields without an answer stay as the new
// record has them.
RegistrationRecord recordFrom(const std::vector<std::string>& personal) {
    RegistrationRecord rec;
    for (size_t i = 0; i < RegistrationRecord::kFields && i < personal.size(); ++i) {
        size_t width = RegistrationRecord::kWidth[i] - 1;
        rec.field[i] = personal[i].substr(0, width);
    }
    return rec;
}

// One entry of regis.mai: the header line, the login name, the password (hash) or log slot, the
// seven personal fields.
struct Entry {
    std::string header;
    bool newAccount = false;
    std::string name;
    std::string secret;  // new account: the password's hash; registration: the log slot
    std::vector<std::string> personal;
};

// Lines before the next header are skipped, so reading finds its place again after stray text. An
// entry cut short by the end of the file is still returned, with its missing lines empty.
bool readEntry(std::ifstream& in, Entry& e) {
    std::string line;
    for (;;) {
        if (!std::getline(in, line)) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with(kRegistrationHeader) || line.starts_with(kNewUserHeader)) break;
    }
    e = Entry{};
    e.header = line;
    e.newAccount = line.starts_with(kNewUserHeader);
    std::vector<std::string> lines;
    for (size_t i = 0; i < 2 + RegistrationRecord::kFields; ++i) {
        // At the end of the file a failed getline can leave the previous line in `line`, which
        // would then be repeated as an answer.
        if (!std::getline(in, line)) line.clear();
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    e.name = lines[0];
    e.secret = lines[1];
    e.personal.assign(lines.begin() + 2, lines.end());
    return true;
}

// The sysop's mail to an account just made: written in the Mail room with the message editor.
void mailNewUser(Board& b, const UserRecord& user, int slot) {
    // The Mail room is loaded only for the time of the edit; the room the sysop was in comes back
    // whether or not the text is saved. The addressee is built from the new account directly,
    // without a search by name.
    Call& call = b.call;
    const int here = call.curRoomNo;
    if (here != MAIL) loadRoom(b, MAIL);
    call.curMsg = MessageRecord{};
    call.curMsg.recipient = user.userName;
    if (editMessage(b, false) == EditResult::Save) {
        call.curMsg.author = call.loggedIn ? call.curUser.userName : std::string("Sysop");
        MailAddressee to{user, slot};
        storeMessage(b, to);
    }
    if (here != MAIL) loadRoom(b, here);
}

}  // namespace

bool registerCaller(Board& b) {
    Call& call = b.call;
    EchoModeGuard echo(call, ECHO_MODEM);
    const size_t first = call.loggedIn ? kFirstPersonal : kLoginName;
    for (;;) {
        // Sized for all questions even when the first two are skipped, so an index means the same
        // here, in kQuestions and in appendEntry.
        std::vector<std::string> answers(kQuestions.size());
        for (size_t i = first; i < kQuestions.size(); ++i) {
            if (!askField(b, i, answers[i])) return false;
            // From here on the password's place holds its hash, which is what goes into the file.
            answers[i] = i == kPassword ? hashPassword(answers[i]) : capitaliseWords(answers[i]);
        }
        atLineStart(b);
        for (size_t i = first; i < kQuestions.size(); ++i)
            printOutLine(b, "%s: %s", kQuestions[i].label, i == kPassword ? std::string("****") : answers[i]);
        int correct = askYesNo(b, true, "Correct");
        if (correct < 0) return false;
        // A "no" drops all the answers and asks every question again.
        if (correct == 0) continue;
        appendEntry(b, answers, first);
        return true;
    }
}

void registerUntilDone(Board& b) {
    showFile(b, "needreg", FILE_BLURB);
    // An abort only starts the questionnaire over; the loop ends once an entry has been appended.
    while (!registerCaller(b)) {}
    showFile(b, "needend", FILE_BLURB);
}

void registrationCommand(Board& b) {
    showFile(b, "reregis", FILE_BLURB);
    if (askYesNo(b, false, "Confirm") == 1) registerCaller(b);
}

void showRegistration(Board& b, const RegistrationRecord& r) {
    const auto& f = r.field;
    printOutLine(b, "%s %s %s\f%s\f%s\f%s\f%s", f[0], f[1], f[2], f[3], f[4], f[5], f[6]);
}

// Both sources fill an Entry and share the steps after it; a picked account goes through the loop
// once.
void processRegistrations(Board& b, bool fromFile) {
    std::ifstream in;
    UserRecord chosen;
    int chosenSlot = -1;
    if (fromFile) {
        in.open(kRegistrationsFile);
        if (!in) {
            printOutLine(b, "\fNo %s", kRegistrationsFile);
            return;
        }
        if (askYesNo(b, false, "Confirm") != 1) return;
    } else {
        chosenSlot = pickUser(b, chosen);
        if (chosenSlot < 0) return;
    }
    File data = openRegistrationData();
    for (;;) {
        Entry e;
        if (fromFile) {
            if (!readEntry(in, e)) break;
        } else {
            // Made to look like a logged-in caller's entry, with the picked slot as the secret, so
            // the name and slot checks below apply to it too.
            e.header = kRegistrationHeader;
            e.name = chosen.userName;
            e.secret = std::to_string(chosenSlot);
            for (size_t i = kFirstPersonal; i < kQuestions.size(); ++i) {
                std::string answer;
                if (editLine(b, kQuestions[i].label, answer, kQuestions[i].max + 1, EDIT_ABORT | EDIT_ECHO) ==
                    KEY_ABORTED)
                    return;
                e.personal.push_back(capitaliseWords(normalizeSpaces(answer)));
            }
        }
        RegistrationRecord rec = recordFrom(e.personal);
        printOutLine(b, "%s\f%s", e.header, e.name);
        showRegistration(b, rec);
        if (askYesNo(b, false, "Register") == 1) {
            UserRecord user;
            int slot = -1;
            if (e.newAccount) {
                // The entry holds the password's hash; an older file's clear text is hashed here.
                slot = makeUser(b, user, e.name, "").value_or(-1);
                if (slot < 0) {
                    showText(b, TEXT_REGISTRATION_FAILED);
                } else {
                    // makeUser was given an empty password; the real one reaches the log with the
                    // writeUser below.
                    user.password = isPasswordHash(e.secret) ? e.secret : hashPassword(e.secret);
                }
            } else {
                std::string name = e.name;
                slot = findUser(b, true, name, user).slot.value_or(-1);
                if (slot < 0) {
                    showText(b, TEXT_NO_SUCH_USER, e.name);
                } else if (std::to_string(slot) != e.secret) {
                    // The name now belongs to another slot than when the entry was written, say 30
                    // instead of 12, so it may be a different account. The -1 skips all the
                    // writing below.
                    showText(b, TEXT_REGISTRATION_SLOT_TAKEN);
                    slot = -1;
                }
            }
            if (slot >= 0) {
                // The record is written before the flag is set, as examineRegistration reads a
                // record on the strength of that flag.
                writeRegistration(data, rec, slot);
                user.userFlags |= USER_REGISTERED;
                // The caller online has a separate copy of the account in curUser; a later write
                // of that copy would otherwise take the flag away again.
                if (b.call.loggedIn && slot == b.call.curLogSlot) b.call.curUser.userFlags |= USER_REGISTERED;
                updateLogTabFlags(b, user);
                writeUser(b, user, slot);
                if (e.newAccount && askYesNo(b, false, "Send mail") == 1) mailNewUser(b, user, slot);
            }
        }
        if (!fromFile) break;
    }
    // Reached after the last entry, so entries the sysop declined or that failed are removed with
    // the rest. The stream is closed first because some systems do not delete an open file.
    if (fromFile) {
        in.close();
        std::remove(kRegistrationsFile);
    }
}

void examineRegistration(Board& b) {
    UserRecord user;
    int slot = pickUser(b, user);
    if (slot < 0) return;
    // The flag decides, not the file: a slot inside a filled gap has a record too, but an empty
    // one.
    if (!(user.userFlags & USER_REGISTERED)) {
        putLine(b, "Not registered");
        return;
    }
    File f = openFile(kRegistrationDataFile, "rb", Share::DenyNone);
    std::array<uint8_t, RegistrationRecord::kSize> bytes{};
    // A file too short to hold this slot's record ends here as well, with the same text as one
    // that does not open.
    if (!f || !f.seek(static_cast<int64_t>(slot) * RegistrationRecord::kSize) || !f.readExact(bytes)) {
        putLine(b, "Can't open!");
        return;
    }
    showRegistration(b, RegistrationRecord::decode(bytes));
}

}  // namespace vlmr
