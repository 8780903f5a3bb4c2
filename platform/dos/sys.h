// The DOS function calls the runtime uses (int 21h), one function each.
// On DOS they are sys.cpp; host tests put a stand-in in their place.
#pragma once

namespace dosrt::sys
{

// Each returns -1 where DOS sets the carry flag (an error).
int create(const char *name);                       // 3Ch: create or truncate, normal attributes
int open(const char *name, int mode);               // 3Dh: 0 read, 1 write, 2 both
int close(int handle);                              // 3Eh
int read(int handle, void *buf, unsigned n);        // 3Fh: bytes read, 0 at the end
int write(int handle, const void *buf, unsigned n); // 40h: bytes written; fewer on a full disk
long seek(int handle, long offset, int whence);     // 42h: the new position
int commit(int handle);                             // 68h: write DOS's buffers for the handle
[[noreturn]] void exit(int status);                 // 4Ch

} // namespace dosrt::sys
