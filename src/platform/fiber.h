#pragma once
// A fiber: a function run on a stack of its own, which hands control back to
// whoever resumed it whenever it suspends, and goes on from there at the next
// resume. One thread, no preemption: a fiber runs until it suspends or ends.
// The stack has a guard page below it, so an overflow faults at once instead
// of writing over memory. An exception the function lets out is kept and
// thrown again by the resume that saw the end, on the resumer's own stack.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

namespace nrover {

class Fiber {
public:
    // The stack of each fiber; generous for libssh and libvterm, and only
    // the pages touched are ever made real.
    static constexpr std::size_t stackBytes = std::size_t{1} << 20;

    explicit Fiber(std::function<void()> body);
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    // Runs the fiber until it suspends or ends. Throws what the function let
    // out, when it ended that way. Not to be called from a fiber, nor once
    // it has ended.
    void resume();
    bool ended() const;
    // Called on a fiber's stack: back to the resume() that ran it.
    static void suspend();
    // The fiber running now, or null on the program's own stack.
    static Fiber* current();

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace nrover
