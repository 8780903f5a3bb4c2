"""The batch as its own standard output, on an emulated DOS whose file
table is laid out as DOS 3.1-3.3 or DOS 4 and later lay it out.  The
shell's handle on the file outlives the program and, closed, writes the
size it has seen over the file's, as DOS does without SHARE: the batch
is whole only where the program wrote it through that handle's own open
file.  Where DOS gives no plain answer of which file a handle is open
on, the batch is created as on any other name.

    FRAMEWRI_COM=build/dos/FRAMEWRI.COM python3 -m unittest ownoutput_test
"""

import unittest

from startup_test import ANSWERS, BATCH, COM, DATA_END  # puts tools/ on the path
import dosemu  # noqa: E402

ALL = dosemu.TOP - dosemu.SEGMENT
ASKED = b"\r\nLast frame:\r\n\r\n"
DOS3, DOS4, DOSBOX = (3, 30), (4, 0), (5, 0)
# A batch longer than the dialogue, so that the shell's close cuts it.
LONG = ANSWERS.replace(b"\r\n3\r\n", b"\r\n100\r\n")
LONG_BATCH = b"\r\n".join(b"Vividw -g 3 -r CIRB%04d" % n for n in range(1, 101)) + b"\r\nDTA"


def run(stdout, present=(), append=False, version=DOS4, multiplex="both", answers=ANSWERS, counts=True):
    m = dosemu.Machine(COM, 386, ALL, answers, DATA_END, stdout=stdout, append=append,
                       present=present, version=version, multiplex=multiplex, counts=counts).run()
    return m


class OwnOutput(unittest.TestCase):
    def ran(self, m, status=0):
        self.assertIsNone(m.fault)
        self.assertEqual(m.status, status)
        self.assertEqual(bytes(m.err), b"")

    def test_the_batch_is_whole_on_either_file_table(self):
        # > makes the file empty; >> opens it at the end of what it held.
        for version in (DOS3, DOS4, DOSBOX):
            for append in (False, True):
                with self.subTest(version=version, append=append):
                    m = run(b"RUN.BAT", {b"RUN.BAT": b"old\r\n" * 300}, append, version, answers=LONG)
                    self.ran(m)
                    self.assertEqual(m.file(b"RUN.BAT"), LONG_BATCH)
                    self.assertEqual(bytes(m.out), b"", "the console")
                    self.assertNotIn(0x3C, [ax >> 8 for ax, _ in m.calls], "the batch created anew")

    def apart(self, m, log):
        """The batch in RUN.BAT, and the dialogue in standard output's file."""
        self.ran(m)
        self.assertEqual(m.file(b"RUN.BAT"), BATCH)
        self.assertTrue(m.file(log).endswith(ASKED), m.file(log)[-40:])

    def test_another_file_is_another_file(self):
        # LOG.TXT: another entry in RUN.BAT's sector of the root; OUT.BAT
        # too, its name ending as RUN.BAT's does; D:RUN.BAT: on each drive
        # the first file, the same sector, index and name.
        for log in (b"LOG.TXT", b"OUT.BAT", b"D:RUN.BAT"):
            for version in (DOS3, DOS4):
                with self.subTest(log=log, version=version):
                    self.apart(run(log, {b"RUN.BAT": b"old\r\n"}, version=version), log)

    def test_no_plain_answer_is_no_match(self):
        # DOSBox answers 1216h, not 1220h; DOS 2 has no file table to
        # give and DOS 3.0 lays its own out otherwise; an entry that shows
        # no handle on it is no handle's.  The batch is created: into
        # another file it is whole, and into standard output's own it is
        # cut by the shell's close, as on any DOS without the calls.
        dialogue = len(run(b"LOG.TXT").file(b"LOG.TXT"))
        for version, multiplex, counts in ((DOSBOX, "1216h", True), (DOS4, "none", True),
                                           ((2, 11), "both", True), ((3, 0), "both", True),
                                           (DOS4, "both", False), (DOS3, "both", False)):
            with self.subTest(version=version, multiplex=multiplex, counts=counts):
                self.apart(run(b"LOG.TXT", {b"RUN.BAT": b"old\r\n"}, version=version, multiplex=multiplex,
                               counts=counts), b"LOG.TXT")
                m = run(b"RUN.BAT", version=version, multiplex=multiplex, answers=LONG, counts=counts)
                self.ran(m)
                self.assertEqual(m.file(b"RUN.BAT"), LONG_BATCH[:dialogue])

    def test_a_device_as_standard_output_is_no_file(self):
        m = run(None, {b"RUN.BAT": b"old\r\n"})
        self.ran(m)
        self.assertEqual(m.file(b"RUN.BAT"), BATCH)
        self.assertTrue(m.out.endswith(ASKED))
        self.assertNotIn(0x45, [ax >> 8 for ax, _ in m.calls], "a dup of the console")


if __name__ == "__main__":
    unittest.main()
