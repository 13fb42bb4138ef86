#!/usr/bin/env python3
"""Counts class and function definitions the way CPython's own parser sees them, as the oracle
for the code scan of a Python tree: every ClassDef is a class; every FunctionDef and
AsyncFunctionDef is a function, nested ones and methods included. Lambdas are expressions, not
definitions, and count as neither.

Usage: python_definitions.py ROOT < relative paths, one a line
Prints {"classes": N, "functions": N, "unparsed": [paths CPython refused]}.
"""
import ast
import json
import sys
import warnings


def main() -> None:
    root = sys.argv[1]
    classes = functions = 0
    unparsed = []
    warnings.simplefilter("ignore")  # invalid escape sequences in old modules are not our concern
    for line in sys.stdin:
        path = line.rstrip("\n")
        if not path.endswith((".py", ".pyi")):
            continue
        with open(f"{root}/{path}", "rb") as source:
            text = source.read()
        try:
            tree = ast.parse(text, filename=path)
        except (SyntaxError, ValueError):
            unparsed.append(path)
            continue
        for node in ast.walk(tree):
            if isinstance(node, ast.ClassDef):
                classes += 1
            elif isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
                functions += 1
    json.dump({"classes": classes, "functions": functions, "unparsed": unparsed}, sys.stdout)


main()
