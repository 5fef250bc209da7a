#!/usr/bin/python3
# Reads the Network window the way a screen reader does, over AT-SPI: each
# name given on the command line, its role and the value it tells, and
# checks the values a reader must hear. Exit status 1 names what was wrong.
import sys
import time

import pyatspi

EXPECTED = {
    # The start values: the weight, and the output of the next forward pass.
    "Weight1": 0.6038,
    "Hidden 3": 0.5572479,
    "Output 5": 0.7380757,
}


def find(node, name):
    try:
        if node.name == name:
            return node
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), name)
            if found is not None:
                return found
    except Exception:  # a node that went away while it was read
        pass
    return None


def korvel(deadline):
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name and "korvel" in app.name.lower():
                return app
        time.sleep(0.3)
    return None


def main():
    deadline = time.time() + 30
    app = korvel(deadline)
    if app is None:
        print("no korvel application on the accessibility bus")
        return 1
    wrong = []
    for name in EXPECTED.keys() | {"Output over the input square", "Error history of the last training run"}:
        node = None
        while node is None and time.time() < deadline:
            node = find(app, name)
            if node is None:
                time.sleep(0.3)
        if node is None:
            wrong.append(f"{name}: not found")
            continue
        try:
            value = node.queryValue().currentValue
        except NotImplementedError:
            value = None
        print(f"{name}: role {node.getRoleName()}, value {value}, description {node.description!r}")
        if name in EXPECTED and (value is None or abs(value - EXPECTED[name]) > 1e-6):
            wrong.append(f"{name}: value {value}, expected {EXPECTED[name]}")
    map_node = find(app, "Output over the input square")
    if map_node is not None and "Input 1 = 0.5, Input 2 = 0.5: Output 5 = " not in map_node.description:
        wrong.append("the map does not read its point")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


sys.exit(main())
