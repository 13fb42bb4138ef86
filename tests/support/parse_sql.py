# Parses SQL statements from standard input with sqlglot in the dialect named by the first
# argument ("tsql", "snowflake", "databricks"); the statements are separated by NUL characters,
# and one line per statement answers "ok" or the parser's message.
import sys

import sqlglot

for statement in sys.stdin.read().split("\0"):
    try:
        parsed = sqlglot.parse(statement, read=sys.argv[1])
        if any(isinstance(e, sqlglot.exp.Command) for e in parsed):
            print("read only as an opaque command")
        else:
            print("ok")
    except Exception as error:  # sqlglot raises ParseError and TokenError
        print(str(error).replace("\n", " "))
