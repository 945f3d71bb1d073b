"""The mutation operators: each finds the places in one line of C++ where it
can plant a fault and says what it would write there.

The sources are clang-formatted, which the operators rely on: a binary
operator has a space on each side (a template's angle brackets have none), a
statement that fits one line is on one line. Comments, string and character
literals and preprocessor lines are never touched.
"""

import re
from dataclasses import dataclass


@dataclass(frozen=True)
class Mutant:
    path: str  # relative to the project root
    line: int  # 1-based
    column: int  # 1-based, where `before` starts
    before: str
    after: str
    operator: str

    def describe(self):
        return f"{self.path}:{self.line}:{self.column}: {self.operator}: '{self.before}' -> '{self.after}'"

    def key(self):
        return (self.path, self.line, self.column, self.before, self.after)


def code_mask(text):
    """For each line of `text`, the line with comments, string and character
    literals blanked out (same length), so that operators only see code.
    Preprocessor lines come back empty."""
    out = []
    in_block = False
    for raw in text.split("\n"):
        chars = list(raw)
        i = 0
        n = len(chars)
        if not in_block and raw.lstrip().startswith("#"):
            out.append(" " * n)
            continue
        while i < n:
            if in_block:
                end = raw.find("*/", i)
                stop = n if end < 0 else end + 2
                for k in range(i, stop):
                    chars[k] = " "
                i = stop
                in_block = end < 0
                continue
            c = raw[i]
            if raw.startswith("//", i):
                for k in range(i, n):
                    chars[k] = " "
                break
            if raw.startswith("/*", i):
                in_block = True
                continue
            if c in "\"'":
                # A raw string or a literal: blank up to its closing quote.
                if c == "'" and i > 0 and (raw[i - 1].isalnum()):
                    i += 1  # a digit separator (1'000)
                    continue
                k = i + 1
                while k < n and raw[k] != c:
                    k += 2 if raw[k] == "\\" else 1
                for j in range(i + 1, min(k, n)):
                    chars[j] = " "
                i = k + 1
                continue
            i += 1
        out.append("".join(chars))
    return out


