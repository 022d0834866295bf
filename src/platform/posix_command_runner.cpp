#include "platform/posix_command_runner.h"

#include "platform/program_error.h"
#include "platform/serial_port.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace nrover {

namespace {

constexpr const char* shellPath = "/bin/sh";
constexpr const char* nullDevice = "/dev/null";
constexpr const char* textCannotStart = "cannot start /bin/sh: ";
constexpr const char* textLostChild = "the command's process was lost";
constexpr const char* textNoFolder = "cannot enter the folder to run in: ";
constexpr int serviceIntervalMs = 20;
constexpr int execFailedStatus = 127;
// What a command past its time limit gets between SIGTERM and SIGKILL: time
// to tell the other side that the transfer is off.
constexpr std::int64_t terminateGraceMs = 3000;

std::atomic<pid_t> runningChild{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read from signal handlers");

[[noreturn]] void cannotStart(int err) {
    throw ProgramError(errIllegalFunction, siteCommandRun,
                       std::string(textCannotStart) + std::strerror(err));
}

int exitStatusOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

int waitBlocking(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw ProgramError(errIllegalFunction, siteCommandRun, textLostChild);
    }
    return status;
}

// Makes fd the child's descriptor target, without the close-on-exec flag.
void bindTo(int fd, int target) {
    if (fd == target)
        ::fcntl(fd, F_SETFD, 0);
    else
        ::dup2(fd, target);
}

// Runs in the forked child: only async-signal-safe calls from here on.
[[noreturn]] void execShell(const char* commandLine, int lineFd, int stdinFd, int stderrFd,
                            int reportFd, int folderFd) {
    // A group of its own, so that a signal passed on reaches the command
    // itself and not just the shell that waits for it.
    ::setpgid(0, 0);
    if (lineFd >= 0) {
        bindTo(lineFd, STDIN_FILENO);
        bindTo(lineFd, STDOUT_FILENO);
    } else if (stdinFd >= 0) {
        bindTo(stdinFd, STDIN_FILENO);
    }
    if (stderrFd >= 0) bindTo(stderrFd, STDERR_FILENO);

    // Whatever the program does with signals is not the command's business.
    // Handlers go first: a stop passed on since the fork is held back until
    // the mask is cleared, and must then end the command, not run our handler.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ, SIGCHLD, SIGTSTP, SIGTTIN,
                    SIGTTOU, SIGALRM}) {
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(sig, &dfl, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);

    // Before the descriptors are closed: the folder is one of them.
    if (folderFd >= 0 && ::fchdir(folderFd) != 0) {
        int err = errno;
        ssize_t ignored = ::write(reportFd, &err, sizeof err);
        (void)ignored;
        ::_exit(execFailedStatus);
    }

    // Everything past stdio ends at exec, also descriptors a library opened
    // without close-on-exec; the report pipe has it already.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        long max = ::sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (max > 0 ? max : 1024); ++fd)
            if (fd != reportFd) ::close(fd);
    }

    ::execl(shellPath, "sh", "-c", commandLine, static_cast<char*>(nullptr));
    int err = errno;
    ssize_t ignored = ::write(reportFd, &err, sizeof err);
    (void)ignored;
    ::_exit(execFailedStatus);
}

// Above stdio, so binding the line to 0 and 1 in the child cannot clobber it.
int openNullDevice(int mode) {
    int fd = ::open(nullDevice, mode | O_CLOEXEC);
    if (fd < 0) return -1;
    int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return high;
}

std::int64_t monotonicNowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The folder to run in, opened without following a link to it.
int openFolder(const std::string& directory) {
    if (directory.empty()) return -1;
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        throw ProgramError(errIllegalFunction, siteCommandRun,
                           std::string(textNoFolder) + directory + ": " + std::strerror(errno));
    return fd;
}

// Ends a command past its time limit, or once a termination is requested:
// the group is asked first, then made to.
class Ending {
public:
    Ending(pid_t group, std::int64_t limitMs)
        : group_(group), deadline_(limitMs < 0 ? -1 : monotonicNowMs() + limitMs) {}
    bool limited() const { return deadline_ >= 0; }
    bool begun() const { return terminatedAt_ >= 0; }
    // stopped: a termination was requested (its signal reached the group already).
    void check(bool stopped) {
        std::int64_t now = monotonicNowMs();
        if (terminatedAt_ < 0 && (stopped || (limited() && now >= deadline_))) {
            ::kill(-group_, SIGTERM);
            terminatedAt_ = now;
        } else if (terminatedAt_ >= 0 && !killed_ && now >= terminatedAt_ + terminateGraceMs) {
            ::kill(-group_, SIGKILL);
            killed_ = true;
        }
    }

private:
    pid_t group_;
    std::int64_t deadline_;
    std::int64_t terminatedAt_ = -1;
    bool killed_ = false;
};

