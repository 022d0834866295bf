#include "platform/posix_command_runner.h"

#include "platform/error_tail.h"
#include "platform/program_error.h"
#include "platform/serial_port.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace nrover {

namespace {

constexpr const char* shellPath = "/bin/sh";
constexpr const char* nullDevice = "/dev/null";
constexpr const char* textCannotStart = "cannot start /bin/sh: ";
constexpr const char* textLostChild = "the command's process was lost";
constexpr const char* textNoFolder = "cannot enter the folder to run in: ";
// Without a pidfd, how often the waiter looks whether the command has ended.
constexpr std::int64_t fallbackIntervalMs = 100;
constexpr int execFailedStatus = 127;
// What a stopped command gets between SIGTERM and SIGKILL: time to tell the
// other side that the transfer is off.
constexpr std::int64_t terminateGraceMs = 3000;

// The commands running now, one at most on each line of a session.
constexpr std::size_t childSlots = 16;
std::array<std::atomic<pid_t>, childSlots> runningChildren{};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read from signal handlers");

void noteChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : runningChildren) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, pid)) return;
    }
}

void forgetChild(pid_t pid) {
    for (std::atomic<pid_t>& slot : runningChildren) {
        pid_t was = pid;
        if (slot.compare_exchange_strong(was, 0)) return;
    }
}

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

// Both ends above stdio; ours close-on-exec and non-blocking, the child's
// close-on-exec until it is bound to its standard error.
bool makeErrorPipe(UniqueFd& ours, UniqueFd& theirs) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    UniqueFd read{fds[0]}, write{fds[1]};
    ::fcntl(read.get(), F_SETFL, ::fcntl(read.get(), F_GETFL) | O_NONBLOCK);
    ours.reset(::fcntl(read.get(), F_DUPFD_CLOEXEC, 3));
    theirs.reset(::fcntl(write.get(), F_DUPFD_CLOEXEC, 3));
    return ours.isOpen() && theirs.isOpen();
}

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// A command started by PosixCommandRunner, from before its fork to its reaping.
class PosixRunningCommand : public RunningCommand {
public:
    PosixRunningCommand(SerialPort* line, StopSignal stop) : line_(line), stop_(stop) {}
    ~PosixRunningCommand() override;
    PosixRunningCommand(const PosixRunningCommand&) = delete;
    PosixRunningCommand& operator=(const PosixRunningCommand&) = delete;

    // The line lent to the child; handed back at the end whatever happens.
    int lendLine() {
        const int fd = line_ ? line_->beginChild() : -1;
        lent_ = line_ != nullptr;
        return fd;
    }
    // The command never started: it reads as ended by SIGTERM.
    void notStarted() { status_ = 128 + SIGTERM; }
    // The child exists: it is watched from now on.
    void started(pid_t pid, UniqueFd errorRead);

    int readinessFd() const override { return watch_.get(); }
    std::int64_t dueAtMs() const override;
    void service() override;
    bool ended() override;
    void stop() override;
    int finish() override;
    std::vector<std::string> errorLines() const override { return tail_.lines(); }

private:
    bool stopRequested() const { return stop_.requested(); }
    void watch(int fd);
    void unwatch(int fd);
    void readErrors();
    void handLineBack();

    SerialPort* line_;
    StopSignal stop_;
    bool stopWatched_ = false;
    bool lent_ = false;
    pid_t pid_ = -1;
    int status_ = -1; // the exit status once reaped (or never started)
    UniqueFd pidfd_;
    UniqueFd errorRead_;
    UniqueFd watch_; // an epoll set of the pidfd and the error pipe
    ErrorTail tail_;
    std::int64_t stoppedAt_ = -1;
    bool killed_ = false;
    bool ended_ = false;
};

void PosixRunningCommand::started(pid_t pid, UniqueFd errorRead) {
    pid_ = pid;
    errorRead_ = std::move(errorRead);
    pidfd_.reset(openPidfd(pid));
    // Without a pidfd the end is not seen on a descriptor: the waiter looks now and then.
    if (!pidfd_.isOpen()) return;
    watch_.reset(::epoll_create1(EPOLL_CLOEXEC));
    watch(pidfd_.get());
    watch(errorRead_.get());
    // Until the command is stopped: a stop request wakes the waiter to do it.
    watch(stop_.fd);
    stopWatched_ = stop_.fd >= 0;
}

void PosixRunningCommand::watch(int fd) {
    if (fd < 0 || !watch_.isOpen()) return;
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    ::epoll_ctl(watch_.get(), EPOLL_CTL_ADD, fd, &ev);
}

void PosixRunningCommand::unwatch(int fd) {
    if (fd >= 0 && watch_.isOpen()) ::epoll_ctl(watch_.get(), EPOLL_CTL_DEL, fd, nullptr);
}

PosixRunningCommand::~PosixRunningCommand() {
    if (pid_ > 0 && status_ < 0) {
        // Dropped unfinished (the line failed, the wait threw): the command
        // cannot finish its work, so it must not outlive the call either.
        if (::kill(-pid_, SIGKILL) == 0 || ::kill(pid_, SIGKILL) == 0) {
            try {
                waitBlocking(pid_);
            } catch (const ProgramError&) {}
        }
        forgetChild(pid_);
    }
    handLineBack();
}

