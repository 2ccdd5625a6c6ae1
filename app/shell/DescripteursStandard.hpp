#pragma once
// Standard input, output and error as the program's code and libraries expect them: open. A program
// started with one of them closed (`auralin 2>&-`, as some launchers start programs) gets 0, 1 or 2 for the
// next descriptor it opens: the signals' signalfd, an X or bus socket. What then writes to standard output or
// error writes into it, and the redirection of standard error to sdk.log (a dup2 onto 2) closes it without a
// word: with the signalfd gone, SIGTERM and SIGINT wait unread for good.

namespace Auralin {

// Opens /dev/null on each of 0, 1 and 2 that is closed, as daemons do. Once, first thing in `main`, before
// anything opens a descriptor. Without /dev/null (a bare chroot) nothing can stand in for them, and they stay
// closed.
void combleDescripteursStandard() noexcept;

} // namespace Auralin
