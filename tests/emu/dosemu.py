"""FRAMEWRI.COM on an emulated CPU under an emulated DOS.

DOSBox has no CPU older than a 386 and gives a program the memory it
likes; here the CPU is an 8086, a 286 or a 386 and the memory block is
what a test says, to the paragraph.  Unicorn runs the instructions in
real mode; this file adds the older CPUs' FLAGS, refuses each instruction
a CPU lacks where it stands, and answers int 21h as DOS would.  Memory
above the program's block is a guard of a known pattern, and the stack
may not reach down into the program's image and BSS.
"""

import re

from unicorn import Uc, UcError, UC_ARCH_X86, UC_MODE_16, UC_HOOK_CODE, UC_HOOK_INTR
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_ESP,
                               UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS,
                               UC_X86_REG_SP, UC_X86_REG_IP, UC_X86_REG_EFLAGS)

SEGMENT = 0x1000          # where DOS puts the program's PSP
TOP = 0xA000              # the end of conventional memory, as a segment
GUARD = 0x100             # paragraphs of guard above the block
PATTERN = b"\xa5\x5a"
CARRY = 1
DIRECTION = 0x400
CONSOLE = 0x80 | 0x03     # a device: the console, standard input and output
NUL = 0x80 | 0x04         # a device: NUL
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0xF0, 0xF2, 0xF3}
ONLY_386 = {0x0F, 0x64, 0x65, 0x66, 0x67}             # two-byte opcodes, FS, GS, operand and address size
FROM_186 = {0x60, 0x61, 0x62, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0xC0, 0xC1, 0xC8, 0xC9}


def symbols(mapfile):
    """The linker's symbols in a GNU ld map: name to value."""
    found = {}
    with open(mapfile) as f:
        text = f.read()
    for m in re.finditer(r"^\s+0x([0-9a-f]+)\s+([A-Za-z_][A-Za-z0-9_]*)(?:\s|$)", text, re.M):
        found.setdefault(m.group(2), int(m.group(1), 16))
    return found


