#!/usr/bin/env python3
"""The test files of a folder share one program: a class they define outside an anonymous namespace
must not be defined by another file of the folder too (the linker would keep one of the two, silently).
Prints each such name with its files and exits with 1."""
import collections
import pathlib
import re
import sys

DEFINITION = re.compile(r'\b(class|struct|union)\s+([A-Za-z_]\w*)(\s+final)?\s*(:[^;{]*)?\{')
NAMESPACE = re.compile(r'\bnamespace\s*([A-Za-z_][\w:]*)?\s*\{')


def code_only(text):
    """The text with comments, strings and character literals blanked out."""
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(\\.|[^"\\\n])*"|\'(\\.|[^\'\\\n])*\'',
                  lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text, flags=re.S)


def external_classes(path):
    code = code_only(path.read_text(encoding='utf-8'))
    names = set()
    # Each open brace: is it an anonymous namespace or a class body, or any other block.
    stack = []
    position = 0
    events = []
    for match in NAMESPACE.finditer(code):
        events.append((match.end() - 1, 'anonymous' if not match.group(1) else 'namespace'))
    for match in DEFINITION.finditer(code):
        events.append((match.end() - 1, ('class', match.group(2))))
    kinds = dict(events)
    for position, char in enumerate(code):
        if char == '{':
            kind = kinds.get(position, 'block')
            if isinstance(kind, tuple):
                hidden = any(k == 'anonymous' or k == 'block' or isinstance(k, tuple) for k in stack)
                if not hidden:
                    names.add(kind[1])
            stack.append(kind)
        elif char == '}' and stack:
            stack.pop()
    return names


def main(root):
    failed = False
    for folder in sorted(p for p in pathlib.Path(root, 'tests').iterdir() if p.is_dir()):
        owners = collections.defaultdict(list)
        for path in sorted(folder.glob('tst_*.cpp')):
            for name in external_classes(path):
                owners[name].append(path.name)
        for name, files in sorted(owners.items()):
            if len(files) > 1:
                failed = True
                print(f'{folder.name}: {name} is defined in {", ".join(files)}: '
                      'put it in an anonymous namespace')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else '.'))
