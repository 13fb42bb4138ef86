"""Checks JSON Schemas with Debian's python3-jsonschema, for the tests beside our own readers.

Standard input: {"schemas": {name: schema}, "valid": [[name, instance], ...], "invalid": [...]}.
Standard output: {"schemas": {name: null or the metaschema's complaint},
                  "valid": [null or the first error, ...], "invalid": [...]}, in input order.
A schema without "$schema" is read as the newest draft the library knows.
"""
import json
import sys

from jsonschema import exceptions, validators


def first_error(validator, instance):
    error = next(iter(validator.iter_errors(instance)), None)
    return None if error is None else error.message


def main():
    job = json.load(sys.stdin)
    out = {"schemas": {}, "valid": [], "invalid": []}
    checked = {}
    for name, schema in job["schemas"].items():
        cls = validators.validator_for(schema)
        try:
            cls.check_schema(schema)
            out["schemas"][name] = None
            checked[name] = cls(schema)
        except exceptions.SchemaError as error:
            out["schemas"][name] = error.message
    for group in ("valid", "invalid"):
        for name, instance in job[group]:
            validator = checked.get(name)
            out[group].append("no such schema, or it is not valid" if validator is None
                              else first_error(validator, instance))
    json.dump(out, sys.stdout)


main()
