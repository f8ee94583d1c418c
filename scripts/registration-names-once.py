#!/usr/bin/env python3
"""Rewrites script-class registrations so that a member registered under its own name is written once:
  .field("m_x", &C::m_x, ...)        -> .TORVO_RT_FIELD(C, m_x, ...)
  .staticField("s_x", &C::s_x, ...)  -> .TORVO_RT_STATIC_FIELD(C, s_x, ...)
  .method<&C::Name>("Name", ...)     -> .TORVO_RT_METHOD(C, Name, ...)
  .method<static_cast<SIG>(&C::Name)>("Name", ...) -> .TORVO_RT_OVERLOAD(C, Name, (SIG), ...)
(platform/runtime/ClassBuilder.h; `.template method<...>` keeps its `template`). C may be qualified (A::B)
or a template-id without commas. Every other registration stays as it is and is counted by why:
  name differs     the registered name is not the member's identifier (a script name of its own: a
                   property, event or operator accessor, the C++ body of a virtual method, a field's
                   script spelling, or another name)
  computed name    the name is not a string literal (a variable, a macro's #x, a table)
  overload cast    the method is an overload picked by a cast other than static_cast<SIG>(&C::member)
  not C::member    the field or method is not written &C::member (a free function or variable, a template
                   argument list with commas, a member of a template instance)
Comments and string literals are left alone (the long forms in documentation stay long).

Usage: registration-names-once.py [--check] [--report] [FILE...]
  Without files, every tracked C++ source of the repository (git ls-files) is read.
  --check   change nothing; list the files that would change; exit 1 when any would.
  --report  print what was left alone and why: counts per reason, then one line per registration
            (file:line: reason: the call's text), so each can be looked at.
Running it twice changes nothing the second time."""
import os
import re
import subprocess
import sys
from collections import Counter

COLUMN_LIMIT = 110  # .clang-format's
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".inl", ".cc", ".def", ".mm")

# The start of a registration call: `.field(`, `.staticField(`, `.method<` (also through `->`), with an
# optional `template` keyword before the name.
CALL = re.compile(r"(\.|->)(\s*template\s+)?(field|staticField|method)\b(\s*)([(<])")
IDENT = re.compile(r"[A-Za-z_]\w*\Z")
STRING = re.compile(r'"(\w+)"\Z')
# &C::member with C an identifier, a qualified name or a template-id without commas.
MEMBER_POINTER = re.compile(r"&\s*((?:::)?\s*[A-Za-z_][\w\s:<>]*?)\s*::\s*([A-Za-z_]\w*)\Z")


def comment_mask(text):
    """Per character: True inside a comment or inside a string or character literal (so neither a `//`
    in a literal nor a registration quoted in one is taken for code)."""
    mask = bytearray(len(text))
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            mask[i:j] = b"\x01" * (j - i)
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            mask[i:j] = b"\x01" * (j - i)
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if m:
                end = text.find(")" + m.group(1) + '"', i)
                j = n if end < 0 else end + len(m.group(1)) + 2
                mask[i:j] = b"\x01" * (j - i)
                i = j
            else:
                i += 1
        elif c == '"' or (c == "'" and not (i > 0 and (text[i - 1].isalnum()))):
            # A literal (a digit separator 1'000 is not one: the quote follows a digit).
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            mask[i + 1:j] = b"\x01" * max(0, j - i - 1)  # the literal's inside
            i = j + 1
        else:
            i += 1
    return mask


CLOSE = {"(": ")", "[": "]", "{": "}", "<": ">"}


