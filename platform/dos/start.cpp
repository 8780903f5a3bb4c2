// What a DOS program needs around main: the start-up code, the formatted
// output calls, the exit, and the few functions a compiler may call on its
// own.
#include <cstdio>
#include <cstring>

#include "sys.h"

int
std::printf(const char *fmt, ...)
{
	::dosrt::va_list ap;
	__builtin_va_start(ap, fmt);
	int n = ::dosrt::vformat(::dosrt::out(), fmt, ap);
	__builtin_va_end(ap);
	return n;
}

int
std::fprintf(FILE *f, const char *fmt, ...)
{
	::dosrt::va_list ap;
	__builtin_va_start(ap, fmt);
	int n = ::dosrt::vformat(f, fmt, ap);
	__builtin_va_end(ap);
	return n;
}

// DOS loads a .COM at 100h with CS = DS = ES = SS and SP at the top of the
// segment.  The compiled code addresses its stack through ESP, so its upper
// half is cleared; then the BSS is zeroed, the streams and the arguments
// set up, and main's status handed to fw_exit, which ends through int 21h
// function 4Ch.  The linker script puts this first, at 100h.
asm(R"(
	.section .text.start, "ax"
	.globl _start
_start:
	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb
	calll	fw_start
	pushl	$fw_argv
	pushl	fw_argc
	calll	main
	pushl	%eax
	calll	fw_exit
	.text
)");

extern "C" {

void fw_start();
[[noreturn]] void fw_exit(int status);

// The words of the command tail, which DOS keeps at 80h in the program's
// segment: a length byte, then the text, ending in CR.
int fw_argc;
char *fw_argv[17];
char fw_tail[128];
static char fw_name[] = "";

void
fw_start()
{
	::dosrt::init();
	const auto *psp = reinterpret_cast<const unsigned char *>(0x80);
	unsigned n = psp[0] < 127 ? psp[0] : 127;
	for (unsigned i = 0; i < n; i++)
		fw_tail[i] = static_cast<char>(psp[1 + i]);
	fw_argv[fw_argc++] = fw_name;
	for (char *p = fw_tail; *p != '\0' && fw_argc < 16;) {
		while (*p == ' ' || *p == '\t' || *p == '\r')
			*p++ = '\0';
		if (*p == '\0')
			break;
		fw_argv[fw_argc++] = p;
		while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r')
			p++;
	}
}

// main has returned: standard output is written out and the open file
// closed, as C's exit does, and DOS is given main's status.
void
fw_exit(int status)
{
	::dosrt::finish();
	::dosrt::sys::exit(status);
}

// The string instructions do a copy or a search in one instruction each,
// which in DOSBox, as on a 386, beats a loop of compiled code by far.  DS
// and ES both address the program's one segment.
void *
memset(void *d, int c, std::size_t n)
{
	void *r = d;
	asm volatile("rep stosb" : "+D"(d), "+c"(n) : "a"(c) : "memory");
	return r;
}

void *
memcpy(void *d, const void *s, std::size_t n)
{
	void *r = d;
	asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(n) : : "memory");
	return r;
}

std::size_t
strlen(const char *s)
{
	const char *p = s;
	std::size_t left = ~std::size_t{0};
	asm volatile("repne scasb" : "+D"(p), "+c"(left) : "a"(0) : "memory", "cc");
	return ~left - 1;
}
}
