#include "platform/fiber.h"

#include <cstdint>
#include <new>
#include <utility>

#include <cerrno>
#include <cstring>
#include <cxxabi.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define NROVER_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NROVER_FIBER_ASAN 1
#endif
#endif

#ifdef NROVER_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace nrover {

namespace {

// ASan keeps its own idea of which stack is running; it is told at each switch.
void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef NROVER_FIBER_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}
void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottom,
                  [[maybe_unused]] std::size_t* size) {
#ifdef NROVER_FIBER_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottom, size);
#endif
}

Fiber* running = nullptr;

// The C++ runtime keeps the exceptions being handled (and the count of those
// in flight) once per thread, as a chain through the handlers entered. A
// fiber that suspends inside a handler would have another fiber's handlers
// end its exception: each stack keeps a chain of its own, swapped in and out
// with the stack. Both runtimes of this platform lay it out so.
struct ExceptionChain {
    void* caught = nullptr;
    unsigned int uncaught = 0;
};
ExceptionChain& threadChain() {
    return *reinterpret_cast<ExceptionChain*>(abi::__cxa_get_globals());
}
} // namespace

struct Fiber::Context {
    std::function<void()> body;
    ucontext_t self{};
    ucontext_t caller{};
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
    void* stack = nullptr;
    std::size_t stackSize = 0;
    // The resumer's stack, as ASan last saw it, to switch back to.
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
    void* callerFakeStack = nullptr;
    bool ended = false;
    std::exception_ptr failure;
    ExceptionChain chain; // the fiber's own while it is not running

    static void entry(unsigned high, unsigned low) {
        const auto address = (static_cast<std::uintptr_t>(high) << 32) | low;
        auto* context = reinterpret_cast<Context*>(address);
        finishSwitch(nullptr, &context->callerBottom, &context->callerSize);
        try {
            context->body();
        } catch (...) {
            context->failure = std::current_exception();
        }
        context->ended = true;
        // The last switch away: this stack is never come back to.
        startSwitch(nullptr, context->callerBottom, context->callerSize);
        ::setcontext(&context->caller);
    }
};

Fiber::Fiber(std::function<void()> body) : context_(std::make_unique<Context>()) {
    Context& c = *context_;
    c.body = std::move(body);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#ifdef NROVER_FIBER_ASAN
    c.stackSize = stackBytes * 4; // the sanitizer's redzones take room
#else
    c.stackSize = stackBytes;
#endif
    c.mappingBytes = c.stackSize + page;
    c.mapping = ::mmap(nullptr, c.mappingBytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (c.mapping == MAP_FAILED) throw std::bad_alloc();
    // The lowest page is the guard: the stack grows down onto it.
    ::mprotect(c.mapping, page, PROT_NONE);
    c.stack = static_cast<char*>(c.mapping) + page;
    ::getcontext(&c.self);
    c.self.uc_stack.ss_sp = c.stack;
    c.self.uc_stack.ss_size = c.stackSize;
    c.self.uc_link = nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(&c);
    ::makecontext(&c.self, reinterpret_cast<void (*)()>(&Context::entry), 2,
                  static_cast<unsigned>(address >> 32),
                  static_cast<unsigned>(address & 0xffffffffu));
}

Fiber::~Fiber() {
    if (context_->mapping) ::munmap(context_->mapping, context_->mappingBytes);
}

bool Fiber::ended() const {
    return context_->ended;
}

Fiber* Fiber::current() {
    return running;
}

void Fiber::resume() {
    Context& c = *context_;
    Fiber* before = running;
    running = this;
    void* fakeStack = nullptr;
    std::swap(threadChain(), c.chain);
    startSwitch(&fakeStack, c.stack, c.stackSize);
    ::swapcontext(&c.caller, &c.self);
    finishSwitch(fakeStack, nullptr, nullptr);
    std::swap(threadChain(), c.chain);
    running = before;
    if (c.ended && c.failure) std::rethrow_exception(std::exchange(c.failure, nullptr));
}

void Fiber::suspend() {
    Fiber* self = running;
    if (!self) return;
    Context& c = *self->context_;
    startSwitch(&c.callerFakeStack, c.callerBottom, c.callerSize);
    ::swapcontext(&c.self, &c.caller);
    finishSwitch(c.callerFakeStack, &c.callerBottom, &c.callerSize);
}

} // namespace nrover
