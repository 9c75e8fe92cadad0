#!/usr/bin/env python3
"""Splits a test target's sources into unity batches in which no two files define the same file-local name.

Test files keep their helpers in anonymous namespaces (kNow, read_all, a fixture class...); two such files in
one batch would clash. Batches made in plain file order move whenever a file is added, so this reads the
names each file defines at namespace level (the lines that start in column 0, as clang-format leaves them)
and puts each file into the first batch that shares none of them.

  unity_groups.py BATCH_SIZE FILE...   prints "FILE|GROUP" lines for CMake
"""
import re
import sys

# A definition that starts a line: a type, an alias, a constant, a variable or a function.
TYPE = re.compile(r"^(?:template\s*<.*>\s*)?(?:class|struct|union|enum(?:\s+class)?)\s+(\w+)\b(?!\s*;)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
VALUE = re.compile(r"^(?:(?:static|inline|constexpr|const|extern|thread_local)\s+)*[\w:<>,*&\s]+?[\s*&](\w+)\s*(?:=|\(|\{|\[|;)")
SKIP = ("TEST", "namespace", "#", "//", "}", "using namespace", "return", "template<>")


def names(path):
    found = set()
    try:
        lines = open(path, encoding="utf-8", errors="replace").read().splitlines()
    except OSError:
        return found
    for line in lines:
        if not line or line[0].isspace() or line.startswith(SKIP):
            continue
        for pattern in (TYPE, ALIAS, VALUE):
            m = pattern.match(line)
            if m:
                if m.group(1) not in ("main", "operator"):
                    found.add(m.group(1))
                break
    return found


def main():
    size = int(sys.argv[1])
    groups = []  # [names, count]
    for path in sys.argv[2:]:
        own = names(path)
        for i, (taken, count) in enumerate(groups):
            if count < size and not (taken & own):
                taken |= own
                groups[i][1] += 1
                break
        else:
            i = len(groups)
            groups.append([set(own), 1])
        print(f"{path}|{i}")


if __name__ == "__main__":
    main()
