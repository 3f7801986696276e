"""The README's Python examples run as written, from the repository's root,
and a line whose comment is a list of quoted values ("passed", "warning" or
"failed") gives one of them."""

import ast
import re

from readme_code import README, python_blocks

QUOTED_LIST = re.compile(r'\s*"[^"]*"(\s*(,|or)\s*"[^"]*")*\s*$')


def test_readme_examples_run_and_give_what_they_say(monkeypatch):
    monkeypatch.chdir(README.parent)
    blocks = python_blocks()
    assert blocks
    namespace = {}
    for first_line, source in blocks:
        lines = source.splitlines()
        tree = ast.parse(source)
        ast.increment_lineno(tree, first_line - 1)
        for statement in tree.body:
            line = lines[statement.lineno - first_line]
            comment = line.partition("#")[2]
            said = re.findall(r'"([^"]*)"', comment) if QUOTED_LIST.match(comment) else []
            if isinstance(statement, ast.Expr) and said:
                value = eval(compile(ast.Expression(statement.value), str(README), "eval"), namespace)
                assert value in said, (line, value)
            else:
                exec(compile(ast.Module([statement], type_ignores=[]), str(README), "exec"), namespace)
