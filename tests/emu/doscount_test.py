"""bench/doscount.py held to the clocks Intel's 80386 Programmer's
Reference Manual gives in real mode (chapter 17), instruction by
instruction, and to DOSBox's normal core (an instruction a cycle, a rep
string instruction a cycle an iteration) on two small programs.

    python3 -m unittest doscount_test
"""

import os
import sys
import tempfile
import unittest

import capstone

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "..", "bench"))
import doscount  # noqa: E402

MD = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_16)
MD.detail = True

# (bytes, what they are, clocks, a taken transfer's extra or None, a rep iteration's clocks)
RULES = [
    ("89d8", "mov ax, bx", 2, None, 0),
    ("8b07", "mov ax, [bx]", 4, None, 0),
    ("8907", "mov [bx], ax", 2, None, 0),
    # Two registers in the address, a base and an index: a clock more.
    ("c7003412", "mov word [bx+si], 1234h", 3, None, 0),
    ("67c704013412", "mov word [ecx+eax], 1234h", 3, None, 0),
    ("66670fb7541204", "movzx edx, word [edx+edx+4]", 7, None, 0),
    ("0fb607", "movzx ax, byte [bx]", 6, None, 0),
    ("0fb600", "movzx ax, byte [bx+si]", 7, None, 0),
    # LEA reads no memory: 2 clocks, whatever the address.
    ("8d00", "lea ax, [bx+si]", 2, None, 0),
    ("66678d7c0102", "lea edi, [ecx+eax+2]", 2, None, 0),
    # CMP r/m, reg and r/m, imm read memory in 5; CMP reg, r/m in 6.
    ("3907", "cmp [bx], ax", 5, None, 0),
    ("833f05", "cmp word [bx], 5", 5, None, 0),
    ("3b07", "cmp ax, [bx]", 6, None, 0),
    ("39d8", "cmp ax, bx", 2, None, 0),
    ("8507", "test [bx], ax", 5, None, 0),
    ("0107", "add [bx], ax", 7, None, 0),
    ("0307", "add ax, [bx]", 6, None, 0),
    ("f7f3", "div bx", 22, None, 0),
    # MOVSX is no string instruction.
    ("660fbe07", "movsx eax, byte [bx]", 6, None, 0),
    ("a4", "movsb", 7, None, 0),
    ("f3a4", "rep movsb", 7, None, 4),
    ("f3aa", "rep stosb", 5, None, 5),
    ("f2ae", "repne scasb", 5, None, 8),
    ("7500", "jne", 3, 4, 0),
    ("e80000", "call", 7, 0, 0),
]


def com(code):
    """A .COM of these bytes, as a file."""
    f = tempfile.NamedTemporaryFile(suffix=".COM", delete=False)
    f.write(bytes.fromhex(code))
    f.close()
    return f.name


class Clocks(unittest.TestCase):
    def test_each_rule_as_the_manual_gives_it(self):
        for code, what, want, taken, each in RULES:
            with self.subTest(what):
                insn = next(MD.disasm(bytes.fromhex(code), 0x100))
                self.assertEqual(insn.size, len(code) // 2, "the bytes are one instruction")
                self.assertEqual(doscount.clocks(insn), (want, taken, each),
                                 insn.mnemonic + " " + insn.op_str)

    def test_whole_programs(self):
        # (code, what, DOSBox-normal cycles, 386 clocks)
        programs = [
            # mov cx, 5; mov si, 100h; mov di, 200h; rep movsb; mov ax, 4C00h; int 21h:
            # six instructions, the rep one a cycle each of its 5 iterations;
            # 2 + 2 + 2 + (7 + 4 * 5) + 2 + 37.
            ("b90500be0001bf0002f3a4b8004ccd21", "a rep", 10, 72),
            # mov cx, 3; again: dec cx; jnz again; mov ax, 4C00h; int 21h: the
            # jump taken twice, each 7 + m, m being dec's one byte.
            ("b90300" "49" "75fd" "b8004c" "cd21", "a loop", 9, 2 + 3 * 2 + 2 * 8 + 3 + 2 + 37),
        ]
        for code, what, normal, i386 in programs:
            with self.subTest(what):
                path = com(code)
                try:
                    c = doscount.Count(path, b"")
                finally:
                    os.unlink(path)
                self.assertEqual(c.machine.status, 0)
                self.assertEqual((sum(c.normal.values()), sum(c.i386.values())), (normal, i386))


if __name__ == "__main__":
    unittest.main()
