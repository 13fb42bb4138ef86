"""sqlglot's parse of the SQL files the lineage benchmark reads, timed: the baseline of bench/run repos."""
import pathlib
import sys
import time

sys.path.insert(0, "/usr/lib/python3/dist-packages")
import sqlglot  # noqa: E402

folder = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "/usr/share/postgresql/15")
texts = [p.read_text(errors="replace") for p in sorted(folder.rglob("*.sql"))]
started = time.perf_counter()
failed = 0
for text in texts:
    try:
        sqlglot.parse(text, read="postgres", error_level=sqlglot.ErrorLevel.IGNORE)
    except Exception:
        failed += 1
seconds = time.perf_counter() - started
size = sum(len(t.encode()) for t in texts)
print(f"{seconds * 1000:.0f} {size} {failed}")