def split_args(text, start, opener):
    """Parses a bracketed list starting at text[start] == opener. Returns (args, spans, end): the
    top-level comma-separated arguments (stripped), their (begin, end) offsets and the offset after
    the closing bracket; None when unbalanced. Inside (), [] and {} a `<` is an operator unless the
    list itself is a template argument list."""
    closer = CLOSE[opener]
    stack = [closer]
    i = start + 1
    arg_start = i
    args, spans = [], []
    n = len(text)
    while i < n:
        c = text[i]
        if c == '"' or c == "'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c in "([{":
            stack.append(CLOSE[c])
        elif c == "<" and opener == "<":
            stack.append(">")
        elif c in ")]}" or (c == ">" and stack[-1] == ">"):
            if c != stack[-1]:
                return None
            stack.pop()
            if not stack:
                spans.append((arg_start, i))
                args.append(text[arg_start:i])
                return args, spans, i + 1
        elif c == "," and len(stack) == 1:
            spans.append((arg_start, i))
            args.append(text[arg_start:i])
            arg_start = i + 1
        i += 1
    return None


def squeeze(s):
    return re.sub(r"\s+", "", s)


ACCESSOR = re.compile(r"(get|set|add|remove|op)_")


def name_difference(kind, name, member):
    """Why a registered name that is not the member's identifier is kept: the kinds of script names."""
    if ACCESSOR.match(name):
        return "name differs: property, event or operator accessor"
    if kind == "method" and member.startswith(name) and member[len(name):][:1].isupper():
        return "name differs: the C++ body of a virtual or message method"
    if kind != "method" and re.sub(r"^[ms]_|^_", "", member).lower() == re.sub(r"^[ms]_|^_", "", name).lower():
        return "name differs: a field's script spelling"
    return "name differs: another script name"


def classify(kind, name_arg, pointer_arg):
    """(None, class, member) when convertible, else (reason, None, None)."""
    name_arg = name_arg.strip()
    pointer_arg = pointer_arg.strip()
    literal = STRING.match(name_arg) or re.fullmatch(r"#\s*(\w+)", name_arg)  # "x", or a macro's #x
    if not literal:
        if re.fullmatch(r'"[^"\\]*"', name_arg):
            return "name differs: another script name", None, None  # not an identifier ("a.b")
        return "computed name", None, None  # a variable, a table entry, a macro's #x or "get_" #x
    signature = None
    if kind == "method" and pointer_arg.startswith("static_cast"):
        # An overload picked by its signature: static_cast<SIG>(&C::member).
        lt = pointer_arg.find("<")
        sig = split_args(pointer_arg, lt, "<") if lt > 0 and not pointer_arg[len("static_cast"):lt].strip() else None
        inner = re.match(r"\s*\((.*)\)\s*\Z", pointer_arg[sig[2]:], re.S) if sig else None
        if not inner:
            return "overload cast", None, None
        signature = " ".join(pointer_arg[lt + 1:sig[1][-1][1]].split())
        pointer_arg = inner.group(1).strip()
    elif "_cast" in pointer_arg or pointer_arg.startswith("("):
        return "overload cast", None, None
    m = MEMBER_POINTER.match(pointer_arg)
    if not m or "," in m.group(1):
        return "not C::member", None, None
    cls, member = squeeze(m.group(1)), m.group(2)
    if cls.count("<") != cls.count(">"):
        return "not C::member", None, None
    if literal.group(1) != member:
        return name_difference(kind, literal.group(1), member), None, None
    if signature is not None:
        return None, cls, (member, signature)
    return None, cls, member


def rewrite(text, path="", left=None, done=None):
    """The text with every convertible registration rewritten; each one left alone is appended to
    `left` as (path, line, reason, call text)."""
    mask = comment_mask(text)
    out = []
    pos = 0
    for m in CALL.finditer(text):
        if m.start() < pos or mask[m.start()]:
            continue
        kind = m.group(3)
        keyword = m.group(2) or ""
        if kind == "method":
            if m.group(5) != "<":
                continue  # .method(...) is some other call
            targs = split_args(text, m.end() - 1, "<")
            if targs is None or len(targs[0]) != 1:
                continue
            j = targs[2]
            while j < len(text) and text[j].isspace():
                j += 1
            if j >= len(text) or text[j] != "(":
                continue
            args = split_args(text, j, "(")
            if args is None or not args[0][0].strip():
                continue
            pointer_arg, name_arg = targs[0][0], args[0][0]
            rest_from = args[1][0][1]  # after the name
        else:
            if m.group(5) != "(":
                continue
            args = split_args(text, m.end() - 1, "(")
            if args is None or len(args[0]) < 2:
                continue
            name_arg, pointer_arg = args[0][0], args[0][1]
            rest_from = args[1][1][1]  # after the pointer
        reason, cls, member = classify(kind, name_arg, pointer_arg)
        call_end = args[2]
        if reason is not None:
            if left is not None:
                line = text.count("\n", 0, m.start()) + 1
                left.append((path, line, reason, " ".join(text[m.start():call_end].split())))
            continue
        macro = {"field": "TORVO_RT_FIELD", "staticField": "TORVO_RT_STATIC_FIELD", "method": "TORVO_RT_METHOD"}[kind]
        line_start = text.rfind("\n", 0, m.start()) + 1
        indent = re.match(r"[ \t]*", text[line_start:]).group(0) + "    "
        if isinstance(member, tuple):
            macro = "TORVO_RT_OVERLOAD"
            if m.start() - line_start + len(macro) + len(cls) + len(member[0]) + len(member[1]) + 12 > COLUMN_LIMIT:
                member = "%s,\n%s(%s)" % (member[0], indent, member[1])  # the signature on a line of its own
            else:
                member = "%s, (%s)" % member
        if done is not None:
            done[macro] += 1
        tail = text[rest_from:call_end]  # ", flags, attrs)" or ")"
        head = "%s%s%s(%s, %s" % (m.group(1), keyword.strip() + " " if keyword else "", macro, cls, member)
        first_line = (text[line_start:m.start()] + head).rsplit("\n", 1)[-1] + tail.split("\n", 1)[0]
        if len(first_line) > COLUMN_LIMIT and tail.startswith(",") and not tail[1:].lstrip(" ").startswith("\n"):
            # Too long for one line: the flags go to the next, where the long form had its name or
            # arguments (or one indent step in).
            before_name = text[(targs[2] if kind == "method" else m.end()):args[1][0][0] + len(args[0][0]) -
                               len(args[0][0].lstrip())] if kind == "method" else ""
            if "\n" in before_name:
                indent = before_name[before_name.rfind("\n") + 1:]
            tail = ",\n" + indent + tail[1:].lstrip(" ")
        out.append(text[pos:m.start()])
        out.append(head + tail)
        pos = call_end
    out.append(text[pos:])
    return "".join(out)


def tracked_sources():
    root = subprocess.run(["git", "rev-parse", "--show-toplevel"], capture_output=True, text=True,
                          check=True).stdout.strip()
    files = subprocess.run(["git", "-C", root, "ls-files", "-z"], capture_output=True, text=True,
                           check=True).stdout.split("\0")
    return [os.path.join(root, f) for f in files if f.endswith(SOURCE_SUFFIXES)]


def main(argv):
    check = "--check" in argv
    report = "--report" in argv
    paths = [a for a in argv if not a.startswith("--")]
    if not paths:
        paths = tracked_sources()
    changed = []
    left = []
    converted = Counter()
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (UnicodeDecodeError, FileNotFoundError):
            continue
        if ".field" not in text and ".staticField" not in text and "method<" not in text:
            continue
        new = rewrite(text, os.path.relpath(path), left, converted)
        if new != text:
            changed.append(path)
            if not check:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(new)
    if check:
        for path in changed:
            print(os.path.relpath(path))
    if report:
        total = sum(converted.values())
        print("%s %d registrations in %d files (%s)" % (
            "would convert" if check else "converted", total, len(changed),
            ", ".join("%s %d" % (k, v) for k, v in sorted(converted.items()))))
        reasons = Counter(r for _, _, r, _ in left)
        print("left alone: %d (%s)" % (len(left), ", ".join("%s %d" % kv for kv in reasons.most_common())))
        for path, line, reason, call in sorted(left, key=lambda e: (e[2], e[0], e[1])):
            print("%s:%d: %s: %s" % (path, line, reason, call if len(call) <= 160 else call[:157] + "..."))
    return 1 if check and changed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
