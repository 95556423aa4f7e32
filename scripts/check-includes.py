#!/usr/bin/env python3
"""Checks the link order of the source folders: a file includes only from its own folder or from
folders that come before it, and model code never includes a window header (a ui/ folder).

The order is by who calls whom (the run calls pricing, the main window calls the unattended road
and the grid, start-up opens the main window). It is the order of src/CMakeLists.txt."""
import os
import re
import sys

ORDER = [
    "platform/system", "platform/taxregistry", "platform/ado", "platform/koranet", "platform/ai", "platform/schema", "platform/sources",
    "data", "common", "masterdata", "accounting", "json", "pricing", "accounts", "sync/window",
    "sync/run", "unattended", "grid", "controls", "accounts/ui", "sales", "importassistant", "sync/window/ui",
    "startup", "app",
]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def folder_of(path):
    """The folder of ORDER a path (relative to src/, or app/...) belongs to, and whether it is a window."""
    parts = path.split("/")
    ui = "ui" in parts[:-1]
    best = None
    for name in ORDER:
        if path.startswith(name + "/") and (best is None or len(name) > len(best)):
            best = name
    return best, ui


def main(root):
    errors = []
    for base in ("src", "app"):
        for dirpath, _, files in os.walk(os.path.join(root, base)):
            for f in files:
                if not f.endswith((".h", ".cpp")):
                    continue
                full = os.path.join(dirpath, f)
                rel = os.path.relpath(full, os.path.join(root, "src")) if base == "src" else os.path.relpath(full, root)
                here, here_ui = folder_of(rel)
                if here is None:
                    errors.append(f"{rel}: folder not in the link order")
                    continue
                with open(full, encoding="utf-8") as fh:
                    text = fh.read()
                for inc in INCLUDE.findall(text):
                    if inc.endswith(".moc") or "/" not in inc:
                        if "/" not in inc and not inc.endswith(".moc"):
                            errors.append(f"{rel}: include \"{inc}\" does not name its folder")
                        continue
                    there, there_ui = folder_of(inc)
                    if there is None:
                        if not os.path.exists(os.path.join(root, inc)):
                            errors.append(f"{rel}: include \"{inc}\" names no folder of the link order")
                        continue
                    if there_ui and not here_ui and here != "app":
                        errors.append(f"{rel}: model code includes the window header \"{inc}\"")
                    elif ORDER.index(there) > ORDER.index(here):
                        errors.append(f"{rel}: includes \"{inc}\" from {there}, which comes after {here}")
    for e in errors:
        print(e)
    print(f"{len(errors)} include-order problem(s)")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
