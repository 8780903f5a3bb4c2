#!/usr/bin/python3
"""Counts exactly what FRAMEWRI.COM costs a batch line, per function, on
the project's emulated DOS (tools/dosemu.py): the same figures on
every run and every machine.

    bench/doscount.py [FRAMEWRI.COM]      default: build/dos/FRAMEWRI.COM

The program writes the largest batch that bench/answers.txt asks for
(frames -32768 to 32767, 65,536 frame lines and the final command) and
then a batch of one frame line;
"a line" is their difference over the 65,535 lines between, so that the
start-up and the dialogue cancel.  Both batches are checked, byte for
byte.  Two models of a line's cost:

  dosbox-normal  what DOSBox's normal core charges: a cycle an
                 instruction, and a rep string instruction a cycle an
                 iteration instead;
  386 clocks     the clocks Intel documents for each instruction's form on
                 an 80386 in real mode (the 80386 Programmer's Reference
                 Manual, 1986, chapter 17): a taken jump, call or return
                 adds m, the components of the instruction it goes to; a
                 rep string instruction is its base and a cost an
                 iteration; a multiply is charged its slowest; prefixes
                 are free.  The DOS calls themselves cost nothing here.

Per function from the ELF the link leaves beside the program
(FRAMEWRI.COM.elf): inlined code counts as its own function's.  Needs
Debian's python3-unicorn and python3-capstone, and binutils' addr2line;
run as bench/doscount.py, it takes Debian's python3, which has them.
"""

import collections
import os
import subprocess
import sys

try:
    import capstone
    from capstone import x86_const as X
    from unicorn import UC_HOOK_BLOCK, UC_HOOK_CODE
    from unicorn.x86_const import UC_X86_REG_CX, UC_X86_REG_ECX
except ImportError as e:
    sys.exit(f"bench/doscount.py: {sys.executable} has no {e.name} "
             "(Debian's python3-unicorn and python3-capstone, for /usr/bin/python3)")

sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "tools"))
import dosemu  # noqa: E402

BASE = dosemu.SEGMENT * 16  # the program's segment, as a linear address
# The benchmarks' answers: the batch's name, the tracer, the final command,
# the prefix and the frames of the largest batch.
with open(os.path.join(os.path.dirname(os.path.realpath(__file__)), "answers.txt"), "rb") as _f:
    NAME, TRACE, FINAL, PREFIX, _first, _last = _f.read().split(b"\n")[:6]
FIRST, LAST = int(_first), int(_last)

# Clocks by form: (register, register or immediate; from memory; to memory).
ALU = (2, 6, 7)
FORMS = {
    "add": ALU, "adc": ALU, "sub": ALU, "sbb": ALU, "and": ALU, "or": ALU, "xor": ALU,
    "cmp": (2, 6, 5), "test": (2, 5, 5), "mov": (2, 4, 2), "movzx": (3, 6, 6), "movsx": (3, 6, 6),
    "lea": (2, 2, 2), "xchg": (3, 5, 5), "inc": (2, 6, 6), "dec": (2, 6, 6), "neg": (2, 6, 6),
    "not": (2, 6, 6), "shl": (3, 7, 7), "sal": (3, 7, 7), "shr": (3, 7, 7), "sar": (3, 7, 7),
    "rol": (3, 7, 7), "ror": (3, 7, 7), "rcl": (9, 10, 10), "rcr": (9, 10, 10), "shld": (3, 7, 7),
    "shrd": (3, 7, 7), "push": (2, 5, 5), "pop": (4, 5, 5), "bt": (3, 12, 12),
    "sete": (4, 5, 5), "setne": (4, 5, 5), "setb": (4, 5, 5), "setae": (4, 5, 5), "seta": (4, 5, 5),
    "setbe": (4, 5, 5), "setl": (4, 5, 5), "setge": (4, 5, 5), "setg": (4, 5, 5), "setle": (4, 5, 5),
    "sets": (4, 5, 5), "setns": (4, 5, 5),
}
# Clocks whatever the operands.
FIXED = {
    "cld": 2, "std": 2, "clc": 2, "stc": 2, "cmc": 2, "cli": 3, "sti": 3, "nop": 3, "cbw": 3, "cwde": 3,
    "cwd": 2, "cdq": 2, "lahf": 2, "sahf": 3, "pushf": 4, "pushfd": 4, "popf": 5, "popfd": 5,
    "pushal": 18, "pushaw": 18, "popal": 24, "popaw": 24, "leave": 4, "int": 37,
}
# Divisions and multiplications by operand size, from a register; from memory, 3 more.
DIVIDE = {"div": {1: 14, 2: 22, 4: 38}, "idiv": {1: 19, 2: 27, 4: 43},
          "mul": {1: 14, 2: 22, 4: 38}, "imul": {1: 14, 2: 22, 4: 38}}
