#!/usr/bin/env python3
"""Rewrites script-class registrations so that a member registered under its own name is written once:
  .field("m_x", &C::m_x, ...)        -> .TORVO_RT_FIELD(C, m_x, ...)
  .staticField("s_x", &C::s_x, ...)  -> .TORVO_RT_STATIC_FIELD(C, s_x, ...)
  .method<&C::Name>("Name", ...)     -> .TORVO_RT_METHOD(C, Name, ...)
(platform/runtime/ClassBuilder.h). A member registered under another name, an overload picked by a cast
and a qualified class name (A::B) stay as they are. Usage: registration-names-once.py FILE... (in place);
--check lists what it would change and exits 1 when anything would."""
import re
import sys

FIELD = re.compile(r'\.(field|staticField)\(\s*"(\w+)"\s*,\s*&(\w+)::(\w+)\s*(?=[,)])')
METHOD = re.compile(r'\.method<\s*&(\w+)::(\w+)\s*>\(\s*"(\w+)"\s*(?=[,)])')


def rewrite(text):
    def field(m):
        kind, name, cls, member = m.groups()
        if name != member:
            return m.group(0)
        macro = "TORVO_RT_FIELD" if kind == "field" else "TORVO_RT_STATIC_FIELD"
        return ".%s(%s, %s" % (macro, cls, member)

    def method(m):
        cls, member, name = m.groups()
        if name != member:
            return m.group(0)
        return ".TORVO_RT_METHOD(%s, %s" % (cls, member)

    return METHOD.sub(method, FIELD.sub(field, text))


def main(argv):
    check = "--check" in argv
    changed = 0
    for path in [a for a in argv if a != "--check"]:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        new = rewrite(text)
        if new != text:
            changed += 1
            if check:
                print(path)
            else:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(new)
    return 1 if check and changed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
