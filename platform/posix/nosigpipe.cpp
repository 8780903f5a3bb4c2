/*
 * On a POSIX system a write to a pipe whose reader has gone raises SIGPIPE,
 * which would end Framewright as it finishes the console, before it writes
 * the batch, with a status that says nothing about the batch.  Ignored, such
 * a write fails like any other console write, which nobody is left to hear
 * of, and the batch is written all the same.  A write past the file size
 * limit (ulimit -f) raises SIGXFSZ, which would end it with no status of
 * its own; ignored, the write fails as on a full disk, and the batch keeps
 * what fitted, with status 255.  Set before main runs, so the program
 * itself stays free of platform code.
 */
#include <csignal>

namespace
{

const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR && std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;

} // namespace