# String instructions: alone, and with a rep prefix as base + a cost an iteration.
STRINGS = {"movs": (7, 7, 4), "stos": (4, 5, 5), "lods": (5, 5, 6), "scas": (7, 5, 8), "cmps": (10, 5, 9)}
# Transfers of control: taken (+ m) and not taken.
JUMPS = {"jmp": (7, 7), "call": (7, 7), "ret": (10, 10), "retf": (18, 18), "jcxz": (9, 5),
         "jecxz": (9, 5), "loop": (11, 11)}
CONDITIONAL = (7, 3)


def string_op(mnemonic):
    """The string instruction's name without its size and rep prefix, or None:
    movsb is one, movsx is not."""
    word = mnemonic.split()[-1]
    return next((s for s in STRINGS if word.startswith(s) and word[len(s):] in ("b", "w", "d")), None)


def components(insn):
    """The 386's m: the instruction's bytes, its displacement and its immediate one each."""
    return insn.size - insn.disp_size - insn.imm_size + (insn.disp_size > 0) + (insn.imm_size > 0)


def clocks(insn):
    """(clocks, taken's extra over not taken or None, rep cost an iteration) for one execution:
    a memory operand addressed by two registers, a base and an index, costs a clock more;
    LEA, which computes the address and reads nothing there, does not."""
    base, taken, each = table_clocks(insn)
    pair = insn.mnemonic != "lea" and any(
        op.type == X.X86_OP_MEM and op.mem.base != 0 and op.mem.index != 0 for op in insn.operands)
    return base + pair, taken, each


def table_clocks(insn):
    """clocks() before the address's cost."""
    name = insn.mnemonic
    ops = insn.operands
    memory = [op.type == X.X86_OP_MEM for op in ops]
    op = string_op(name)
    if op:
        alone, base, each = STRINGS[op]
        return (base, None, each) if name.startswith("rep") else (alone, None, 0)
    if name in JUMPS or (name.startswith("j") and name not in JUMPS):
        taken, missed = JUMPS.get(name, CONDITIONAL)
        if name in ("jmp", "call") and memory and memory[0]:
            taken += 3
        return missed, taken - missed, 0
    if name in FIXED:
        return FIXED[name], None, 0
    if name in DIVIDE:
        return DIVIDE[name][ops[-1].size if len(ops) < 3 else ops[0].size] + 3 * any(memory), None, 0
    if name in FORMS:
        reg, load, store = FORMS[name]
        # CMP and TEST read their memory operand as the first: CMP r/m, reg
        # is 5 clocks, CMP reg, r/m 6.
        if memory and memory[0] and name not in ("push", "pop") or name == "pop" and any(memory):
            return store, None, 0
        return (load if any(memory) else reg), None, 0
    raise SystemExit("doscount: no 386 clocks for %s %s at %04x" % (name, insn.op_str, insn.address))


def plain(name):
    """A demangled name without its return type, template arguments and parameters."""
    out, depth = "", 0
    for ch in name.replace("(anonymous namespace)", "{anonymous}"):
        depth += ch == "<"
        if depth == 0:
            out += ch
        depth -= ch == ">"
    out = out.split("(", 1)[0] if not out.startswith("(") else out
    return out.split(" ")[-1]


def functions(elf, addresses):
    """Each address's function, the innermost where code is inlined, from
    the ELF's line tables (addr2line, of binutils)."""
    out = subprocess.run(["addr2line", "-a", "-f", "-i", "-C", "-e", elf] + ["%#x" % a for a in addresses],
                         capture_output=True, text=True, check=True).stdout.split("\n")
    found, at = {}, None
    for i, line in enumerate(out):
        if line.startswith("0x"):
            at = int(line, 16)
            found[at] = plain(out[i + 1])
    return found


