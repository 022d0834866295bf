#pragma once
// What a call comes to for its entry. A board is reached when its login has
// worked: the first wait for its main menu returned. A call that ends before
// that (the board hangs up, says it is full, falls silent, refuses the login)
// is a failed attempt like BUSY, redialled in a later pass; a call that ends
// after it but before the log-off (the error trap, a lost carrier, the time
// or idle limit) leaves the board reached but is counted as cut short. Esc
// and "-" are the user's and count as neither.
namespace nrover {

struct Run;

// The first wait for the main menu has returned: the entry is done.
void loginWorked(Run& run);
// The good-bye is being sent: the call ends as it should from here on.
void loggingOff(Run& run);
// Once the call has ended, before its hang-up path: counts the failed login
// attempt (giving the board up at the redial limit, or at once when the
// board refused the login) or the call cut short.
void settleCallEnd(Run& run);

} // namespace nrover
