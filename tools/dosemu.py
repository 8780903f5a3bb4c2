"""FRAMEWRI.COM on an emulated CPU under an emulated DOS.

DOSBox has no CPU older than a 386 and gives a program the memory it
likes; here the CPU is an 8086, a 286 or a 386 and the memory block is
what a test says, to the paragraph.  Unicorn runs the instructions in
real mode; this file adds the older CPUs' FLAGS, refuses each instruction
a CPU lacks where it stands, and answers int 21h as DOS would, with a file
table that int 2Fh's 1220h and 1216h show, laid out as DOS 3.1-3.3 or as
DOS 4 and later lay it out.  Memory above the program's block is a guard
of a known pattern, and the stack may not reach down below data_end, into
the program's image, its BSS and the least buffer of its batch.
"""

import re

from unicorn import Uc, UcError, UC_ARCH_X86, UC_MODE_16, UC_HOOK_CODE, UC_HOOK_INTR
from unicorn.x86_const import (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_ESP,
                               UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS,
                               UC_X86_REG_SP, UC_X86_REG_IP, UC_X86_REG_DI, UC_X86_REG_EFLAGS)

SEGMENT = 0x1000          # where DOS puts the program's PSP
TOP = 0xA000              # the end of conventional memory, as a segment
GUARD = 0x100             # paragraphs of guard above the block
PATTERN = b"\xa5\x5a"
CARRY = 1
DIRECTION = 0x400
DEVICE = 0x80             # the device word's bit for a device, not a file
CONSOLE = DEVICE | 0x03   # a device: the console, standard input and output
NUL = DEVICE | 0x04       # a device: NUL
NUL_INPUT = object()      # standard input on the NUL device, as Machine's stdin
HANDLES = 20              # the program's handle table, at 18h in its PSP
TABLE = 0x0800            # the segment of DOS's file table
UNUSED = 0xFF             # a handle table byte that names no entry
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


class Entry:
    """An entry of DOS's file table: an open file or device, with the
    handles on it, where it stands, and the size it has seen."""

    def __init__(self, name, info, pos=0, size=0, slot=0):
        self.name, self.info, self.pos, self.size = name, info, pos, size
        self.slot = slot            # the directory entry's number on its drive
        self.users = 1


