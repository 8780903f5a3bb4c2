// The DOS function calls the runtime uses (int 21h), one function each.
// On DOS they are sys.cpp; host tests put a stand-in in their place.
#pragma once

namespace dosrt::sys
{

// Calls int 21h with AX, BX, CX and DX as the function takes them; DS
// addresses the program's one segment.  Returns AX, or -1 where DOS sets
// the carry flag (an error); *dx_out, when given, gets DX back.
int call(unsigned ax, unsigned bx, unsigned cx, unsigned dx, unsigned *dx_out = nullptr);
// The offset of p in the program's segment, as DX and the like take it.
unsigned near(const void *p);

// Each returns -1 where DOS sets the carry flag.
int create(const char *name);                       // 3Ch: create or truncate, normal attributes
int open(const char *name);                         // 3D00h: open an existing file for reading
int dup(int handle);                                // 45h: a second handle on the same open file
int close(int handle);                              // 3Eh
int read(int handle, void *buf, unsigned n);        // 3Fh: bytes read, 0 at the end
int write(int handle, const void *buf, unsigned n); // 40h: bytes written; fewer on a full disk;
                                                    // 0 bytes cut the file where the handle stands
long seek(int handle, long offset, int whence);     // 42h: the new position
int info(int handle);                               // 4400h: the device information word
int commit(int handle);                             // 68h: write DOS's buffers for the handle
[[noreturn]] void exit(int status);                 // 4Ch

// The memory of the program's block beyond what it needs for its image,
// its BSS and its stack: its start, and in *n its bytes, kFileBuf or more.
unsigned char *spare(unsigned *n);

// Whether handles a and b are open on one file: two entries of DOS's
// file table that name one directory entry on one drive (int 2Fh 1220h
// and 1216h, which DOS 3.1 and later, FreeDOS among them, answer, each
// entry read where the running DOS, as 30h gives its version, keeps it).
// False wherever DOS gives no plain answer.
bool samefile(int a, int b);

// Bits of the device information word.
constexpr int kDevice = 0x80; // a device, not a file
constexpr int kNul = 0x04;    // with kDevice: the NUL device

} // namespace dosrt::sys
