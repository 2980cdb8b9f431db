#!/usr/bin/env python3
"""Writes deterministic assembly workloads for the whole-program benchmarks.

Every workload is written in the part of the language that both korvix-asm and
gpasm (-p sx28 -r dec) read alike, so the two can be timed on the same file and
must produce the same program words:

  * labels in column 1, instructions indented by blanks (never tabs: a tab is
    a word character for korvix), decimal numbers only;
  * NAME EQU value, ORG, IFDEF/ENDIF, comments, blank lines;
  * no more than 2,048 program words, each address placed once (gpasm rejects
    a second word at one address, so ORG regions cannot be repeated); long
    files are made of comment blocks and IFDEF'd-out code between the
    instructions that are assembled;
  * GOTO targets below 512 and CALL targets below 256, register operands below
    32: gpasm masks larger values silently where korvix reports them;
  * lines end with CR LF (a lone LF does not end a line for korvix);
  * a final indented END, which gpasm needs and korvix takes as a label.

The text depends only on the parameters: the same call writes the same bytes.
"""

import argparse
import os
import sys

MAX_WORDS = 2048
GOTO_LIMIT = 512
CALL_LIMIT = 256
RESERVED_SYMBOLS = 1900
# Names that IFDEF asks about and that no workload defines: korvix searches
# the whole symbol table for each of them.
FEATURE_NAMES = ("TRACE_UART", "SELF_TEST", "OLD_BOARD", "USE_EEPROM", "DEBUG_PINS", "SPARE_TIMER")
COMMENT_WORDS = ("counter", "wait", "loop", "port", "bit", "timer", "reload", "mask", "scan", "key",
                 "digit", "carry", "the", "until", "for", "next", "state", "byte", "flag", "output",
                 "sample", "set", "clear", "read", "write", "input", "when", "debounce", "shift")