class Machine:
    """One run of a .COM: cpu is 8086, 286 or 386, paras the block's size
    in paragraphs, stdin the bytes of standard input (or NUL for the NUL
    device), disk how many bytes the disk takes before it is full; with
    info_fails, every 4400h call fails, with NUL's word left in DX."""

    def __init__(self, com, cpu, paras, stdin=b"", bss_end=None, disk=None, info_fails=False):
        self.cpu, self.stdin, self.bss_end, self.disk = cpu, stdin, bss_end, disk
        self.info_fails = info_fails
        self.calls = []             # (AX, BX) of every int 21h, in order
        self.lowest = 0x10000       # the lowest SP seen in the program's segment
        self.rank = {8086: 0, 286: 2, 386: 3}[cpu]
        self.out, self.err = bytearray(), bytearray()
        self.files, self.handles = {}, {}
        self.writes = []            # (handle, asked, taken) for every write to a file
        self.status = None
        self.fault = None
        self.pushed = False
        self.uc = uc = Uc(UC_ARCH_X86, UC_MODE_16)
        uc.mem_map(0, 0x100000)
        block_end = (SEGMENT + paras) * 16
        self.block = (SEGMENT * 16, block_end)
        psp = bytearray(0x100)
        psp[0:2] = b"\xcd\x20"
        psp[2:4] = (SEGMENT + paras).to_bytes(2, "little")
        with open(com, "rb") as f:
            uc.mem_write(SEGMENT * 16, bytes(psp) + f.read())
        for reg in (UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS):
            uc.reg_write(reg, SEGMENT)
        # DOS puts SP at FFFEh with a zero word there, whatever the block.
        # What DOS leaves in ESP's upper half and in the direction flag is
        # not to be relied on; here both are set, where DOSBox clears them.
        uc.reg_write(UC_X86_REG_ESP, 0x5A5A0000 | 0xFFFE)
        uc.reg_write(UC_X86_REG_EFLAGS, uc.reg_read(UC_X86_REG_EFLAGS) | DIRECTION)
        uc.mem_write(SEGMENT * 16 + 0xFFFE, b"\0\0")
        # The guard goes in last: DOS's own word may lie above the block.
        uc.mem_write(block_end, PATTERN * (GUARD * 8))
        uc.hook_add(UC_HOOK_INTR, self._interrupt)
        # A 386 with its stack unwatched needs no look at each instruction,
        # which leaves the run as the counter of bench/doscount.py sees it.
        if self.rank < 3 or bss_end is not None:
            uc.hook_add(UC_HOOK_CODE, self._instruction)

    def run(self, limit=5_000_000):
        """Runs to the program's end, or to limit instructions (0: none)."""
        try:
            self.uc.emu_start(0x100, 0xFFFFF, timeout=60_000_000, count=limit)
        except UcError as e:
            if self.fault is None:
                self.fault = "the CPU stopped: %s at %04x" % (e, self.uc.reg_read(UC_X86_REG_IP))
        if self.fault is None and self.status is None:
            self.fault = "did not end within %d instructions" % limit if limit else "did not end"
        guard = bytes(self.uc.mem_read(self.block[1], GUARD * 16))
        if self.fault is None and guard != PATTERN * (GUARD * 8):
            self.fault = "memory above the block was written"
        return self

    def _stop(self, why):
        if self.fault is None:
            self.fault = why
        self.uc.emu_stop()

    def _instruction(self, uc, address, size, _):
        if self.pushed:
            # The word PUSHF left: bits 12-15 set on an 8086 or 186,
            # clear on a 286 in real mode.
            self.pushed = False
            at = uc.reg_read(UC_X86_REG_SS) * 16 + uc.reg_read(UC_X86_REG_SP)
            word = int.from_bytes(uc.mem_read(at, 2), "little")
            word = word | 0xF000 if self.cpu == 8086 else word & 0x0FFF
            uc.mem_write(at, word.to_bytes(2, "little"))
        code = bytes(uc.mem_read(address, 4))
        i = 0
        while code[i] in PREFIXES and i < 3:
            i += 1
        op = code[i]
        if self.rank < 3 and op in ONLY_386:
            return self._stop("an 80386 instruction at %04x on the %d: %s" % (address & 0xFFFF, self.cpu, code.hex()))
        if self.rank < 2 and op in FROM_186:
            return self._stop("an 80186 instruction at %04x on the 8086: %s" % (address & 0xFFFF, code.hex()))
        if self.rank < 3 and op == 0x9C:
            self.pushed = True
        sp = uc.reg_read(UC_X86_REG_SP)
        if uc.reg_read(UC_X86_REG_SS) == SEGMENT:
            self.lowest = min(self.lowest, sp)
        if self.bss_end is not None and uc.reg_read(UC_X86_REG_SS) == SEGMENT and sp < self.bss_end:
            return self._stop("the stack reached the program's data: SP %04x" % sp)
        return None

    def _carry(self, on):
        uc = self.uc
        flags = uc.reg_read(UC_X86_REG_EFLAGS)
        uc.reg_write(UC_X86_REG_EFLAGS, flags | CARRY if on else flags & ~CARRY)

    def _fail(self, code):
        self.uc.reg_write(UC_X86_REG_AX, code)
        self._carry(True)

    def _ok(self, ax):
        self.uc.reg_write(UC_X86_REG_AX, ax)
        self._carry(False)

    def _interrupt(self, uc, number, _):
        if number != 0x21:
            return self._stop("int %02xh" % number)
        # What DOS pushes on the caller's stack, its flags and return and
        # then the registers, must fit in the block.
        ss, sp = uc.reg_read(UC_X86_REG_SS), uc.reg_read(UC_X86_REG_SP)
        low = ss * 16 + sp - 24
        if low < self.block[0] or ss * 16 + sp > self.block[1]:
            return self._stop("int 21h with the stack outside the block: SS:SP %04x:%04x" % (ss, sp))
        ax, bx, cx, dx = (uc.reg_read(r) for r in (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX))
        ds = uc.reg_read(UC_X86_REG_DS)
        ah = ax >> 8
        self.calls.append((ax, bx))
        if ah == 0x4C:
            self.status = ax & 0xFF
            return uc.emu_stop()
        if ah == 0x40:
            return self._write(bx, bytes(uc.mem_read(ds * 16 + dx, cx)))
        if ah == 0x3F:
            return self._read(bx, cx, ds * 16 + dx)
        if ah == 0x3C:
            if cx != 0:
                # DOSBox takes no attribute from CX; DOS would make the
                # batch read-only, hidden or a system file.
                return self._stop("a file created with attributes %02xh" % cx)
            name = bytes(uc.mem_read(ds * 16 + dx, 128)).split(b"\0")[0]
            if not name:
                return self._fail(3)
            handle = 5 + len(self.handles)
            self.files[name] = bytearray()
            self.handles[handle] = [name, 0]
            return self._ok(handle)
        if ah == 0x3E:
            return self._ok(0) if self.handles.pop(bx, None) or bx < 5 else self._fail(6)
        if ah == 0x42:
            return self._seek(bx, ax & 0xFF, (cx << 16) | dx)
        if ax == 0x4400 and self.info_fails:
            # An error code in AX; DX holds what it held, here NUL's word.
            uc.reg_write(UC_X86_REG_DX, NUL)
            return self._fail(6)
        if ax == 0x4400:
            info = (NUL if self.stdin is NUL else CONSOLE) if bx == 0 else CONSOLE if bx < 5 else 0
            uc.reg_write(UC_X86_REG_DX, info)
            # DOS gives the word in DX alone.
            return self._ok(0xBAD0)
        if ah == 0x68:
            return self._ok(0)
        return self._stop("int 21h function %04xh" % ax)

    def _write(self, handle, data):
        if handle in (1, 2):
            (self.out if handle == 1 else self.err).extend(data)
            return self._ok(len(data))
        if handle not in self.handles:
            return self._fail(6)
        name, pos = self.handles[handle]
        taken = len(data) if self.disk is None else max(0, min(len(data), self.disk - pos))
        self.writes.append((handle, len(data), taken))
        self.files[name][pos:pos + taken] = data[:taken]
        self.handles[handle][1] = pos + taken
        return self._ok(taken)

    def _read(self, handle, count, at):
        if handle != 0:
            return self._fail(6)
        if self.stdin is NUL:
            self.uc.mem_write(at, bytes(count))
            return self._ok(count)
        data, self.stdin = self.stdin[:count], self.stdin[count:]
        self.uc.mem_write(at, data)
        return self._ok(len(data))

    def _seek(self, handle, whence, offset):
        if handle < 5:
            return self._ok(0)
        if handle not in self.handles:
            return self._fail(6)
        name, pos = self.handles[handle]
        base = (0, pos, len(self.files[name]))[whence]
        pos = (base + offset) & 0xFFFFFFFF
        self.handles[handle][1] = pos
        self.uc.reg_write(UC_X86_REG_DX, pos >> 16)
        return self._ok(pos & 0xFFFF)
