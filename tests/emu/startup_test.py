"""FRAMEWRI.COM's start-up, to its last instruction: on an 8086 and a
286 it refuses, with 8086 instructions only; on a 386 it goes on into
the dialogue; its memory check holds to the paragraph, with the stack and
every write inside the block; and a full disk keeps what fits, and
then the writes stop.

    FRAMEWRI_COM=build/dos/FRAMEWRI.COM python3 -m unittest startup_test

The link map is FRAMEWRI_COM's own, beside it (.map).
"""

import os
import sys
import unittest

# The emulated DOS is a machine beside the runners, in tools/.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "tools"))
import dosemu  # noqa: E402

COM = os.environ.get("FRAMEWRI_COM", "build/dos/FRAMEWRI.COM")
LAYOUT = dosemu.symbols(COM + ".map")
NEED = LAYOUT["__paras"]
ALL = dosemu.TOP - dosemu.SEGMENT

NO_MEMORY = b"Not enough memory\r\n"
NO_386 = b"Framewright needs an 80386 or later\r\n"
WELCOME = b"\r\nWelcome to Framewright"
NO_OPEN = b"\r\n\r\nUnable to open file./n"


ANSWERS = b"RUN.BAT\r\nVividw -g 3 -r\r\nDTA\r\nCIRB\r\n1\r\n3\r\n"
BATCH = b"Vividw -g 3 -r CIRB0001\r\nVividw -g 3 -r CIRB0002\r\nVividw -g 3 -r CIRB0003\r\nDTA"
# The stack the program is promised at the least, in bytes.
RESERVE = 2048


# Where the batch's least buffer ends, above the BSS: the stack may not
# reach below it.
DATA_END = LAYOUT["__bss_end"] + LAYOUT["__batch_least"]
# A batch longer than the largest buffer, frames 1 to 3000.
LONG = b"RUN.BAT\r\nVividw -g 3 -r\r\nDTA\r\nCIRB\r\n1\r\n3000\r\n"
LONG_BATCH = b"\r\n".join(b"Vividw -g 3 -r CIRB%04d" % n for n in range(1, 3001)) + b"\r\nDTA"


def run(cpu, paras, stdin=b"", disk=None, limit=5_000_000, info_fails=False, whole=False):
    return dosemu.Machine(COM, cpu, paras, stdin, DATA_END, disk, info_fails, whole).run(limit)


