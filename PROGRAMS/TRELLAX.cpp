/*
 * Framewright asks for a tracer command, a final processing command, the
 * prefix of the per-frame trace files and a range of frames, and writes the
 * DOS batch file that renders a ray-traced animation one frame at a time and
 * then assembles it.  It runs nothing itself; the batch is run later.
 */

#include <cstdint>
#include <cstdio>

/*
 * The fields are fixed and small, as a DOS tool's were; each holds one byte
 * less than its size, for the terminating zero.
 */
static char batname[13];  /* the batch file: an 8.3 DOS name */
static char trace[40];    /* tracer and its options */
static char final[100];   /* last line of the batch */
static char fname[5];     /* four-character trace-file prefix */
static std::int16_t f;    /* first frame */
static std::int16_t l;    /* last frame */
static std::int16_t curf; /* frame whose line is being written */
static std::FILE *fp;     /* the batch while it is open */

/*
 * The batch is opened in binary mode and gets its CR LF from here, so every
 * build writes the same bytes and none doubles the CR.  The console stays
 * in text mode, so its line breaks are the platform's own: LF, or CR LF on
 * Windows and DOS.
 */
#define EOL "\r\n"

static void readline(char *buf, std::size_t size, std::FILE *in);
static void readnum(std::int16_t *num, std::FILE *in);
static void theframe();

int
main()
{
	std::printf("\nWelcome to Framewright, by the Framewright authors.");
	std::printf("\nPlease use this program to help your art.");
	std::printf("\nCopyright (c) 2026 the Framewright authors.");
	std::printf("\n\nPlease input your file prefix name now.");
	std::printf("\nPlease note, only four characters please.");
	std::printf("\nWhat is the bat to be called?(include the .bat)\n");
	readline(batname, sizeof batname, stdin);
	std::printf("\n\nNow, I need the name and command options");
	std::printf(" you want for your tracer.(ie. Vividw -g 3 -r");
	std::printf("\nName and commands:");
	readline(trace, sizeof trace, stdin);
	std::printf("\nPlease type in any final processing commands now\n");
	std::printf("(ie. DTA *.TGA /ff /r8 /s50 /obobyohed.fli)\n");
	std::printf("Commands:");
	readline(final, sizeof final, stdin);
	std::printf("\nNow I need the begining four characters of your trace files");
	std::printf("\n(ie. CIRB for CIRB0001.V - CIRB0002.V)");
	std::printf("\n\nFilename:");
	readline(fname, sizeof fname, stdin);
	std::printf("\nNow the first and last frames in the animation you want run.");
	std::printf("\nFirst frame:");
	readnum(&f, stdin);
	std::printf("\nLast frame:");
	readnum(&l, stdin);
	/*
	 * Nothing more is read.  Seeking to where the reads stopped gives what
	 * the stream read ahead back to a seekable input, for whoever reads it
	 * next; a pipe cannot take it back.
	 */
	std::fseek(stdin, 0, SEEK_CUR);
	std::printf("\n\n");
	/*
	 * The console is done before the batch begins: standard output may be
	 * the batch's own file, and its line breaks must not land in the batch.
	 */
	std::fflush(stdout);

	if ((fp = std::fopen(batname, "wb")) == nullptr) {
		std::printf("Unable to open file./n");
		return 1;
	}
	std::fprintf(fp, "%s %s%04d", trace, fname, f);
	for (curf = f; curf < l;)
		theframe();
	std::fprintf(fp, EOL "%s", final);

	/* A buffered write can fail as late as the close; only the close tells. */
	return std::fclose(fp) == 0 ? 0 : 255;
}

static void
theframe()
{
	curf++;
	std::fprintf(fp, EOL "%s %s%04d", trace, fname, curf);
}

/*
 * Reads one line into buf, after showing whatever prompt is pending.  The
 * line feed ends the line and every carriage return is dropped; what does not
 * fit is read and thrown away, so the next answer still starts on the next
 * line.  At end of input with nothing read, buf keeps what it held.
 */
static void
readline(char *buf, std::size_t size, std::FILE *in)
{
	std::size_t n = 0;
	bool any = false;
	int c;

	std::fflush(stdout);
	while ((c = std::getc(in)) != EOF && c != '\n') {
		any = true;
		if (c != '\r' && n + 1 < size)
			buf[n++] = static_cast<char>(c);
	}
	if (c == EOF && !any)
		return;
	buf[n] = '\0';
}

/*
 * Reads a number as "%d" does, after showing whatever prompt is pending:
 * white space skipped, an optional sign, then digits, the first character
 * that cannot belong to the number left unread.  Without a digit, *num keeps
 * what it held.  A number outside -32768..32767 is capped to the nearer end;
 * the sum stops growing once it is past the range, so no digit string can
 * overflow it.
 */
static void
readnum(std::int16_t *num, std::FILE *in)
{
	long n = 0;
	bool neg = false;
	bool digits = false;
	int c;

	std::fflush(stdout);
	do
		c = std::getc(in);
	while (c == ' ' || (c >= '\t' && c <= '\r'));
	if (c == '+' || c == '-') {
		neg = c == '-';
		c = std::getc(in);
	}
	for (; c >= '0' && c <= '9'; c = std::getc(in)) {
		digits = true;
		if (n <= 32768)
			n = n * 10 + (c - '0');
	}
	if (c != EOF)
		std::ungetc(c, in);
	if (!digits)
		return;
	if (neg)
		n = -n;
	*num = static_cast<std::int16_t>(n < -32768 ? -32768 : n > 32767 ? 32767 : n);
}
