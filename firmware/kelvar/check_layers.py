#!/usr/bin/env python3
"""Checks that every include of kelvar_main points to its own layer or below.

usage: check_layers.py FIRMWARE_DIR [STAMP]

FIRMWARE_DIR is firmware/kelvar; its layers.txt lists the layers lowest first.
Every #include "kelvar/FOLDER/..." in a file under FIRMWARE_DIR is checked:
a file may include its own folder and any folder on a line above its own;
folders sharing a line are peers and may not include each other; a folder
marked "only-by: A B" may be included only from A and B. Each offending
include is printed as FILE:LINE: message, and the exit status is 1. When all
is well and STAMP is given, STAMP is touched (the build's record of the check).
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"kelvar/([^/"]+)/')
SOURCE_SUFFIXES = ('.h', '.cpp', '.inc', '.S')


def read_layers(path):
    """Returns ({folder: level}, {folder: set of allowed includers}) or raises."""
    level = {}
    only_by = {}
    line_level = 0
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            text = line.split('#', 1)[0].strip()
            if not text:
                continue
            folders, _, users = text.partition('only-by:')
            names = folders.split()
            if not names:
                raise ValueError(f'{path}:{number}: a line needs a folder before only-by:')
            for name in names:
                if name in level:
                    raise ValueError(f'{path}:{number}: {name} is listed twice')
                level[name] = line_level
                if users.split():
                    only_by[name] = set(users.split())
            line_level += 1
    return level, only_by


def check(root):
    root = os.path.abspath(root)
    repository = os.path.dirname(os.path.dirname(root))

    def shown(path):
        return os.path.relpath(path, repository)

    layers_file = os.path.join(root, 'layers.txt')
    try:
        level, only_by = read_layers(layers_file)
    except (OSError, ValueError) as error:
        return [str(error)]
    layers_file = shown(layers_file)
    order = sorted(level, key=lambda name: (level[name], name))
    problems = []
    for folder in sorted(os.listdir(root)):
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        if folder not in level:
            problems.append(f'{shown(path)}: folder is not a layer of {layers_file}')
            continue
        for directory, _, files in sorted(os.walk(path)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                source = os.path.join(directory, name)
                with open(source, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = match.group(1)
                        where = f'{shown(source)}:{number}'
                        included = line.strip()
                        below = ' '.join(n for n in order if level[n] < level[folder]) or 'none'
                        if target == folder:
                            continue
                        if target not in level:
                            problems.append(f'{where}: {included}: {target}/ is not a layer of '
                                            f'{layers_file}')
                        elif level[target] > level[folder]:
                            problems.append(f'{where}: {included} points up: {folder}/ may include '
                                            f'only itself and the layers below it ({below}); '
                                            f'{target}/ is above it in {layers_file}')
                        elif level[target] == level[folder]:
                            problems.append(f'{where}: {included}: {folder}/ and {target}/ are '
                                            f'peers in {layers_file} and never include each other')
                        elif target in only_by and folder not in only_by[target]:
                            users = ' '.join(sorted(only_by[target]))
                            problems.append(f'{where}: {included}: {target}/ may be included only '
                                            f'by {users} ({layers_file})')
    return problems


def main(argv):
    if len(argv) not in (2, 3):
        print('usage: check_layers.py FIRMWARE_DIR [STAMP]', file=sys.stderr)
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f'check_layers: {len(problems)} include(s) break the layer order', file=sys.stderr)
        return 1
    if len(argv) == 3:
        with open(argv[2], 'w', encoding='utf-8') as stamp:
            stamp.write('layers checked\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