class Machine:
    """One run of a .COM: cpu is 8086, 286 or 386, paras the block's size
    in paragraphs, stdin the bytes of standard input (or NUL_INPUT for the
    NUL device), disk how many bytes the disk takes before it is full (whole:
    a write that does not fit whole takes nothing, as MS-DOS's); with
    info_fails, every 4400h call fails, with NUL's word left in DX.

    Standard output is the console, or the file stdout names (b"RUN.BAT",
    b"D:LOG.TXT"), opened by the shell as > makes it, empty, or as >>
    does, at the end of what present gave it; present holds the files
    that are there before the run.  version is what 30h says; multiplex
    which of int 2Fh's 1220h and 1216h DOS answers ("both", "1216h" as
    DOSBox, or "none"); without counts, the file table's entries show no
    handles on them, as a DOS that keeps no counts there."""

    def __init__(self, com, cpu, paras, stdin=b"", data_end=None, disk=None, info_fails=False,
                 whole=False, stdout=None, append=False, present=(), version=(5, 0), multiplex="both",
                 counts=True):
        self.cpu, self.stdin, self.data_end, self.disk = cpu, stdin, data_end, disk
        self.info_fails, self.whole = info_fails, whole
        self.version, self.multiplex, self.counts = version, multiplex, counts
        self.calls = []             # (AX, BX) of every int 21h, in order
        self.lowest = 0x10000       # the lowest SP seen in the program's segment
        self.rank = {8086: 0, 286: 2, 386: 3}[cpu]
        self.out, self.err = bytearray(), bytearray()
        self.files, self.slots = {}, {}
        for name, data in dict(present).items():
            self._make(name, data)
        self.writes = []            # (handle, asked, taken) for every write to a file
        self.status = None
        self.fault = None
        self.pushed = False
        self.uc = uc = Uc(UC_ARCH_X86, UC_MODE_16)
        uc.mem_map(0, 0x100000)
        # The interrupt vectors, none of them 0:0.
        uc.mem_write(0, b"\x53\xff\x00\xf0" * 256)
        block_end = (SEGMENT + paras) * 16
        self.block = (SEGMENT * 16, block_end)
        psp = bytearray(0x100)
        psp[0:2] = b"\xcd\x20"
        psp[2:4] = (SEGMENT + paras).to_bytes(2, "little")
        # As DOS opens them at its start: handles 0 to 2 on the console's
        # one entry, 3 on AUX's and 4 on PRN's, so that a handle's number
        # and its entry's are not the same.
        psp[0x18:0x18 + HANDLES] = bytes([1, 1, 1, 0, 2]) + bytes([UNUSED]) * (HANDLES - 5)
        with open(com, "rb") as f:
            uc.mem_write(SEGMENT * 16, bytes(psp) + f.read())
        # The entries DOS made at its start, AUX's, the console's and PRN's,
        # and the one the shell opened for standard output's file.
        self.table = [Entry(b"AUX", DEVICE), Entry(b"CON", CONSOLE), Entry(b"PRN", DEVICE | 0x20)]
        self.table[1].users = 3
        self.shell = None
        if stdout is not None:
            key = self._key(stdout)
            if not append or key not in self.files:
                self._make(stdout, b"")
            size = len(self.files[key]) if append else 0
            self.shell = Entry(key, self.drive(key), size, size, self.slots[key])
            self.shell.users = 2    # the shell's own handle outlives the run
            self.table.append(self.shell)
            self._jft(1, len(self.table) - 1)
            self.table[1].users -= 1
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
        if self.rank < 3 or data_end is not None:
            uc.hook_add(UC_HOOK_CODE, self._instruction)

    @staticmethod
    def _key(name):
        """A name as the disk holds it: with its drive, C: by default."""
        return name if name[1:2] == b":" else b"C:" + name

    @staticmethod
    def drive(key):
        """A file's device word: its drive, A: as 0."""
        return key[0] - ord("A")

    def file(self, name):
        """What the disk holds under name, or None."""
        data = self.files.get(self._key(name))
        return None if data is None else bytes(data)

    def _make(self, name, data):
        key = self._key(name)
        if key not in self.files:
            self.slots[key] = sum(k[:2] == key[:2] for k in self.slots)
        self.files[key] = bytearray(data)
        return key

    def run(self, limit=5_000_000):
        """Runs to the program's end, or to limit instructions (0: none)."""
        try:
            self.uc.emu_start(0x100, 0xFFFFF, timeout=60_000_000, count=limit)
        except UcError as e:
            if self.fault is None:
                self.fault = "the CPU stopped: %s at %04x" % (e, self.uc.reg_read(UC_X86_REG_IP))
        if self.fault is None and self.status is None:
            self.fault = "did not end within %d instructions" % limit if limit else "did not end"
        # The shell's handle on standard output's file closes after the
        # program: as a DOS without SHARE does, it writes the size it has
        # seen over the file's.
        if self.shell is not None and self.status is not None:
            data = self.files[self.shell.name]
            self.files[self.shell.name] = (data + bytes(self.shell.size))[:self.shell.size]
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
            return self._stop("an 80386 instruction at %04x on the %d: %s" %
                              (address & 0xFFFF, self.cpu, code.hex()))
        if self.rank < 2 and op in FROM_186:
            return self._stop("an 80186 instruction at %04x on the 8086: %s" % (address & 0xFFFF, code.hex()))
        if self.rank < 3 and op == 0x9C:
            self.pushed = True
        sp = uc.reg_read(UC_X86_REG_SP)
        if uc.reg_read(UC_X86_REG_SS) == SEGMENT:
            self.lowest = min(self.lowest, sp)
        if self.data_end is not None and uc.reg_read(UC_X86_REG_SS) == SEGMENT and sp < self.data_end:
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
        if number == 0x2F:
            return self._multiplex()
        if number != 0x21:
            return self._stop("int %02xh" % number)
        # What DOS pushes on the caller's stack, its flags and return and
        # then the registers, must fit in the block.
        ss, sp = uc.reg_read(UC_X86_REG_SS), uc.reg_read(UC_X86_REG_SP)
        low = ss * 16 + sp - 24
        if low < self.block[0] or ss * 16 + sp > self.block[1]:
            return self._stop("int 21h with the stack outside the block: SS:SP %04x:%04x" % (ss, sp))
        ax, bx, cx, dx = (uc.reg_read(r)
                          for r in (UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX))
        self.calls.append((ax, bx))
        call = self.CALLS.get(ax >> 8)
        if call is None or (ax >> 8 == 0x44 and ax != 0x4400):
            return self._stop("int 21h function %04xh" % ax)
        answer, on_handle = call
        if not on_handle:
            return answer(self, ax, bx, cx, dx)
        entry = self._entry(bx)
        if entry is None:
            return self._fail(6)
        return answer(self, ax, bx, cx, dx, entry)

    # Int 21h's functions, as DOS answers them: each takes AX, BX, CX and
    # DX, and those on a handle BX its file table entry too (error 6
    # where BX is none).
    def _exit(self, ax, bx, cx, dx):
        self.status = ax & 0xFF
        return self.uc.emu_stop()

    def _version(self, ax, bx, cx, dx):
        major, minor = self.version
        self.uc.reg_write(UC_X86_REG_BX, 0xFF00)
        self.uc.reg_write(UC_X86_REG_CX, 0)
        return self._ok(minor << 8 | major)

    def _create_or_open(self, ax, bx, cx, dx):
        uc, ah = self.uc, ax >> 8
        name = bytes(uc.mem_read(self._ds() + dx, 128)).split(b"\0")[0]
        if ah == 0x3C and cx != 0:
            # DOSBox takes no attribute from CX; DOS would make the
            # batch read-only, hidden or a system file.
            return self._stop("a file created with attributes %02xh" % cx)
        if ah == 0x3D and (ax & 0xFF) != 0:
            return self._stop("a file opened in mode %02xh" % (ax & 0xFF))
        if not name or (ah == 0x3D and self._key(name) not in self.files):
            return self._fail(2 if name else 3)
        key = self._make(name, b"") if ah == 0x3C else self._key(name)
        return self._handle(Entry(key, self.drive(key), slot=self.slots[key]))

    def _dup(self, ax, bx, cx, dx, entry):
        entry.users += 1
        return self._handle(entry)

    def _close(self, ax, bx, cx, dx, entry):
        entry.users -= 1
        self._jft(bx, UNUSED)
        return self._ok(0)

    def _info(self, ax, bx, cx, dx, entry):
        if self.info_fails:
            # An error code in AX; DX holds what it held, here NUL's word.
            self.uc.reg_write(UC_X86_REG_DX, NUL)
            return self._fail(6)
        info = NUL if bx == 0 and self.stdin is NUL_INPUT else entry.info
        self.uc.reg_write(UC_X86_REG_DX, info)
        # DOS gives the word in DX alone.
        return self._ok(0xBAD0)

    def _commit(self, ax, bx, cx, dx):
        return self._ok(0)

    def _ds(self):
        return self.uc.reg_read(UC_X86_REG_DS) * 16

    # The program's handle table, in its PSP, and DOS's file table.
    def _jft(self, handle, index=None):
        at = SEGMENT * 16 + 0x18 + handle
        if index is not None:
            self.uc.mem_write(at, bytes([index]))
        return self.uc.mem_read(at, 1)[0]

    def _entry(self, handle):
        index = self._jft(handle) if 0 <= handle < HANDLES else UNUSED
        return None if index == UNUSED else self.table[index]

    def _handle(self, entry):
        if entry not in self.table:
            self.table.append(entry)
        handle = next((h for h in range(HANDLES) if self._jft(h) == UNUSED), None)
        if handle is None:
            return self._fail(4)
        self._jft(handle, self.table.index(entry))
        return self._ok(handle)

    def _entrysize(self):
        """The bytes of a file table entry: DOS 4 made it longer."""
        return 0x3B if self.version[0] >= 4 else 0x35

    def _layout(self, entry):
        """An entry's bytes as DOS keeps them: its handles, its device
        word, its size and position, and the directory entry it was
        opened by (sector, index, name), from 1Bh in DOS 4 and later,
        from 1Dh in DOS 3, where the last cluster read comes first."""
        if entry.info & DEVICE:
            fcb, sector, index = entry.name.ljust(11), 0, 0
        else:
            base, _, ext = entry.name[2:].partition(b".")
            fcb = base.ljust(8) + ext.ljust(3)
            sector, index = 0x40 + entry.slot // 16, entry.slot % 16
        last = 0 if entry.pos == 0 else 2 + (entry.pos - 1) // 512
        e = bytearray(self._entrysize())
        e[0:2] = (entry.users if self.counts else 0).to_bytes(2, "little")
        e[5:7] = entry.info.to_bytes(2, "little")
        e[0x11:0x15] = entry.size.to_bytes(4, "little")
        e[0x15:0x19] = entry.pos.to_bytes(4, "little")
        if self.version[0] >= 4:
            e[0x1B:0x1F] = sector.to_bytes(4, "little")
        else:
            e[0x1B:0x1D] = last.to_bytes(2, "little")
            e[0x1D:0x1F] = sector.to_bytes(2, "little")
        e[0x1F] = index
        e[0x20:0x2B] = fcb
        return e

    def _multiplex(self):
        """Int 2Fh: 1220h gives the handle's byte in the handle table, 1216h
        the file table's entry, each in ES:DI; a DOS without the call
        leaves every register and the carry as they were."""
        uc = self.uc
        ax, bx = uc.reg_read(UC_X86_REG_AX), uc.reg_read(UC_X86_REG_BX)
        answered = {"both": (0x1220, 0x1216), "1216h": (0x1216,), "none": ()}[self.multiplex]
        if ax not in answered:
            return None
        if ax == 0x1220:
            if bx >= HANDLES:
                return self._fail(6)
            uc.reg_write(UC_X86_REG_ES, SEGMENT)
            uc.reg_write(UC_X86_REG_DI, 0x18 + bx)
            return self._carry(False)
        if bx >= len(self.table):
            return self._carry(True)
        at = 6 + bx * self._entrysize()
        uc.mem_write(TABLE * 16 + at, bytes(self._layout(self.table[bx])))
        uc.reg_write(UC_X86_REG_ES, TABLE)
        uc.reg_write(UC_X86_REG_DI, at)
        return self._carry(False)

    def _write(self, ax, handle, cx, dx, entry):
        data = bytes(self.uc.mem_read(self._ds() + dx, cx))
        if entry.info & DEVICE:
            if handle not in (1, 2):
                return self._fail(5)
            (self.out if handle == 1 else self.err).extend(data)
            return self._ok(len(data))
        pos = entry.pos
        room = len(data) if self.disk is None else max(0, self.disk - pos)
        taken = len(data) if len(data) <= room else 0 if self.whole else room
        self.writes.append((handle, len(data), taken))
        f = self.files[entry.name]
        if not data:
            # A write of nothing cuts the file where the handle stands.
            del f[pos:]
        f[pos:pos + taken] = data[:taken]
        entry.pos = pos + taken
        entry.size = len(f) if not data else max(entry.size, entry.pos)
        return self._ok(taken)

    def _read(self, ax, handle, count, dx, entry):
        at = self._ds() + dx
        if handle != 0:
            return self._fail(6)
        if self.stdin is NUL_INPUT:
            self.uc.mem_write(at, bytes(count))
            return self._ok(count)
        data, self.stdin = self.stdin[:count], self.stdin[count:]
        self.uc.mem_write(at, data)
        return self._ok(len(data))

    def _seek(self, ax, bx, cx, dx, entry):
        whence, offset = ax & 0xFF, (cx << 16) | dx
        if entry.info & DEVICE:
            return self._ok(0)
        base = (0, entry.pos, len(self.files[entry.name]))[whence]
        entry.pos = (base + offset) & 0xFFFFFFFF
        self.uc.reg_write(UC_X86_REG_DX, entry.pos >> 16)
        return self._ok(entry.pos & 0xFFFF)

    # By AH (of 44h, 4400h alone): the answer, and whether it is on a
    # handle.
    CALLS = {
        0x4C: (_exit, False), 0x30: (_version, False), 0x3C: (_create_or_open, False),
        0x3D: (_create_or_open, False), 0x45: (_dup, True), 0x3E: (_close, True),
        0x3F: (_read, True), 0x40: (_write, True), 0x42: (_seek, True),
        0x44: (_info, True), 0x68: (_commit, False),
    }
