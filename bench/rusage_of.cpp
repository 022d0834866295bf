// Runs a program and writes what getrusage() says of it, for the benchmark's
// memory figures. The peak resident size of a process counts the memory of
// whoever forked it, up to its exec; a big parent (the Python driver) would
// hide the program's own figure, so the program is forked from this small one.
//
//   rusage_of REPORT PROGRAM ARG...
//
// REPORT gets one line: peak resident kilobytes, user and system CPU seconds,
// exit status. Exits with the program's status (128 + signal when killed).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: rusage_of REPORT PROGRAM ARG...\n");
        return 2;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("rusage_of: fork");
        return 1;
    }
    if (child == 0) {
        ::execvp(argv[2], argv + 2);
        std::perror("rusage_of: exec");
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("rusage_of: wait4");
            return 1;
        }
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (std::FILE* out = std::fopen(argv[1], "w")) {
        std::fprintf(out, "%ld %ld.%06ld %ld.%06ld %d\n", usage.ru_maxrss,
                     static_cast<long>(usage.ru_utime.tv_sec),
                     static_cast<long>(usage.ru_utime.tv_usec),
                     static_cast<long>(usage.ru_stime.tv_sec),
                     static_cast<long>(usage.ru_stime.tv_usec), code);
        std::fclose(out);
    }
    return code;
}
