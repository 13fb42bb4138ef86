"""SQLAlchemy's own view of one example module, for the schema import's comparison.

Runs the module (not as __main__, so its demonstrations stay asleep), gathers the tables of every
MetaData it made, and prints one JSON object: the tables with their columns, primary keys,
nullability and foreign keys, and the CREATE TABLE statements SQLAlchemy compiles for four
dialects. Usage: python3 sqlalchemy_oracle.py <example.py>
"""
import json
import runpy
import sys

import sqlalchemy
from sqlalchemy.dialects import mssql, mysql, postgresql, sqlite
from sqlalchemy.schema import CreateTable

path = sys.argv[1]
try:
    namespace = runpy.run_path(path, run_name="example")
except BaseException as error:  # an example that needs more than the module itself
    print(json.dumps({"error": repr(error)}))
    sys.exit(0)

seen = []
for value in list(namespace.values()):
    metadata = value if isinstance(value, sqlalchemy.MetaData) else getattr(value, "metadata", None)
    if isinstance(metadata, sqlalchemy.MetaData) and all(metadata is not known for known in seen):
        seen.append(metadata)

tables = []
ddl = {"postgresql": [], "mysql": [], "sqlite": [], "mssql": []}
dialects = {"postgresql": postgresql.dialect(), "mysql": mysql.dialect(), "sqlite": sqlite.dialect(), "mssql": mssql.dialect()}
for metadata in seen:
    for table in metadata.sorted_tables:
        tables.append({
            "schema": table.schema or "",
            "name": table.name,
            "columns": [{"name": c.name, "pk": c.primary_key, "nullable": bool(c.nullable) and not c.primary_key}
                        for c in table.columns],
            "foreign": [f"{table.name}.{fk.parent.name}>{fk.column.table.name}.{fk.column.name}"
                        for fk in table.foreign_keys],
        })
        for name, dialect in dialects.items():
            try:
                ddl[name].append(str(CreateTable(table).compile(dialect=dialect)).strip() + ";")
            except Exception:  # a type the dialect cannot write: no DDL of that dialect
                ddl[name].append(None)
print(json.dumps({"tables": tables,
                  "ddl": {name: "\n".join(texts) for name, texts in ddl.items() if None not in texts}}))
