#pragma once
// A pseudo-terminal for tests of the terminal backends: the program side
// (slave) as descriptors and streams, the user's side (master) as what the
// terminal was sent and what the user types.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace nrover::test {

class PtyPair {
public:
    PtyPair(int rows = 25, int cols = 80);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int slaveFd() const { return slave_; }
    std::FILE* out() const { return out_; }
    std::FILE* in() const { return in_; }

    void resize(int rows, int cols);
    // Bytes as if typed at the terminal.
    void type(std::string_view bytes);
    // The user hangs up: the terminal side closes.
    void hangUp();
    // What the program side wrote since the last call, once it has gone quiet.
    // The first call starts the reader (so a test may fork before it).
    std::string output();

private:
    void readLoop();

    int master_ = -1;
    int slave_ = -1;
    std::FILE* out_ = nullptr;
    std::FILE* in_ = nullptr;
    std::thread reader_;
    std::mutex mutex_;
    std::string received_;
    std::size_t taken_ = 0;
    bool stop_ = false;
};

} // namespace nrover::test
