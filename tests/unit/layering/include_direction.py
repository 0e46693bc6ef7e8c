#!/usr/bin/env python3
# Every #include "lib/file.h" of src/ against the table "Which library may include which"
# of CONVENTIONS.md: an include that runs against the layering, a file no row owns, or a
# world file list that differs from src/scene/CMakeLists.txt fails, each named.
import os
import re
import sys

root = sys.argv[1]
rows = {}
in_table = False
for line in open(os.path.join(root, 'CONVENTIONS.md'), encoding='utf-8'):
    if line.startswith('## Which library may include which'):
        in_table = True
        continue
    if in_table and line.startswith('## '):
        break
    cells = [c.strip() for c in line.strip().strip('|').split('|')]
    if in_table and len(cells) == 3 and cells[0] not in ('Library', '---'):
        rows[cells[0]] = (cells[1], cells[2].split())
if not rows:
    sys.exit('no table "Which library may include which" in CONVENTIONS.md')

# A row's sources: a folder, or a folder with the stems of its files ("src/scene: a b"),
# or the rest of a folder ("src/scene: the rest").
folders = {}  # folder -> {stem: library}, with '*' for the rest
for library, (sources, _) in rows.items():
    folder, _, stems = sources.partition(':')
    owned = folders.setdefault(folder.strip(), {})
    stems = stems.strip()
    if not stems or stems == 'the rest':
        owned['*'] = library
    else:
        for stem in stems.split():
            owned[stem] = library


def library_of(folder, stem):
    owned = folders.get(folder)
    if owned is None:
        return None
    return owned.get(stem, owned.get('*'))


faults = []
# The world's files as the table has them are the world library's sources.
cmake = open(os.path.join(root, 'src/scene/CMakeLists.txt'), encoding='utf-8').read()
match = re.search(r'add_library\(world STATIC([^)]*)\)', cmake)
built = sorted(os.path.splitext(f)[0] for f in match.group(1).split()) if match else []
listed = sorted(s for s, lib in folders.get('src/scene', {}).items() if lib == 'world')
if built != listed:
    faults.append('world: CONVENTIONS.md lists %s, src/scene/CMakeLists.txt builds %s'
                  % (listed, built))

include = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([a-z_/]+)\.h"')
checked = 0
for top, _, files in os.walk(os.path.join(root, 'src')):
    for name in sorted(files):
        if not name.endswith(('.h', '.cpp', '.c')):
            continue
        path = os.path.join(top, name)
        relative = os.path.relpath(path, root)
        parts = relative.split(os.sep)
        folder = '/'.join(parts[:2])  # src/<library folder>
        library = library_of(folder, os.path.splitext(name)[0])
        if library is None:
            faults.append('%s: no row of the table owns it' % relative)
            continue
        allowed = rows[library][1]
        checked += 1
        for number, line in enumerate(open(path, encoding='utf-8', errors='replace'), 1):
            m = include.match(line)
            if not m:
                continue
            target_folder, target_file = 'src/' + m.group(1), m.group(2).split('/')[-1]
            target = library_of(target_folder, target_file)
            if target is None:
                continue  # not a library of src/ (a system header in quotes)
            if target not in allowed:
                faults.append('%s:%d: %s includes %s/%s.h of %s, which it may not'
                              % (relative, number, library, m.group(1), m.group(2), target))

for fault in faults:
    print(fault)
print('%d files checked, %d faults' % (checked, len(faults)))
sys.exit(1 if faults else 0)