void PosixRunningCommand::handLineBack() {
    if (!lent_) return;
    lent_ = false;
    line_->endChild();
}

std::int64_t PosixRunningCommand::dueAtMs() const {
    if (pid_ <= 0 || status_ >= 0) return -1;
    if (stopRequested() && stoppedAt_ < 0) return monotonicNowMs();
    if (stoppedAt_ >= 0 && !killed_) return stoppedAt_ + terminateGraceMs;
    if (!pidfd_.isOpen()) return monotonicNowMs() + fallbackIntervalMs;
    return -1;
}

void PosixRunningCommand::readErrors() {
    char buffer[4096];
    while (errorRead_.isOpen()) {
        const ssize_t n = ::read(errorRead_.get(), buffer, sizeof buffer);
        if (n > 0) {
            tail_.take(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // Closed by everyone who held it: nothing more comes.
        unwatch(errorRead_.get());
        errorRead_.reset();
    }
}

void PosixRunningCommand::service() {
    if (pid_ <= 0 || status_ >= 0) return;
    readErrors();
    if (stopRequested()) stop();
    if (stoppedAt_ >= 0 && !killed_ && monotonicNowMs() >= stoppedAt_ + terminateGraceMs) {
        ::kill(-pid_, SIGKILL);
        killed_ = true;
    }
}

// The child stays unreaped once ended, so its process group cannot be taken
// by a new process while we may still signal it.
bool PosixRunningCommand::ended() {
    if (pid_ <= 0 || status_ >= 0 || ended_) return true;
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0) {
        if (errno != EINTR) throw ProgramError(errIllegalFunction, siteCommandRun, textLostChild);
    }
    ended_ = info.si_pid == pid_;
    return ended_;
}

void PosixRunningCommand::stop() {
    if (pid_ <= 0 || status_ >= 0 || stoppedAt_ >= 0) return;
    ::kill(-pid_, SIGTERM);
    stoppedAt_ = monotonicNowMs();
    // The stop's descriptor stays readable: from now on the grace is due.
    if (stopWatched_) unwatch(stop_.fd);
    stopWatched_ = false;
}

int PosixRunningCommand::finish() {
    if (status_ >= 0) {
        handLineBack();
        return status_;
    }
    readErrors();
    // What a stopped command left running in its group goes with it.
    if (stoppedAt_ >= 0) ::kill(-pid_, SIGKILL);
    const int raw = waitBlocking(pid_);
    status_ = exitStatusOf(raw);
    forgetChild(pid_);
    handLineBack();
    return status_;
}

} // namespace

pid_t PosixCommandRunner::currentChildPid() {
    for (const std::atomic<pid_t>& slot : runningChildren)
        if (const pid_t pid = slot.load(); pid > 0) return pid;
    return 0;
}

void PosixCommandRunner::terminateChild(int signal) {
    for (const std::atomic<pid_t>& slot : runningChildren)
        if (const pid_t pid = slot.load(); pid > 0) ::kill(-pid, signal);
}

std::unique_ptr<RunningCommand> PosixCommandRunner::start(const std::string& commandLine,
                                                          SerialPort* line,
                                                          const CommandOptions& options) {
    auto command = std::make_unique<PosixRunningCommand>(line, stop_);
    int folderFd = openFolder(options.directory);
    UniqueFd closeFolder{folderFd};
    const int lineFd = command->lendLine();

    // The keyboard on our stdin is ours, and a command outside the
    // terminal's foreground group reading it would stop.
    int stdinFd = lineFd < 0 && ::isatty(STDIN_FILENO) ? openNullDevice(O_RDONLY) : -1;
    UniqueFd closeStdin{stdinFd};
    // Its standard error is ours to read: its chatter is kept off the
    // terminal the status screen is on, and out of a log of our output.
    UniqueFd errorRead, errorWrite;
    if (!makeErrorPipe(errorRead, errorWrite)) cannotStart(errno);

    // Tells the parent whether exec worked: closed by a successful exec,
    // written with errno by a failed one.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) cannotStart(errno);
    UniqueFd closeReportRead{report[0]};
    UniqueFd closeReportWrite{report[1]};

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
        command->notStarted();
        return command;
    }
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        cannotStart(err);
    }
    if (pid == 0)
        execShell(commandLine.c_str(), lineFd, stdinFd, errorWrite.get(), report[1], folderFd);
    // Also here, so the group exists before anyone can signal it.
    ::setpgid(pid, pid);
    noteChild(pid);
    command->started(pid, std::move(errorRead));
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    // A signal held back since the block has been passed on by now; the
    // flag is looked at once more for one that was taken elsewhere.
    if (stopRequested()) command->stop();
    closeReportWrite.reset();
    errorWrite.reset();

    int execErr = 0;
    ssize_t got;
    while ((got = ::read(report[0], &execErr, sizeof execErr)) < 0 && errno == EINTR) {}
    if (got == static_cast<ssize_t>(sizeof execErr)) {
        command->finish();
        cannotStart(execErr);
    }
    return command;
}

} // namespace nrover