class Count:
    """One run of the program, its instructions counted by block, each rep
    instruction's iterations by a look at CX as it is entered."""

    def __init__(self, com, stdin):
        self.machine = m = dosemu.Machine(com, 386, dosemu.TOP - dosemu.SEGMENT, stdin)
        self.md = capstone.Cs(capstone.CS_ARCH_X86, capstone.CS_MODE_16)
        self.md.detail = True
        self.blocks = collections.Counter()    # (address, size): entries
        self.edges = collections.Counter()     # (block, next address): how often
        self.code = {}                         # (address, size): its instructions
        self.entries = collections.Counter()   # rep address: entries, one an iteration or a zero count
        self.execs = collections.Counter()     # rep address: executions
        self.iters = collections.Counter()     # rep address: iterations
        self.running = {}
        self.prev = None
        with open(com, "rb") as f:
            image = f.read()
        for insn in self.md.disasm(image, 0x100):
            if insn.mnemonic.startswith("rep"):
                # The hooks take linear addresses; the counts, offsets.
                wide = 0x67 in insn.prefix
                at = BASE + insn.address
                after = at + insn.size
                m.uc.hook_add(UC_HOOK_CODE, self._rep, (insn.address, wide), begin=at, end=at)
                m.uc.hook_add(UC_HOOK_CODE, self._after, insn.address, begin=after, end=after)
        m.uc.hook_add(UC_HOOK_BLOCK, self._block)
        m.run(0)
        if m.fault:
            raise SystemExit("doscount: " + m.fault)
        self._clock()

    def _block(self, uc, address, size, _):
        key = (address - BASE, size)
        self.blocks[key] += 1
        self.edges[(self.prev, key[0])] += 1
        self.prev = key

    def _rep(self, uc, address, size, data):
        at, wide = data
        cx = uc.reg_read(UC_X86_REG_ECX if wide else UC_X86_REG_CX)
        # Entered once for each iteration, and, where the count runs out,
        # once more with none left; a count of 0 at the first entry is an
        # execution of no iterations.
        self.entries[at] += 1
        if not self.running.get(at):
            self.execs[at] += 1
        if cx:
            self.iters[at] += 1
        self.running[at] = cx > 0

    def _after(self, uc, address, size, at):
        self.running[at] = False

    def insns(self, key):
        if key not in self.code:
            address, size = key
            data = bytes(self.machine.uc.mem_read(BASE + address, size))
            self.code[key] = list(self.md.disasm(data, address))
        return self.code[key]

    def _clock(self):
        """Per address: instructions, the dosbox-normal cycles and the 386 clocks."""
        self.instr, self.i386 = collections.Counter(), collections.Counter()
        first = {}
        for key, n in self.blocks.items():
            for insn in self.insns(key):
                first.setdefault(insn.address, insn)
                self.instr[insn.address] += n
                self.i386[insn.address] += clocks(insn)[0] * n
        # A rep instruction is entered again for each iteration after its
        # first, as a block of its own: one instruction, base + n each.
        self.normal = collections.Counter(self.instr)
        for at, n in self.entries.items():
            again = n - self.execs[at]
            base, _, each = clocks(first[at])
            self.instr[at] -= again
            self.normal[at] = self.instr[at] - self.execs[at] + self.iters[at]
            self.i386[at] -= again * base
            self.i386[at] += each * self.iters[at]
        # A taken transfer: its extra, and m of where it went.
        for (prev, to), n in self.edges.items():
            if prev is None:
                continue
            last = self.insns(prev)[-1]
            _, extra, _ = clocks(last)
            fallthrough = to == prev[0] + prev[1]
            if extra is None or fallthrough and last.mnemonic not in ("jmp", "call", "ret"):
                continue
            self.i386[last.address] += (extra + components(first[to])) * n


def answers(first, last):
    return b"\r\n".join((NAME, TRACE, FINAL, PREFIX, b"%d" % first, b"%d" % last)) + b"\r\n"


def batch(first, last):
    lines = [TRACE + b" " + PREFIX + b"%04d" % n for n in range(first, max(first, last) + 1)]
    return b"\r\n".join(lines + [FINAL])


def run(com, first, last):
    c = Count(com, answers(first, last))
    got = c.machine.file(NAME) or b""
    if c.machine.status != 0 or got != batch(first, last):
        raise SystemExit("doscount: frames %d to %d: status %s, and the batch is %s" %
                         (first, last, c.machine.status, "right" if got == batch(first, last) else "wrong"))
    return c


def main():
    com = sys.argv[1] if len(sys.argv) > 1 else "build/dos/FRAMEWRI.COM"
    big, one = run(com, FIRST, LAST), run(com, 0, 0)
    lines = LAST - FIRST
    where = functions(com + ".elf", sorted(set(big.instr) | set(one.instr)))

    def per(model, name=None):
        a = sum(n for at, n in getattr(big, model).items() if name in (None, where.get(at)))
        b = sum(n for at, n in getattr(one, model).items() if name in (None, where.get(at)))
        return (a - b) / lines

    print("FRAMEWRI.COM: %s, %d bytes; frames %d to %d, %d frame lines and the final command, checked" %
          (com, os.path.getsize(com), FIRST, LAST, lines + 1))
    reps = (sum(big.execs.values()) - sum(one.execs.values())) / lines
    iters = (sum(big.iters.values()) - sum(one.iters.values())) / lines
    print("a line:       %.2f dosbox-normal cycles: %.2f instructions, %.2f of them rep, "
          "%.2f rep iterations" %
          (per("normal"), per("instr"), reps, iters))
    print("              %.1f 386 clocks" % per("i386"))
    rows = sorted(((per("normal", n), per("i386", n), n) for n in set(where.values())), reverse=True)
    print("per function, inlined code as its own:       dosbox-normal  386 clocks")
    for normal, i386, name in rows:
        if normal >= 0.005 or i386 >= 0.005:
            print("  %-42s %14.2f %11.1f" % (name[:42], normal, i386))

if __name__ == "__main__":
    main()