class Random:
    """xorshift64*: the same sequence on every Python and every machine."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x >> 12)
        x ^= (x << 25) & 0xFFFFFFFFFFFFFFFF
        x ^= (x >> 27)
        self.state = x
        return ((x * 0x2545F4914F6CDD1D) & 0xFFFFFFFFFFFFFFFF) >> 11

    def reseed(self, seed):
        self.__init__(seed)

    def below(self, n):
        return self.next() % n

    def choice(self, items):
        return items[self.below(len(items))]


class Symbols:
    """The program's symbols: EQU registers, constants and bit numbers, and labels."""

    def __init__(self, count, words):
        self.labels = min(count // 2, words // 2)
        equs = count - self.labels
        self.registers = [("REG_%04d" % (i + 1), 8 + i % 24) for i in range((equs + 2) // 3)]
        self.constants = [("CON_%04d" % (i + 1), (i * 37 + 11) % 256) for i in range((equs + 1) // 3)]
        self.bits = [("BIT_%04d" % (i + 1), i % 8) for i in range(equs // 3)]
        self.label_names = ["L_%04d" % (i + 1) for i in range(self.labels)]
        self.destinations = [entry for entry in self.bits if entry[1] < 2]

    def equ_lines(self):
        lines = []
        for kind in (self.registers, self.constants, self.bits):
            lines.extend("%-12s EQU %d" % (name, value) for name, value in kind)
        return lines


def comment_text(rng, low, high):
    text = []
    length = 0
    target = low + rng.below(high - low + 1)
    while length < target:
        word = rng.choice(COMMENT_WORDS)
        text.append(word)
        length += len(word) + 1
    return " ".join(text)


class Operands:
    """Chooses operands: a symbol where one fits (always in a symbol-heavy
    workload, about half of the time otherwise), else a decimal number."""

    def __init__(self, rng, symbols, heavy, call_targets, goto_targets):
        self.rng = rng
        self.symbols = symbols
        self.heavy = heavy
        self.call_targets = call_targets
        self.goto_targets = goto_targets

    def _pick(self, pool, number):
        # Two draws whatever the outcome, so that workloads with different
        # symbol counts go on with the same random sequence.
        named = self.rng.below(2) == 0 or self.heavy
        draw = self.rng.next()
        if pool and named:
            entry = pool[draw % len(pool)]
            return entry if isinstance(entry, str) else entry[0]
        return str(number(draw))

    def register(self):
        return self._pick(self.symbols.registers, lambda draw: 8 + draw % 24)

    def literal(self):
        return self._pick(self.symbols.constants, lambda draw: draw % 256)

    def bit(self):
        return self._pick(self.symbols.bits, lambda draw: draw % 8)

    def destination(self):
        # Bit-number symbols of value 0 and 1 double as destination names.
        return self._pick(self.symbols.destinations, lambda draw: draw % 2)

    def call_target(self):
        return self._pick(self.call_targets, lambda draw: draw % CALL_LIMIT)

    def goto_target(self):
        return self._pick(self.goto_targets, lambda draw: draw % GOTO_LIMIT)


# (mnemonic, operand kinds, weight): a mix like that of hand-written code for
# this family, heavy on moves, bit tests and register arithmetic.
INSTRUCTIONS = (
    ("MOVLW", "k", 10), ("MOVWF", "f", 9), ("MOVFW", "f", 5), ("BSF", "fb", 5), ("BCF", "fb", 5),
    ("BTFSC", "fb", 4), ("BTFSS", "fb", 4), ("DECFSZ", "fd", 4), ("INCFSZ", "fd", 1), ("INCF", "fd", 3),
    ("DECF", "fd", 3), ("ADDWF", "fd", 3), ("SUBWF", "fd", 2), ("ANDWF", "fd", 1), ("IORWF", "fd", 1),
    ("XORWF", "fd", 1), ("RLF", "fd", 1), ("RRF", "fd", 1), ("SWAPF", "fd", 1), ("CLRF", "f", 3),
    ("ANDLW", "k", 2), ("IORLW", "k", 2), ("XORLW", "k", 1), ("RETLW", "k", 2), ("GOTO", "g", 5),
    ("CALL", "c", 3), ("CLRW", "", 1), ("NOP", "", 1), ("CLRWDT", "", 1), ("RETURN", "", 1),
)


class InstructionWriter:
    def __init__(self, rng, operands, heavy):
        self.rng = rng
        self.operands = operands
        choices = []
        for mnemonic, kinds, weight in INSTRUCTIONS:
            if heavy and not kinds:
                continue
            choices.extend([(mnemonic, kinds)] * weight)
        self.choices = choices

    def statement(self, address):
        mnemonic, kinds = self.rng.choice(self.choices)
        if (kinds == "g" and address >= GOTO_LIMIT) or (kinds == "c" and address >= GOTO_LIMIT):
            # Beyond page 0 a jump would need PAGE, whose operand the two
            # assemblers read differently; a register move stands in for it.
            mnemonic, kinds = "MOVWF", "f"
        words = []
        for kind in kinds:
            words.append({"k": self.operands.literal, "f": self.operands.register, "b": self.operands.bit,
                          "d": self.operands.destination, "g": self.operands.goto_target,
                          "c": self.operands.call_target}[kind]())
        return "%-6s %s" % (mnemonic, ",".join(words)) if words else mnemonic


def instruction_line(label, statement, comment):
    line = "%-8s %s" % (label, statement) if label else "         " + statement
    if comment:
        line = "%-32s ; %s" % (line, comment)
    return line.rstrip()


class Filler:
    """Lines that place no word: comment blocks, blank lines and code in
    regions that IFDEF switches off."""

    def __init__(self, rng, writer):
        self.rng = rng
        self.writer = writer
        self.skipped_labels = 0

    def lines(self, count):
        out = []
        while count > 0:
            kind = self.rng.below(10)
            if count >= 4 and kind < 6:
                size = min(count, 4 + self.rng.below(40))
                out.extend(self._skipped_block(size))
            elif kind < 9:
                size = min(count, 1 + self.rng.below(4))
                out.extend("; " + comment_text(self.rng, 10, 60) for _ in range(size))
            else:
                size = 1
                out.append("")
            count -= size
        return out

    def _skipped_block(self, size):
        block = ["         IFDEF " + self.rng.choice(FEATURE_NAMES)]
        for _ in range(size - 2):
            if self.rng.below(8) == 0:
                block.append("; " + comment_text(self.rng, 10, 50))
                continue
            label = ""
            if self.rng.below(6) == 0:
                self.skipped_labels += 1
                label = "X_%06d" % self.skipped_labels
            comment = comment_text(self.rng, 5, 25) if self.rng.below(3) == 0 else ""
            block.append(instruction_line(label, self.writer.statement(0), comment))
        block.append("         ENDIF")
        return block


def workload_lines(lines, symbol_count, heavy=False, words=MAX_WORDS):
    """The workload as a list of lines without their line ends."""
    if words > MAX_WORDS:
        raise ValueError("at most %d words" % MAX_WORDS)
    if heavy and symbol_count < 8:
        raise ValueError("a symbol-heavy workload needs registers, constants, bits and labels")
    # One random sequence, started afresh for every gap and every instruction
    # from the line count alone: workloads of one size and different symbol
    # counts then hold the same lines, apart from the symbol names, the EQU
    # lines and the labels.
    base_seed = lines * 7919 + (15485863 if heavy else 0) + words * 31
    rng = Random(base_seed)
    symbols = Symbols(symbol_count, words)
    # Labels are spread evenly over the program; the ones in reach of CALL and
    # GOTO serve as their targets.
    label_address = {}
    for i, name in enumerate(symbols.label_names):
        label_address[i * words // max(symbols.labels, 1)] = name
    call_targets = [n for a, n in sorted(label_address.items()) if a < CALL_LIMIT]
    goto_targets = [n for a, n in sorted(label_address.items()) if a < GOTO_LIMIT]
    operands = Operands(rng, symbols, heavy, call_targets, goto_targets)
    writer = InstructionWriter(rng, operands, heavy)
    filler = Filler(rng, writer)

    description = "%d lines, %d symbols" % (lines, symbol_count)
    if heavy:
        description += ", every instruction names a symbol"
    head = [
        "; Benchmark workload: %s, %d program words." % (description, words),
        "; Written by bench/generate_workload.py; the same parameters give the same text.",
        "",
    ]
    equ_lines = symbols.equ_lines()
    tail = ["         END"]
    fixed = len(head) + 1 + words + len(tail)
    # The header takes as many lines as the EQU lines of the largest symbol
    # table, comment lines standing in for missing EQU lines, where the line
    # count leaves room for that.
    reserved = max(len(equ_lines), len(Symbols(RESERVED_SYMBOLS, words).equ_lines()))
    if lines - fixed - reserved < 0:
        reserved = len(equ_lines)
    filler_count = lines - fixed - reserved
    if filler_count < 0:
        raise ValueError("%d lines cannot hold %d symbols and %d words" % (lines, symbol_count, words))
    head.extend(equ_lines)
    rng.reseed(base_seed + 1)
    head.extend("; " + comment_text(rng, 10, 60) for _ in range(reserved - len(equ_lines)))
    head.append("         ORG 0")

    out = head
    gaps = words + 1
    for address in range(words + 1):
        rng.reseed(base_seed * 1000003 + address * 2)
        out.extend(filler.lines(filler_count * (address + 1) // gaps - filler_count * address // gaps))
        if address == words:
            break
        rng.reseed(base_seed * 1000003 + address * 2 + 1)
        comment = comment_text(rng, 5, 30) if rng.below(3) == 0 else ""
        out.append(instruction_line(label_address.get(address, ""), writer.statement(address), comment))
    out.extend(tail)
    assert len(out) == lines
    return out


def minimal_lines(symbol_count, heavy=False, words=MAX_WORDS):
    """The line count of a workload that holds only its symbols and words."""
    symbols = Symbols(symbol_count, words)
    return 3 + len(symbols.equ_lines()) + 1 + words + 1


def write_workload(path, lines, symbol_count, heavy=False, words=MAX_WORDS):
    text = "\r\n".join(workload_lines(lines, symbol_count, heavy, words)) + "\r\n"
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(text.encode("ascii"))
    os.replace(temporary, path)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="the .asm file to write")
    parser.add_argument("--lines", type=int, help="line count (default: only the symbols and words)")
    parser.add_argument("--symbols", type=int, default=20)
    parser.add_argument("--words", type=int, default=MAX_WORDS)
    parser.add_argument("--heavy", action="store_true", help="every instruction names a symbol")
    args = parser.parse_args(argv)
    lines = args.lines if args.lines is not None else minimal_lines(args.symbols, args.heavy, args.words)
    try:
        write_workload(args.output, lines, args.symbols, args.heavy, args.words)
    except ValueError as problem:
        parser.error(str(problem))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
