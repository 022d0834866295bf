/*
 * Queues what the board says with its due times and hands it out as the caller's clock reaches
 * them. After connect, receive and transferDone, collect() moves the board's new events to the end
 * of out_, and toCaller() takes them from the front. Once hungUp_ is set, input is ignored and
 * nothing more comes out.
 */
#include "sim/board_call.h"

#include <utility>

namespace nrover::sim {

BoardCall::BoardCall(SimBoard& board, std::int64_t nowMs, TransferHook onTransfer)
    : board_(board), onTransfer_(std::move(onTransfer)) {
    board_.connect(nowMs);
    collect();
}

BoardCall::~BoardCall() {
    if (board_.inCall()) board_.lineCut();
}

void BoardCall::collect() {
    for (auto& event : board_.takeOutput())
        out_.push_back(std::move(event));
}

void BoardCall::fromCaller(std::string_view bytes, std::int64_t nowMs) {
    if (hungUp_) return;
    board_.receive(bytes, nowMs);
    collect();
}

std::string BoardCall::toCaller(std::int64_t nowMs) {
    std::string out;
    while (!hungUp_ && !out_.empty() && out_.front().atMs <= nowMs) {
        LineEvent& front = out_.front();
        switch (front.kind) {
        case LineEvent::Kind::text:
            out += front.bytes;
            out_.pop_front();
            break;
        case LineEvent::Kind::carrierDrop:
            out_.clear();
            hungUp_ = true;
            break;
        case LineEvent::Kind::transfer: {
            if (!out.empty()) return out; // what came before goes out first
            TransferRequest request = std::move(front.transfer);
            out_.pop_front();
            std::int64_t endMs = onTransfer_ ? onTransfer_(request) : nowMs;
            // The hook may report an end earlier than nowMs. The later of the two is passed on, so
            // the board's time does not go back.
            board_.transferDone(std::max(endMs, nowMs));
            collect();
            break;
        }
        }
    }
    return out;
}

std::optional<std::int64_t> BoardCall::nextEventMs() const {
    if (hungUp_ || out_.empty()) return std::nullopt;
    return out_.front().atMs;
}

void BoardCall::callerGone() {
    if (board_.inCall()) board_.lineCut();
    out_.clear();
    hungUp_ = true;
}

} // namespace nrover::sim