class Startup(unittest.TestCase):
    def ended(self, m, status, out, err):
        self.assertIsNone(m.fault)
        self.assertEqual(m.status, status)
        self.assertEqual(bytes(m.err), err, "standard error")
        if isinstance(out, tuple):
            self.assertTrue(m.out.startswith(out[0]) and m.out.endswith(out[1]), bytes(m.out[:80]))
        else:
            self.assertEqual(bytes(m.out), out, "standard output")

    def test_the_need_is_the_image_the_bss_the_least_buffer_and_the_stack_reserve_to_the_paragraph(self):
        wanted = DATA_END + LAYOUT["__stack_reserve"]
        self.assertGreaterEqual(NEED * 16, wanted)
        self.assertLess((NEED - 1) * 16, wanted)

    def test_below_a_386_a_message_and_status_9(self):
        for cpu in (8086, 286):
            for paras in (NEED, 0x1000, ALL):
                with self.subTest(cpu=cpu, paras=hex(paras)):
                    self.ended(run(cpu, paras), 9, b"", NO_386)

    def test_too_little_memory_is_status_8_on_any_cpu(self):
        for cpu in (8086, 286, 386):
            with self.subTest(cpu=cpu):
                self.ended(run(cpu, NEED - 1), 8, b"", NO_MEMORY)

    def test_enough_memory_runs_the_dialogue(self):
        # With input at its end the batch has no name, so status 1.
        for paras in (NEED, NEED + 1, 0x0FFF, 0x1000, 0x1001, 0x8001, ALL):
            with self.subTest(paras=hex(paras)):
                self.ended(run(386, paras), 1, (WELCOME, NO_OPEN), b"")

    def test_the_need_leaves_the_promised_stack(self):
        m = run(386, NEED, ANSWERS)
        self.ended(m, 0, (WELCOME, b"Last frame:\r\n\r\n"), b"")
        top, used = NEED * 16, NEED * 16 - m.lowest
        self.assertGreaterEqual(top - DATA_END, RESERVE, "the stack left above the least buffer")
        self.assertLess(used, RESERVE, "the run's deepest stack")

    def test_the_console_is_committed_before_the_batch_is_made(self):
        # DOS writes out a handle's buffers on 68h; the batch may be the
        # console's own file, whose later close must not write over it.
        m = run(386, ALL, ANSWERS)
        self.ended(m, 0, (WELCOME, b"Last frame:\r\n\r\n"), b"")
        self.assertEqual(m.file(b"RUN.BAT"), BATCH)
        create = m.calls.index(next(c for c in m.calls if c[0] >> 8 == 0x3C))
        before = m.calls[:create]
        last_write = max(i for i, (ax, bx) in enumerate(before) if ax >> 8 == 0x40 and bx == 1)
        self.assertIn((0x6800, 1), before[last_write:], "calls before the create: %s" % before[last_write:])

    def test_a_failed_device_word_is_no_device(self):
        m = run(386, ALL, ANSWERS, info_fails=True)
        self.ended(m, 0, (WELCOME, b"Last frame:\r\n\r\n"), b"")
        self.assertEqual(m.file(b"RUN.BAT"), BATCH)

    def test_every_format_is_read_as_the_program_is_built(self):
        # The run-time formatter stays out of the link: had a call gone to
        # it, its section would be kept.
        with open(COM + ".map") as f:
            kept = f.read().split("Linker script and memory map", 1)[1]
        self.assertNotIn("vformat", kept)

    def test_nul_as_standard_input_is_the_end(self):
        self.ended(run(386, ALL, dosemu.NUL_INPUT), 1, (WELCOME, NO_OPEN), b"")

    def test_every_write_but_the_last_is_a_whole_buffer(self):
        # The batch's buffer is what the block holds beyond the need, from
        # 4,096 bytes to 32 KiB and its spill; it goes to DOS in whole
        # sectors short of the spill, 3,584 bytes at the least, 32 KiB at
        # the most.  Every block writes the same batch.
        for paras, block in ((NEED, 3584), (NEED + 32, 4096), (0x0FFF, 32768), (ALL, 32768)):
            with self.subTest(paras=hex(paras)):
                m = run(386, paras, LONG, limit=50_000_000)
                self.ended(m, 0, (WELCOME, b"Last frame:\r\n\r\n"), b"")
                self.assertEqual(m.file(b"RUN.BAT"), LONG_BATCH)
                sizes = [asked for _, asked, _ in m.writes]
                self.assertEqual(sizes[:-1], [block] * (len(sizes) - 1))
                self.assertLessEqual(sizes[-1], block + 128)

    def test_a_full_disk_keeps_what_fits_and_then_stops(self):
        # A DOS that takes what fits of a write has filled the disk with
        # it; after one that took nothing, as MS-DOS takes nothing of a
        # write that does not fit whole, the rest goes in halves down to a
        # byte.  The disk ends within a block, at one's end, and at once.
        for disk in (40000, 32768, 1):
            for whole in (False, True):
                with self.subTest(disk=disk, whole=whole):
                    m = run(386, ALL, LONG, disk=disk, limit=50_000_000, whole=whole)
                    self.ended(m, 255, (WELCOME, b"Last frame:\r\n\r\n"), b"")
                    self.assertEqual(m.file(b"RUN.BAT"), LONG_BATCH[:disk])
                    short = next(i for i, (_, asked, taken) in enumerate(m.writes) if taken < asked)
                    after = m.writes[short:]
                    refused = [a for _, a, taken in after if taken == 0]
                    if after[0][2] == 0:
                        self.assertEqual(refused, sorted(set(refused), reverse=True),
                                         "writes after a refusal: %s" % after)
                        self.assertEqual(after[-1][1:], (1, 0), "the last write: %s" % after)
                        self.assertTrue(all(taken in (0, a) for _, a, taken in after), after)
                    else:
                        self.assertEqual(len(after), 1, "writes after the disk was full: %s" % after)


if __name__ == "__main__":
    unittest.main()
