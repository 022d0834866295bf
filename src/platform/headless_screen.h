#pragma once
// The screen of a run without a terminal (cron, CI): the model is kept but
// never drawn, and each note is printed at once as one line of UTF-8 text.
#include "platform/text_screen.h"

#include <cstdio>

namespace nrover {

class HeadlessScreen : public TextScreen {
public:
    explicit HeadlessScreen(std::FILE* out = stdout) : out_(out) {}
    // The code-page-437 line as glyphs (control codes too), then "\n".
    void note(std::string_view line) override;
    // Nothing is ever drawn, so no frame is ever due.
    bool frameDue() override { return false; }

private:
    std::FILE* out_;
};

} // namespace nrover
