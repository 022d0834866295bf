// Throughput of the receive step in-process: the waits' inner loop fed from an
// endless line, on the real clock and file system, status screen and capture
// on, as during a call. Each case reports the bytes taken in per second.
#include "modem/serial_link.h"
#include "platform/command_runner.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "platform/posix_clock.h"
#include "platform/posix_files.h"
#include "platform/serial_port.h"
#include "platform/terminal_screen.h"
#include "platform/text_screen.h"
#include "prompts/receive_step.h"
#include "session/run.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>

namespace {

using namespace nrover;

// A line that always has the whole of its text waiting.
class BenchLine : public SerialPort {
public:
    void load(std::string text) {
        text_ = std::move(text);
        pos_ = 0;
    }
    bool drained() const { return pos_ == text_.size(); }

    void open(const std::string&) override { open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void send(std::string_view) override {}
    std::size_t available() override { return text_.size() - pos_; }
    std::string read(std::size_t n) override {
        n = std::min(n, available());
        std::string out = text_.substr(pos_, n);
        pos_ += n;
        return out;
    }

private:
    std::string text_;
    std::size_t pos_ = 0;
    bool open_ = false;
};

class NoKeys : public Keyboard {
public:
    std::string poll() override { return {}; }
};

class NoCommands : public CommandRunner {
public:
    std::unique_ptr<RunningCommand> start(const std::string&, SerialPort*,
                                          const CommandOptions&) override {
        return nullptr; // the receive step starts none
    }
};

// The model's display: what a terminal would be drawn from, without a
// terminal, but with a terminal's frames, so that what is drawn once a frame
// (the clock, the recent text) is drawn as often as in the program.
class ModelDisplay : public ModelOnlyDisplay {
public:
    bool frameDue() override {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
        const std::int64_t ms =
            static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
        if (ms - lastFrameMs_ < TerminalDisplay::frameMs) return false;
        lastFrameMs_ = ms;
        return true;
    }

private:
    std::int64_t lastFrameMs_ = 0;
};

// A scratch directory for the capture log, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nrover-bench.XXXXXX");
        path_ = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};

struct Bench {
    ScratchDir dir;
    PosixClock clock;
    PosixFiles files;
    ModelDisplay display;
    TextScreen screen{display};
    NoKeys keyboard;
    BenchLine line;
    NoCommands commands;
    Platform platform{clock, files, screen, keyboard, line, commands};
    Run run{platform};

    explicit Bench(bool fullScreen = false, bool noiseFilter = false) {
        run.settings.userName = "JOHN DOE";
        run.table = SessionTable{};
        run.portDescription = "COM1:2400,N,8,1";
        run.loginLine = "JOHN DOE;SECRET";
        run.fullScreenMode = fullScreen;
        run.receive.noiseFilter = noiseFilter;
        openPort(run);
        newCapture();
    }
    // A fresh "LOG", so that the file does not grow without end over the iterations.
    void newCapture() {
        run.capture.open();
        run.captureOn = true;
    }
    void take(const std::string& text) {
        line.load(text);
        while (!line.drained() || run.input.holding())
            if (!receiveStep(run) && line.drained()) break;
    }
    // The anchor: the same, with one search of the whole current line after
    // each pass, the least that matching from scratch would cost.
    void takeSearchingWholeLine(const std::string& text) {
        line.load(text);
        while (!line.drained() || run.input.holding()) {
            bool active = receiveStep(run);
            benchmark::DoNotOptimize(run.receive.lineBuffer.text().find(wholeLineTarget));
            if (!active && line.drained()) break;
        }
    }
    static constexpr const char* wholeLineTarget = "NO CARRIER";
};

constexpr std::size_t linesTotal = 4 << 20; // bytes per iteration of the line cases
constexpr const char* sampleText =
    "Bulletin 7 of the Lost Sector: the new hard disk is in and the file area is open ";

// Lines of 80 characters, each ended by CR LF as boards send them.
std::string eightyCharacterLines(std::size_t total) {
    const std::string line = std::string(sampleText).substr(0, 80) + "\r\n";
    std::string out;
    out.reserve(total + line.size());
    while (out.size() < total)
        out += line;
    return out;
}

// The same lines with a fifth of their bytes above 127, as line noise gives them.
std::string noisyLines(std::size_t total) {
    std::string out = eightyCharacterLines(total);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> high(128, 255);
    for (char& c : out)
        if (c != '\r' && c != '\n' && random() % 5 == 0) c = static_cast<char>(high(random));
    return out;
}

void runLines(benchmark::State& state, const std::string& text, bool fullScreen, bool noise,
              bool wholeLineSearch = false) {
    Bench bench(fullScreen, noise);
    for (auto _ : state) {
        if (wholeLineSearch)
            bench.takeSearchingWholeLine(text);
        else
            bench.take(text);
        state.PauseTiming();
        bench.newCapture();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Lines80(benchmark::State& state) {
    runLines(state, eightyCharacterLines(linesTotal), false, false);
}
BENCHMARK(BM_Lines80)->Unit(benchmark::kMillisecond);

void BM_NoisyLines80(benchmark::State& state) {
    runLines(state, noisyLines(linesTotal), false, true);
}
BENCHMARK(BM_NoisyLines80)->Unit(benchmark::kMillisecond);

void BM_Lines80WholeLineSearch(benchmark::State& state) {
    runLines(state, eightyCharacterLines(linesTotal), false, false, true);
}
BENCHMARK(BM_Lines80WholeLineSearch)->Unit(benchmark::kMillisecond);

void BM_NoisyLines80WholeLineSearch(benchmark::State& state) {
    runLines(state, noisyLines(linesTotal), false, true, true);
}
BENCHMARK(BM_NoisyLines80WholeLineSearch)->Unit(benchmark::kMillisecond);

// Not in the table: the same lines in the terminal view, drawn into the model.
void BM_Lines80TerminalView(benchmark::State& state) {
    runLines(state, eightyCharacterLines(linesTotal), true, false);
}
BENCHMARK(BM_Lines80TerminalView)->Unit(benchmark::kMillisecond);

std::string oneLine(std::size_t length) {
    std::string text;
    text.reserve(length);
    while (text.size() < length)
        text += sampleText;
    text.resize(length);
    return text;
}

// One line of the given length and no CR: the current line grows to it.
void runOneLine(benchmark::State& state, bool wholeLineSearch) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string text = oneLine(length);
    Bench bench;
    for (auto _ : state) {
        if (wholeLineSearch)
            bench.takeSearchingWholeLine(text);
        else
            bench.take(text);
        // The next line starts, as after the CR that the board never sends.
        bench.run.receive.lineBuffer.clear();
        bench.run.receive.rawLine.clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
}

void BM_OneLongLine(benchmark::State& state) {
    runOneLine(state, false);
}
BENCHMARK(BM_OneLongLine)->Arg(1 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// The anchor grows with the square of the line: 10 MB would take minutes.
void BM_OneLongLineWholeLineSearch(benchmark::State& state) {
    runOneLine(state, true);
}
BENCHMARK(BM_OneLongLineWholeLineSearch)->Arg(1 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
