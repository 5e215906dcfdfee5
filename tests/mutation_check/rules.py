"""The mutation rules: each one a small change a slip of the pen could make to a line
of C or C++, matched on the masked line (cxx_mask) so that comments and strings are
never touched. Binary operators are only taken with a space on each side, as the
code writes them: that keeps template brackets, `->`, pointer and reference
declarators and the unary forms out, which would only give mutants that do not build.

mutants_of_line(masked, line, prev_code) yields (rule, column, mutated_line)."""

import re

# (rule, pattern, replacements): every match of the pattern gives one mutant per
# replacement. The patterns' lookarounds keep each operator apart from its longer
# neighbours (`<` from `<<` and `<=`, `&` from `&&`, ...).
_SPACED = r"(?<=\s){}(?=\s)"
OPERATOR_RULES = [
    ("relational", _SPACED.format("<"), ["<=", ">="]),
    ("relational", _SPACED.format("<="), ["<", ">"]),
    ("relational", _SPACED.format(">"), [">=", "<="]),
    ("relational", _SPACED.format(">="), [">", "<"]),
    ("relational", _SPACED.format("=="), ["!="]),
    ("relational", _SPACED.format("!="), ["=="]),
    ("arithmetic", _SPACED.format(r"\+"), ["-"]),
    ("arithmetic", _SPACED.format("-"), ["+"]),
    ("arithmetic", _SPACED.format(r"\*"), ["/"]),
    ("arithmetic", _SPACED.format("/"), ["*"]),
    ("arithmetic", _SPACED.format("%"), ["/"]),
    ("assign", _SPACED.format(r"\+="), ["-=", "="]),
    ("assign", _SPACED.format("-="), ["+=", "="]),
    ("assign", _SPACED.format(r"\*="), ["/=", "="]),
    ("assign", _SPACED.format("/="), ["*=", "="]),
    ("assign", _SPACED.format("%="), ["/=", "="]),
    ("assign", _SPACED.format("&="), ["|=", "="]),
    ("assign", _SPACED.format(r"\|="), ["&=", "="]),
    ("assign", _SPACED.format(r"\^="), ["|=", "="]),
    ("assign", _SPACED.format("<<="), [">>="]),
    ("assign", _SPACED.format(">>="), ["<<="]),
    ("increment", r"(?<!\+)\+\+(?!\+)", ["--"]),
    ("increment", r"(?<!-)--(?![-=>])", ["++"]),
    ("logical", _SPACED.format("&&"), ["||"]),
    ("logical", _SPACED.format(r"\|\|"), ["&&"]),
    ("logical", r"!(?!=)", [""]),
    ("bitwise", _SPACED.format("&"), ["|", "^"]),
    ("bitwise", _SPACED.format(r"\|"), ["&", "^"]),
    ("bitwise", _SPACED.format(r"\^"), ["&", "|"]),
    ("bitwise", _SPACED.format("<<"), [">>"]),
    ("bitwise", _SPACED.format(">>"), ["<<"]),
    ("bitwise", r"~(?!\w+\s*\(\s*\))", [""]),
    ("constant", r"\btrue\b", ["false"]),
    ("constant", r"\bfalse\b", ["true"]),
    ("jump", r"\bbreak\s*;", ["continue;"]),
    ("jump", r"\bcontinue\s*;", ["break;"]),
]
_COMPILED = [(rule, re.compile(p), reps) for rule, p, reps in OPERATOR_RULES]

# Integer literals (decimal or hex, with their suffix), not part of a name or of a
# floating literal.
_INTEGER = re.compile(r"(?<![\w.'])(0[xX][0-9A-Fa-f']+|\d[\d']*)([uUlLzZ]*)(?![\w.'])")