// True once the child has ended; it stays unreaped, so its process group
// cannot be taken by a new process while we still signal it.
bool childEnded(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR) throw ProgramError(errIllegalFunction, siteCommandRun, textLostChild);
    }
    return info.si_pid == pid;
}

} // namespace

pid_t PosixCommandRunner::currentChildPid() {
    return runningChild.load();
}

void PosixCommandRunner::terminateChild(int signal) {
    pid_t pid = runningChild.load();
    if (pid > 0) ::kill(-pid, signal);
}

int PosixCommandRunner::run(const std::string& commandLine, SerialPort* line,
                            const CommandOptions& options) {
    int folderFd = openFolder(options.directory);
    UniqueFd closeFolder{folderFd};
    int lineFd = line ? line->beginChild() : -1;
    struct LineHandBack {
        SerialPort* line;
        ~LineHandBack() {
            if (line) line->endChild();
        }
    } handBack{line};

    // Our stderr is the terminal the status screen is drawn on: keep the
    // command's chatter off it. The keyboard on our stdin is ours too, and a
    // command outside the terminal's foreground group reading it would stop.
    int stderrFd = ::isatty(STDERR_FILENO) ? openNullDevice(O_WRONLY) : -1;
    int stdinFd = lineFd < 0 && ::isatty(STDIN_FILENO) ? openNullDevice(O_RDONLY) : -1;
    UniqueFd closeStderr{stderrFd};
    UniqueFd closeStdin{stdinFd};

    // Tells the parent whether exec worked: closed by a successful exec,
    // written with errno by a failed one.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) cannotStart(errno);
    UniqueFd closeReportRead{report[0]};

    // The stop signals wait until the child is known: one that came in
    // between would be passed on to nobody, or be taken by our handler still
    // installed in the child, and the command would run to its end.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaddset(&stops, sig);
    ::pthread_sigmask(SIG_BLOCK, &stops, &before);
    // A termination that came before the block was passed on to nobody: the
    // command must not start after it.
    if (stopRequested()) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::close(report[1]);
        return 128 + SIGTERM;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        ::close(report[1]);
        cannotStart(err);
    }
    if (pid == 0) execShell(commandLine.c_str(), lineFd, stdinFd, stderrFd, report[1], folderFd);
    // Also here, so the group exists before anyone can signal it.
    ::setpgid(pid, pid);
    runningChild.store(pid);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A signal held back since the block has been passed on by now; the
    // flag is looked at once more for one that was taken elsewhere.
    if (stopRequested()) ::kill(-pid, SIGTERM);
    ::close(report[1]);

    int execErr = 0;
    ssize_t got;
    while ((got = ::read(report[0], &execErr, sizeof execErr)) < 0 && errno == EINTR) {}
    if (got == static_cast<ssize_t>(sizeof execErr)) {
        waitBlocking(pid);
        runningChild.store(0);
        cannotStart(execErr);
    }

    int status = 0;
    Ending ending(pid, options.timeLimitMs);
    try {
        if (!line && !ending.limited() && !stop_) {
            status = waitBlocking(pid);
        } else {
            while (!childEnded(pid)) {
                ending.check(stopRequested());
                if (line)
                    line->serviceChild(serviceIntervalMs);
                else
                    ::poll(nullptr, 0, serviceIntervalMs);
            }
            // What the command left running in its group goes with it.
            if (ending.begun()) ::kill(-pid, SIGKILL);
            status = waitBlocking(pid);
        }
    } catch (...) {
        // The line is gone or the wait failed: the command cannot finish its
        // work, so it must not outlive the call either.
        if (::kill(-pid, SIGKILL) == 0 || ::kill(pid, SIGKILL) == 0) {
            try {
                waitBlocking(pid);
            } catch (const ProgramError&) {}
        }
        runningChild.store(0);
        throw;
    }
    runningChild.store(0);
    return exitStatusOf(status);
}

} // namespace nrover
