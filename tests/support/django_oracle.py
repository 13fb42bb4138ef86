# Django's own view of the app in tests/fixtures/schema/django_shop, for the schema import's
# comparison: makes the app's first migration in a scratch copy, prints one line of JSON with
# the SQL `sqlmigrate` writes for it and the tables, columns, primary keys, nullability and
# foreign keys of the models' metadata. The SQL is SQLite's, or PostgreSQL's when a server's
# socket folder is given (user and database "quav", as the tests' throwaway server has them).
# Usage: python3 django_oracle.py <app folder> [<PostgreSQL socket folder>]
import io
import json
import shutil
import sys
import tempfile
from pathlib import Path

import django
from django.conf import settings
from django.core.management import call_command

app = Path(sys.argv[1])
scratch = Path(tempfile.mkdtemp())
try:
    shutil.copytree(app, scratch / app.name)
    sys.path.insert(0, str(scratch))
    settings.configure(
        INSTALLED_APPS=[app.name],
        DATABASES={
            "default": {"ENGINE": "django.db.backends.postgresql", "NAME": "quav", "USER": "quav", "HOST": sys.argv[2]}
            if len(sys.argv) > 2
            else {"ENGINE": "django.db.backends.sqlite3", "NAME": ":memory:"}
        },
        DEFAULT_AUTO_FIELD="django.db.models.BigAutoField",
    )
    django.setup()
    call_command("makemigrations", app.name, verbosity=0)
    out = io.StringIO()
    call_command("sqlmigrate", app.name, "0001", stdout=out)

    from django.apps import apps

    tables = []
    for model in apps.get_app_config(app.name).get_models(include_auto_created=True):
        meta = model._meta
        columns, foreign = [], []
        for field in meta.local_fields:
            columns.append({"name": field.column, "pk": field.primary_key, "nullable": field.null})
            if field.is_relation and (field.many_to_one or field.one_to_one):
                target = field.target_field
                foreign.append(f"{meta.db_table}.{field.column}>{target.model._meta.db_table}.{target.column}")
        tables.append({"name": meta.db_table, "columns": columns, "foreign": foreign})
    print(json.dumps({"ddl": out.getvalue(), "tables": tables}))
finally:
    shutil.rmtree(scratch)