# Words that start a line which is no expression statement (a declaration, a jump,
# a label...): their lines are not deleted.
_NOT_STATEMENT = {
    "return", "case", "default", "using", "typedef", "namespace", "template", "static_assert",
    "break", "continue", "goto", "throw", "public", "private", "protected", "class", "struct",
    "enum", "union", "friend", "extern", "static", "const", "constexpr", "consteval",
    "constinit", "inline", "virtual", "explicit", "auto", "unsigned", "signed", "int", "long",
    "short", "char", "bool", "float", "double", "void", "volatile", "mutable", "thread_local",
    "operator", "delete", "new", "else", "do", "if", "for", "while", "switch", "try", "catch",
    "co_return", "co_await", "co_yield", "alignas", "decltype", "typename", "requires",
}
# A declaration: a type (a name, maybe qualified or templated, with * or &) then a name.
_DECLARATION = re.compile(r"^[A-Za-z_][\w:]*(\s*<[^;]*>)?(\s*::\s*\w+)?[\s*&]+[A-Za-z_]\w*\s*(=|;|\{|\(|\[|,)")
_CONDITION = re.compile(r"\b(if|while)\s*\(")
_GUARDED = re.compile(r"^(\s*(?:\}\s*)?(?:else\s+)?(?:if|while)\s*)\(")


def _matching_paren(s, open_at):
    depth = 0
    for k in range(open_at, len(s)):
        if s[k] == "(":
            depth += 1
        elif s[k] == ")":
            depth -= 1
            if depth == 0:
                return k
    return -1


def _balanced(s):
    return s.count("(") == s.count(")") and s.count("{") == s.count("}") and s.count("[") == s.count("]")


def _is_expression_statement(stmt):
    """A call, an assignment or an increment: `name(...)`, `a.b = c`, `++n`, `*p = x`."""
    s = stmt.strip()
    if not s.endswith(";") or not _balanced(s) or "{" in s or s.count(";") != 1:
        return False
    if re.search(r"=\s*(delete|default|0)\s*;$", s):
        return False  # a deleted, defaulted or pure virtual function
    word = re.match(r"[A-Za-z_]\w*", s)
    if word and word.group(0) in _NOT_STATEMENT:
        return False
    if not (word or s.startswith(("++", "--", "*", "(", "::"))):
        return False
    if word and _DECLARATION.match(s):
        return False
    return True


def _integer_mutants(masked, line):
    for m in _INTEGER.finditer(masked):
        text = m.group(1)
        digits = text.replace("'", "")
        value = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits, 10)
        if len(digits) > 1 and digits[0] == "0" and digits[:2] not in ("0x", "0X"):
            continue  # an octal literal: left alone
        news = [1] if value == 0 else [0, 2] if value == 1 else [value + 1, value - 1]
        for v in news:
            if digits[:2] in ("0x", "0X"):
                body = digits[2:]
                hex_digits = "%X" % v if body.upper() == body else "%x" % v
                new = digits[:2] + hex_digits.rjust(len(body), "0")
            else:
                new = str(v)
            yield "constant", m.start(), line[:m.start()] + new + line[m.end(1):]


def mutants_of_line(masked, line, prev_code):
    """Every mutant of one line. prev_code is the previous line's masked code
    (stripped), which tells whether this line starts a statement of its own."""
    code = masked.strip()
    if not code or code.startswith("#") or "static_assert" in code:
        return
    for rule, pattern, reps in _COMPILED:
        for m in pattern.finditer(masked):
            for rep in reps:
                yield rule, m.start(), line[:m.start()] + rep + line[m.end():]
    yield from _integer_mutants(masked, line)
    # Condition negation: a condition that closes on its own line.
    for m in _CONDITION.finditer(masked):
        if re.match(r"\s*constexpr", masked[m.end():]):
            continue
        close = _matching_paren(masked, m.end() - 1)
        if close < 0:
            continue
        inner = line[m.end():close]
        yield "negation", m.start(), line[:m.end()] + "!(" + inner + ")" + line[close:]
    # Statement deletion: a whole statement that starts the line, or the one
    # statement an `if`/`while` guards on the same line.
    starts_statement = prev_code == "" or prev_code[-1] in ";{}:" or prev_code.startswith("#")
    indent = len(line) - len(line.lstrip())
    if starts_statement and _is_expression_statement(masked):
        yield "deletion", indent, line[:indent] + "\n"
    if starts_statement and code == "return;":
        yield "deletion", indent, line[:indent] + "\n"
    g = _GUARDED.match(masked)
    if g:
        close = _matching_paren(masked, g.end() - 1)
        if close > 0:
            body = masked[close + 1:].strip()
            body_ok = body.startswith("return") and body.endswith(";") and _balanced(body) and body.count(";") == 1
            if body and (body_ok or _is_expression_statement(body)):
                yield "deletion", close + 1, line[:close + 1] + " {}\n"
