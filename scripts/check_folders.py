#!/usr/bin/env python3
"""The source folders are libraries in build order (KASA_FOLDERS in CMakeLists.txt): a folder uses only
the folders before it. Refuses an include of a later folder in src/ and tests/ (C++ files and the custom
widget headers of .ui forms), naming file and line, and with --headers <dir> compiles every header of
src/ on its own (a header that leans on what its includer happened to include first does not), with
ninja in <dir>, again only for headers that changed. Exits with 1 when either check fails."""
import argparse
import os
import pathlib
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
UI_HEADER = re.compile(r'<header>([^<]+)</header>')
# The packages the headers of src/ may include beside the project's own.
PACKAGES = ['Qt5Widgets', 'Qt5Sql', 'Qt5Network', 'Qt5SerialPort', 'Qt5WebSockets', 'Qt5Xml', 'Qt5Multimedia',
            'Qt5PrintSupport', 'sqlite3', 'xlsxwriter']


def folders(root):
    text = (root / 'CMakeLists.txt').read_text(encoding='utf-8')
    match = re.search(r'set\(KASA_FOLDERS\s+([^)]*)\)', text)
    if not match:
        raise SystemExit('CMakeLists.txt sets no KASA_FOLDERS')
    return match.group(1).split()


def owner(path, root, order):
    """The folder of order a path under src/ or tests/ belongs to, or None."""
    try:
        parts = path.resolve().relative_to(root.resolve()).parts
    except ValueError:
        return None
    if len(parts) > 2 and parts[0] in ('src', 'tests') and parts[1] in order:
        return parts[1]
    return None


def included_folder(include, source, root, order):
    """The folder an include names: "fiscal/fiscalprinter.h" from src/, or a path relative to the file."""
    relative = source.parent / include
    if include.startswith('.') and relative.exists():
        return owner(relative, root, order)
    first = include.split('/')[0]
    if '/' in include and first in order and (root / 'src' / include).exists():
        return first
    return None


def back_edges(root, order):
    """Lines "file:line: ..." for each include of a later folder."""
    rank = {name: index for index, name in enumerate(order)}
    found = []
    for top in ('src', 'tests'):
        for source in sorted((root / top).rglob('*')):
            if source.suffix not in ('.h', '.cpp', '.ui') or not source.is_file():
                continue
            if any(part.startswith('build') for part in source.relative_to(root).parts):
                continue
            folder = owner(source, root, order)
            if folder is None:
                continue
            pattern = UI_HEADER if source.suffix == '.ui' else INCLUDE
            lines = source.read_text(encoding='utf-8', errors='replace').splitlines()
            for number, line in enumerate(lines, 1):
                for match in pattern.finditer(line):
                    target = included_folder(match.group(1), source, root, order)
                    if target and rank[target] > rank[folder]:
                        found.append(f'{source.relative_to(root)}:{number}: includes "{match.group(1)}": '
                                     f'{target} comes after {folder}')
    return found


def compile_flags():
    result = subprocess.run(['pkg-config', '--cflags'] + PACKAGES, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f'pkg-config: {result.stderr.strip()}')
    return result.stdout.split()


def check_headers(root, out, jobs, compiler):
    """Compiles each header of src/ alone through a generated ninja file in out; the ninja status."""
    out.mkdir(parents=True, exist_ok=True)
    src = (root / 'src').resolve()
    flags = ['-std=c++17', '-fPIC', '-fsyntax-only', '-Wall', '-Wextra', '-Wno-pragma-once-outside-header', f'-I{src}'] + compile_flags()
    lines = [
        f'cxxflags = {" ".join(shlex.quote(flag) for flag in flags)}',
        'rule header',
        f'  command = {shlex.quote(compiler)} $cxxflags -x c++ -MD -MF $out.d $in && touch $out',
        '  depfile = $out.d',
        '  deps = gcc',
        '  description = header $in',
        '',
    ]
    stamps = []
    for header in sorted(src.rglob('*.h')):
        name = header.relative_to(src)
        if any(part.startswith('build') for part in name.parts):
            continue
        stamp = 'stamps/' + str(name).replace('/', '__') + '.ok'
        stamps.append(stamp)
        lines.append(f'build {stamp}: header {header}')
    lines.append(f'build all: phony {" ".join(stamps)}')
    lines.append('default all')
    ninja_file = out / 'build.ninja'
    text = '\n'.join(lines) + '\n'
    if not ninja_file.exists() or ninja_file.read_text() != text:
        ninja_file.write_text(text)
    return subprocess.run(['ninja', '-C', str(out), '-k', '0', f'-j{jobs}', '--quiet']).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('root', nargs='?', default='.')
    parser.add_argument('--headers', metavar='DIR', help='compile every header of src/ alone, in DIR')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    parser.add_argument('--compiler', default=os.environ.get('CXX', 'clang++'))
    args = parser.parse_args()
    root = pathlib.Path(args.root)
    order = folders(root)
    failed = False
    for line in back_edges(root, order):
        print(line)
        failed = True
    if args.headers and check_headers(root, pathlib.Path(args.headers), args.jobs, args.compiler) != 0:
        print('a header of src/ does not compile on its own', file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
