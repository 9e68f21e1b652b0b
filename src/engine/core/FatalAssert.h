#pragma once
// The assertion for broken data files. When ok is false it prints "ASSERT: <message>\n" on
// standard output and never returns. With a visible window it keeps pumping messages (the
// window stays responsive) until the window is closed, then exits with a failure status;
// headless (no pump installed, or TOLM_HEADLESS / SDL_VIDEODRIVER=offscreen in the
// environment) it exits at once with a failure status, so tests and CI never hang.
#include <string>

namespace Tolm {

void fatalAssert(bool ok, const std::string& message);

// The window layer installs its message pump here; it returns false once the window is gone.
using FatalAssertPump = bool (*)();
void setFatalAssertPump(FatalAssertPump pump);

}  // namespace Tolm
