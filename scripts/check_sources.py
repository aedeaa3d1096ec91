#!/usr/bin/env python3
"""Compiles every C++ source file of a Ninja build alone, without the precompiled header and outside its unity
unit, so that a file which compiles only through the includes of the header or of the files beside it in a unit
fails with its name.

The flags of each file are those its own build step uses (from `ninja -t compdb`), less the precompiled header,
the output and the dependency file; a unit's flags stand for each file it includes. The compiles only check
syntax and run through a generated ninja file in <build>/sources, again only for files whose inputs changed.
Run it after the build, which makes the generated headers (moc, uic) the files include. With --changed only the
files changed by the last commit (or by the commits since --changed BASE) or in the work tree are compiled, and
those whose build step read a changed header (a header that loses an include can break a file that relied on
it). Exits with 1 when a file does not compile."""
import argparse
import json
import os
import pathlib
import re
import shlex
import subprocess
import sys

# Arguments dropped with the value that follows them.
WITH_VALUE = {'-o', '-MT', '-MF', '-MQ'}
# Arguments dropped alone.
ALONE = {'-c', '-MD', '-MMD', '-Winvalid-pch'}
UNIT_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def compiler_index(args):
    """The position of the compiler in a command that may start with `cmake -E env …` and a launcher."""
    for index, arg in enumerate(args):
        name = os.path.basename(arg)
        if re.search(r'(clang\+\+|g\+\+|c\+\+)(-[0-9.]+)?$', name):
            return index
    return None


def plain_flags(args):
    """The compile flags without the precompiled header, the output, the dependency file and the source."""
    flags = []
    index = 0
    while index < len(args):
        arg = args[index]
        if arg in WITH_VALUE:
            index += 2
            continue
        if arg in ALONE:
            index += 1
            continue
        # clang: -Xclang -include-pch -Xclang <pch>, -Xclang -include -Xclang <header>; gcc: -include <header>.
        if arg == '-Xclang' and index + 3 < len(args) and args[index + 1] in ('-include-pch', '-include'):
            if 'cmake_pch' in args[index + 3]:
                index += 4
                continue
        if arg == '-include' and index + 1 < len(args) and 'cmake_pch' in args[index + 1]:
            index += 2
            continue
        if arg.startswith('-g'):
            index += 1
            continue
        flags.append(arg)
        index += 1
    return flags


def sources_of(entry):
    """The project's own sources one compile step builds: the files a unity unit includes, or the file itself."""
    path = pathlib.Path(entry['directory'], entry['file']).resolve()
    if re.match(r'unity_\d+_cxx\.cxx$', path.name):
        return [pathlib.Path(name).resolve() for name in UNIT_INCLUDE.findall(path.read_text())]
    return [path]


def changed_files(root, base=None):
    """The files changed since base (by default the last commit's parent, as in the format check), in commits or
    in the work tree, and the files added; None outside a git checkout, where every file counts as changed."""
    def git(*args):
        return subprocess.run(['git', '-C', str(root)] + list(args), capture_output=True, text=True)
    if git('rev-parse', '-q', '--verify', 'HEAD').returncode != 0:
        return None
    if base is None:
        base = 'HEAD~1' if git('rev-parse', '-q', '--verify', 'HEAD~1').returncode == 0 else 'HEAD'
    elif git('rev-parse', '-q', '--verify', base).returncode != 0:
        raise SystemExit(f'no such revision: {base}')
    names = git('diff', '--name-only', '--diff-filter=d', base, '--').stdout.split()
    names += git('ls-files', '--others', '--exclude-standard').stdout.split()
    return {(root / name).resolve() for name in names}


def read_headers(build):
    """For each output of the build, the files its last compile read (ninja's recorded dependencies)."""
    result = subprocess.run(['ninja', '-C', str(build), '-t', 'deps'], capture_output=True, text=True)
    deps = {}
    current = None
    for line in result.stdout.splitlines():
        if line and not line[0].isspace():
            current = set()
            deps[line.split(': #deps')[0]] = current
        elif line.strip() and current is not None:
            current.add(pathlib.Path(line.strip()).resolve())
    return deps


def output_of(args):
    for index, arg in enumerate(args[:-1]):
        if arg == '-o':
            return args[index + 1]
    return None


def steps(build, root, changed=None):
    """(source, compiler, flags) for each of the project's sources, each source once; with changed, only those
    that are changed or whose build step read a changed file."""
    headers = read_headers(build) if changed is not None else {}
    result = subprocess.run(['ninja', '-C', str(build), '-t', 'compdb'], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f'ninja -t compdb: {result.stderr.strip()}')
    seen = set()
    found = []
    for entry in json.loads(result.stdout):
        command = entry.get('command', '')
        if ' -c ' not in command:
            continue
        args = shlex.split(command)
        start = compiler_index(args)
        if start is None:
            continue
        touched = changed is not None and bool(headers.get(output_of(args), set()) & changed)
        for source in sources_of(entry):
            if changed is not None and not touched and source not in changed:
                continue
            try:
                source.relative_to(root)
            except ValueError:
                continue
            # Generated files (moc, uic, rcc output, the precompiled header's empty unit) are not the project's.
            if source in seen or any(part.endswith('_autogen') or part.startswith('build') for part in
                                     source.relative_to(root).parts) or source.parent.name == 'pch':
                continue
            seen.add(source)
            found.append((source, args[start], plain_flags(args[start + 1:])))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('build', help='a configured and built Ninja tree')
    parser.add_argument('--root', default='.')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    parser.add_argument('--changed', nargs='?', const='', default=None, metavar='BASE',
                        help='only files changed since BASE (default: by the last commit) or in the work tree, and '
                             'those that read a changed header')
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    root = pathlib.Path(args.root).resolve()
    out = build / 'sources'
    out.mkdir(parents=True, exist_ok=True)
    lines = [
        'rule alone',
        '  command = $compiler $flags -fsyntax-only -MD -MF $out.d $in && touch $out',
        '  depfile = $out.d',
        '  deps = gcc',
        '  description = alone $in',
        '',
    ]
    stamps = []
    changed = changed_files(root, args.changed or None) if args.changed is not None else None
    for source, compiler, flags in sorted(steps(build, root, changed)):
        stamp = 'stamps/' + str(source.relative_to(root)).replace('/', '__') + '.ok'
        stamps.append(stamp)
        lines.append(f'build {stamp}: alone {source}')
        lines.append(f'  compiler = {shlex.quote(compiler)}')
        lines.append(f'  flags = {" ".join(shlex.quote(flag) for flag in flags)}'.replace('$', '$$'))
    lines.append(f'build all: phony {" ".join(stamps)}')
    lines.append('default all')
    ninja_file = out / 'build.ninja'
    text = '\n'.join(lines) + '\n'
    if not ninja_file.exists() or ninja_file.read_text() != text:
        ninja_file.write_text(text)
    if subprocess.run(['ninja', '-C', str(out), '-k', '0', f'-j{args.jobs}', '--quiet']).returncode != 0:
        print('a source file does not compile on its own (without the precompiled header, outside its unit)',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