def _balanced_end(code, start):
    """Index just past the parenthesis that closes the one at `start`, or -1."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] in "([{":
            depth += 1
        elif code[i] in ")]}":
            depth -= 1
            if depth == 0:
                return i + 1
    return -1


def _split_top(code, start, end):
    """The (start, end) spans of the comma-separated items of code[start:end]
    at nesting depth 0, stripped of blanks."""
    spans = []
    depth = 0
    item = start
    for i in range(start, end):
        c = code[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "<" and i + 1 < end and code[i + 1] not in " =<":
            depth += 1  # a template argument list
        elif c == ">" and i > start and code[i - 1] not in " ->=":
            depth -= 1
        elif c == "," and depth == 0:
            spans.append((item, i))
            item = i + 1
    spans.append((item, end))
    out = []
    for a, b in spans:
        while a < b and code[a] == " ":
            a += 1
        while b > a and code[b - 1] == " ":
            b -= 1
        out.append((a, b))
    return out


# --- the operators -----------------------------------------------------------
# Each takes (raw line, masked line) and yields (column0, before, after).

_COMPARISON = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
_BOUNDARY_RE = re.compile(r"(?<=\S) (<=|>=|==|!=|<|>) (?=\S)")


def comparison(raw, code):
    for m in _BOUNDARY_RE.finditer(code):
        op = m.group(1)
        kind = "boundary" if op in ("<", "<=", ">", ">=") else "comparison"
        yield m.start(1), op, _COMPARISON[op], kind


_LOGIC_RE = re.compile(r" (&&|\|\|) ")


def logical(raw, code):
    for m in _LOGIC_RE.finditer(code):
        op = m.group(1)
        yield m.start(1), op, "||" if op == "&&" else "&&", "condition"


_NUMBER_RE = re.compile(r"(?<![\w.])(0[xX][0-9a-fA-F']+|\d[\d']*)([uUlL]*)(?![\w.])")


def constant(raw, code):
    for m in _NUMBER_RE.finditer(code):
        text = m.group(1)
        # Sizes of arrays and bit-field widths change layouts, not logic.
        before = code[: m.start()].rstrip()
        if before.endswith("[") or (before.endswith(":") and not before.endswith("::")
                                   and "?" not in before and "case" not in before):
            continue
        digits = text.replace("'", "")
        value = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits, 8 if len(digits) > 1 and digits[0] == "0" else 10)
        for delta in (1, -1):
            v = value + delta
            if v < 0:
                continue
            new = hex(v).upper().replace("0X", "0x") if digits[:2] in ("0x", "0X") else str(v)
            yield m.start(1), text, new, f"constant {'+' if delta > 0 else '-'}1"


_RETURN_RE = re.compile(r"\breturn (.+);\s*$")


def return_value(raw, code):
    m = _RETURN_RE.search(code)
    if not m:
        return
    expr = raw[m.start(1) : m.end(1)]
    if code[m.start(1) : m.end(1)] != expr:
        return  # holds a literal text: leave it
    swap = {"true": "false", "false": "true", "nullptr": None}
    if expr in swap:
        if swap[expr]:
            yield m.start(1), expr, swap[expr], "return value"
        return
    if _NUMBER_RE.fullmatch(expr):
        return  # the constant operator covers it
    yield m.start(1), expr, "{}", "return value"


_CONDITION_RE = re.compile(r"\b(if|while) \(")


def inverted_condition(raw, code):
    for m in _CONDITION_RE.finditer(code):
        open_at = m.end() - 1
        end = _balanced_end(code, open_at)
        if end < 0:
            continue
        inner = raw[open_at + 1 : end - 1]
        if ";" in code[open_at:end] or inner.startswith("const ") or inner.startswith("auto "):
            continue  # an if with an initialiser or a declaration
        yield open_at + 1, inner, f"!({inner})", "inverted condition"


_PARAMETER_RE = re.compile(r"^(const\s+)?[\w:<>]+[\s*&]+\w+$")
_CALL_RE = re.compile(r"[A-Za-z_][\w:]*(?:<[^<>()]*>)?\(")


def swapped_arguments(raw, code):
    for m in _CALL_RE.finditer(code):
        name = m.group(0)[:-1]
        if name in ("if", "while", "for", "switch", "return", "sizeof", "static_assert",
                    "alignof", "decltype", "static_cast", "reinterpret_cast"):
            continue
        open_at = m.end() - 1
        end = _balanced_end(code, open_at)
        if end < 0:
            continue
        args = _split_top(code, open_at + 1, end - 1)
        for (a0, a1), (b0, b1) in zip(args, args[1:]):
            first, second = raw[a0:a1], raw[b0:b1]
            if not first or not second or first == second:
                continue
            if _PARAMETER_RE.match(first) or _PARAMETER_RE.match(second):
                continue  # a declaration's parameters, not a call's arguments
            whole = raw[a0:b1]
            swapped = second + raw[a1:b0] + first
            yield a0, whole, swapped, "swapped arguments"


_BRACE_RE = re.compile(r"\{([^{}]*)\}")


def swapped_fields(raw, code):
    for m in _BRACE_RE.finditer(code):
        if ";" in m.group(1) or "return" in m.group(1):
            continue  # a block, not an initialiser
        items = _split_top(code, m.start(1), m.end(1))
        for (a0, a1), (b0, b1) in zip(items, items[1:]):
            first, second = raw[a0:a1], raw[b0:b1]
            if not first or not second or first == second or first.startswith("."):
                continue
            yield a0, raw[a0:b1], second + raw[a1:b0] + first, "swapped fields"


_STATEMENT_RE = re.compile(r"^(\s*)((?:[\w:.\[\]>-]|->)+\s*(?:\(.*\)|[-+*/|&^]?= .*|\+\+|--));\s*$")
_KEYWORDS = ("if", "while", "for", "switch", "return", "break", "continue", "goto", "case", "default", "delete", "throw")


def deleted_statement(raw, code):
    m = _STATEMENT_RE.match(code)
    if not m:
        return
    body = raw[m.start(2) : m.end(2) + 1]
    first = re.match(r"[\w:]+", body)
    if first and first.group(0) in _KEYWORDS:
        return
    if body.count("(") != body.count(")"):
        return
    # A declaration (Type name = ...) has two words before the '='.
    if re.match(r"^[\w:<>]+\s+[\w]+\s*(=|\(|\{)", body):
        return
    assignment = re.search(r" [-+*/|&^]?= ", body) or body.endswith(("++;", "--;"))
    kind = "deleted statement" if assignment else "deleted call"
    yield m.start(2), body, ";", kind


OPERATORS = [
    comparison,
    logical,
    constant,
    return_value,
    inverted_condition,
    swapped_arguments,
    swapped_fields,
    deleted_statement,
]


def find_mutants(path, text):
    """Every mutant of one source file's text, in file order."""
    mutants = []
    raws = text.split("\n")
    for number, (raw, code) in enumerate(zip(raws, code_mask(text)), start=1):
        stripped = code.strip()
        if not stripped or stripped.startswith(("static_assert", "namespace", "using ", "template")):
            continue
        if re.search(r"\b(KELVAR_NO_MUTATE|static_assert)\b", raw):
            continue
        for op in OPERATORS:
            for item in op(raw, code):
                col, before, after, kind = item
                if raw[col : col + len(before)] != before:
                    continue
                mutants.append(Mutant(path, number, col + 1, before, after, kind))
    return mutants


def apply(text, mutant):
    """The text with one mutant planted."""
    lines = text.split("\n")
    raw = lines[mutant.line - 1]
    col = mutant.column - 1
    assert raw[col : col + len(mutant.before)] == mutant.before, mutant.describe()
    lines[mutant.line - 1] = raw[:col] + mutant.after + raw[col + len(mutant.before) :]
    return "\n".join(lines)
