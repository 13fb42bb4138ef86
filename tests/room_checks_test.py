#!/usr/bin/env python3
"""The checks that hold the rooms apart, run on small trees written for each case: the tier
check of the build (cmake/check_tiers.cmake), and the cycle check, the rooms' lists of what they
use, the check of where functions are defined, the one of functions nothing calls and the one
that keeps the sources' rooms out of the rooms every source is built on
(scripts/room-includes). Each case is a tree whose includes either pass or fail with the
message that names them."""

import pathlib
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent

LAYERS = """
set(quav_core_tiers model plumbing engines features sources)
set(quav_core_tier_model model)
set(quav_core_tier_plumbing connectors)
set(quav_core_tier_engines edit merge)
set(quav_core_tier_features assess)
set(quav_core_tier_sources snowflake)
set(quav_known_tangles
  {tangles}
)
"""


def write_tree(folder, files, tangles=()):
    for name, text in files.items():
        path = folder / "src" / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    (folder / "cmake").mkdir(exist_ok=True)
    listed = "\n  ".join(f'"{pair}"' for pair in tangles)
    (folder / "cmake" / "layers.cmake").write_text(LAYERS.format(tangles=listed))


def check_tiers(folder):
    return subprocess.run(
        ["cmake", f"-DSOURCE_DIR={folder / 'src'}", f"-DLAYERS={folder / 'cmake' / 'layers.cmake'}",
         f"-DSTAMP={folder / 'checked'}", "-P", str(ROOT / "cmake" / "check_tiers.cmake")],
        capture_output=True, text=True)


def room_includes(folder):
    return subprocess.run([sys.executable, str(ROOT / "scripts" / "room-includes"), "--check", "--root", str(folder)],
                          capture_output=True, text=True)


# Every room needs a file for the includes to name.
BASE_FILES = {
    "core/model/model.hpp": "#pragma once\n",
    "core/edit/apply.hpp": '#include "core/model/model.hpp"\n',
    "core/merge/merge.hpp": '#include "core/model/model.hpp"\n',
    "core/assess/run.hpp": '#include "core/edit/apply.hpp"\n',
}


class TierCheck(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("includes down and across pass", {"core/edit/reply.cpp": '#include "core/merge/merge.hpp"\n'}, (),
             0, []),
            ("an include of a higher tier names the file, the include and both tiers",
             {"core/model/store.hpp": '#pragma once\n  #  include "core/assess/run.hpp"\n'}, (), 1,
             ["src/core/model/store.hpp (tier model) includes core/assess/run.hpp (tier features)"]),
            ("a test is held like the rest", {"core/edit/apply_test.cpp": '#include "core/assess/run.hpp"\n'}, (),
             1, ["src/core/edit/apply_test.cpp (tier engines) includes core/assess/run.hpp (tier features)"]),
            ("a known tangle lets its pair through",
             {"core/edit/op.hpp": '#include "core/assess/run.hpp"\n'}, ("core/edit core/assess",), 0, []),
            ("a known tangle lets no other pair through",
             {"core/merge/step.hpp": '#include "core/assess/run.hpp"\n'}, ("core/edit core/assess",), 1,
             ["src/core/merge/step.hpp (tier engines) includes core/assess/run.hpp (tier features)"]),
            ("a room without a tier stops the build", {"core/planner/plan.hpp": "#pragma once\n"}, (), 1,
             ["src/core/planner has no tier"]),
            ("system headers and outside folders are not its business",
             {"core/model/ids.hpp": '#include <string>\n#include "base/try.hpp"\n'}, (), 0, []),
            ("an include that climbs with .. is refused, whatever room it reaches",
             {"core/model/store.hpp": '#include "../assess/run.hpp"\n'}, (), 1,
             ["src/core/model/store.hpp includes ../assess/run.hpp: name the file from src/, never through .."]),
            ("an include found beside its file is judged by that file",
             {"core/model/core/assess/run.hpp": "#pragma once\n",
              "core/model/store.hpp": '#include "core/assess/run.hpp"\n'}, (), 0, []),
        ]
        for what, files, tangles, status, shown in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                folder = pathlib.Path(scratch)
                write_tree(folder, {**BASE_FILES, **files}, tangles)
                result = check_tiers(folder)
                self.assertEqual(result.returncode != 0, status != 0, result.stderr)
                for text in shown:
                    self.assertIn(text, " ".join(result.stderr.split()))
                self.assertEqual((folder / "checked").exists(), status == 0)


def check_layer(folder, layer, allowed):
    return subprocess.run(
        ["cmake", f"-DLAYER={layer}", f"-DALLOWED={allowed}", "-DFOLDERS=app,base,core,platform",
         f"-DSOURCE_DIR={folder / 'src'}", f"-DSTAMP={folder / 'checked'}", "-P",
         str(ROOT / "cmake" / "check_layer.cmake")],
        capture_output=True, text=True)


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        base = {**BASE_FILES, "app/state.hpp": "#pragma once\n", "base/try.hpp": "#pragma once\n"}
        cases = [
            ("includes of the layer's own and lower folders pass",
             {"core/edit/reply.cpp": '#include "core/merge/merge.hpp"\n#include "base/try.hpp"\n'}, 0, []),
            ("an include of a higher layer names the file and the include",
             {"core/edit/reply.cpp": '#include "app/state.hpp"\n'}, 1,
             ["src/core/edit/reply.cpp includes app/state.hpp"]),
            ("an include that climbs into a higher layer is refused",
             {"core/edit/reply.cpp": '#include "../../app/state.hpp"\n'}, 1,
             ["src/core/edit/reply.cpp includes ../../app/state.hpp: name the file from src/, never through .."]),
            ("an include found beside its file belongs to its own folder",
             {"core/edit/app/state.hpp": "#pragma once\n", "core/edit/reply.cpp": '#include "app/state.hpp"\n'},
             0, []),
        ]
        for what, files, status, shown in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                folder = pathlib.Path(scratch)
                write_tree(folder, {**base, **files})
                result = check_layer(folder, "core", "base,core")
                self.assertEqual(result.returncode != 0, status != 0, result.stderr)
                for text in shown:
                    self.assertIn(text, " ".join(result.stderr.split()))


def copy_of_this_tree(folder):
    """src/ and cmake/ copied, to be changed; the rest the checks read, linked."""
    shutil.copytree(ROOT / "src", folder / "src")
    shutil.copytree(ROOT / "cmake", folder / "cmake")
    for outside in ("bench", "fuzz", "tests"):
        (folder / outside).symlink_to(ROOT / outside)


def the_three_checks(folder):
    return (("layers", check_layer(folder, "core", "base,core")), ("tiers", check_tiers(folder)),
            ("rooms", room_includes(folder)))


class CopyOfTheTree(unittest.TestCase):
    """The checks as the build runs them, on a copy of this very tree with one include planted."""

    def test_a_relative_include_across_rooms_fails_every_check(self):
        plants = [
            ("core -> app", "src/core/summary/diff.cpp", "../../app/state.hpp"),
            ("across rooms of the core", "src/core/scan/source_scan.cpp", "../assess/evidence.hpp"),
        ]
        for what, into, included in plants:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                folder = pathlib.Path(scratch)
                copy_of_this_tree(folder)
                planted = folder / into
                # The planted include names a real file: it would compile.
                self.assertTrue((planted.parent / included).resolve().is_file(), included)
                planted.write_text(f'#include "{included}"\n' + planted.read_text())
                for name, result in the_three_checks(folder):
                    self.assertNotEqual(result.returncode, 0, f"{name}: {result.stdout}{result.stderr}")
                    self.assertIn(f"{into} includes {included}", " ".join((result.stdout + result.stderr).split()),
                                  name)

    def test_the_tree_itself_passes(self):
        with tempfile.TemporaryDirectory() as scratch:
            folder = pathlib.Path(scratch)
            copy_of_this_tree(folder)
            for name, result in the_three_checks(folder):
                self.assertEqual(result.returncode, 0, f"{name}: {result.stdout}{result.stderr}")


class CycleCheck(unittest.TestCase):
    def test_cases(self):
        cycle = {"core/merge/import_step.hpp": '#include "core/edit/apply.hpp"\n',
                 "core/edit/document.cpp": '#include "core/merge/merge.hpp"\n'}
        cases = [
            ("rooms including one way pass", {}, (), 0, ["no cycle between the 4 rooms"]),
            ("a cycle prints its rooms and the include of each step", cycle, (), 1,
             ["cycle between rooms: core/edit -> core/merge -> core/edit",
              "src/core/edit/document.cpp includes core/merge/merge.hpp",
              "src/core/merge/import_step.hpp includes core/edit/apply.hpp"]),
            ("a known tangle is left out of the search", cycle, ("core/edit core/merge",), 0,
             ["1 known tangles left out"]),
            ("a known tangle that matches no include any more fails", {}, ("core/edit core/merge",), 1,
             ["known tangle core/edit -> core/merge no longer includes anything"]),
            ("a cycle among the program's rooms counts too",
             {"app/state.hpp": '#include "app/commands/table.hpp"\n',
              "app/commands/table.hpp": '#include "app/state.hpp"\n'}, (), 1,
             ["cycle between rooms: app -> app/commands -> app"]),
            ("an include that climbs with .. is refused, in src/ as in the tests beside it",
             {"core/merge/step.cpp": '#include "../edit/apply.hpp"\n'}, (), 1,
             ["src/core/merge/step.cpp includes ../edit/apply.hpp: name the file from src/"]),
            ("an include is placed by the file it names, found beside its file first",
             {"core/edit/table.hpp": "#pragma once\n", "core/edit/table.cpp": '#include "table.hpp"\n',
              "core/merge/import_step.hpp": '#include "core/edit/apply.hpp"\n',
              "core/edit/document.cpp": '#include "core/merge/merge.hpp"\n'}, (), 1,
             ["cycle between rooms: core/edit -> core/merge -> core/edit"]),
            ("an include naming no file of the tree is not a room's",
             {"core/model/samples.cpp": 'const char* text = R"(\n#include "core/edit/apply.hpp-not"\n)";\n'}, (),
             0, []),
        ]
        for what, files, tangles, status, shown in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                folder = pathlib.Path(scratch)
                write_tree(folder, {**BASE_FILES, **files}, tangles)
                result = room_includes(folder)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                for text in shown:
                    self.assertIn(text, result.stdout + result.stderr)


# What the base tree's rooms use, as cmake/rooms.cmake lists it; a case replaces a room's lines.
ROOM_LISTS = {
    "core/model": ("", ""),
    "core/edit": ("core/model", ""),
    "core/merge": ("core/model", ""),
    "core/assess": ("core/edit", ""),
}


def write_room_lists(folder, lists, elsewhere=()):
    lines = [f"set(quav_rooms_of_{room} {rooms})\nset(quav_libraries_of_{room}\n  {libraries})"
             for room, (rooms, libraries) in lists.items()]
    known = "\n  ".join(f'"{pair}"' for pair in elsewhere)
    text = f"# why each stays\nset(quav_defined_elsewhere\n  {known}\n)\n" + "\n".join(lines) + "\n"
    (folder / "cmake" / "rooms.cmake").write_text(text)


class RoomLists(unittest.TestCase):
    def test_cases(self):
        declared = {"core/edit/table.hpp": "#pragma once\nnamespace quav::core::edit {\n"
                                           "struct Table { int size() const; };\n"
                                           "[[nodiscard]] const Table& table();\n}\n"}
        defined_elsewhere = {**declared, "core/assess/table.cpp": '#include "core/edit/table.hpp"\n'
                                                                 "namespace quav::core::edit {\n"
                                                                 "const Table& table() { static Table t; return t; }\n"
                                                                 "int size_of_table() { return table().size(); }\n}\n"}
        cases = [
            ("uses inside the lists pass, system and standard headers with no list",
             {"core/edit/io.cpp": '#include "core/model/model.hpp"\n#include <string>\n#include <sys/socket.h>\n'
                                  "#include <unistd.h>\n#include <fmt/format.h>\n"},
             {"core/edit": ("core/model", "fmt")}, (), 0, ["each using only what it lists"]),
            ("an include of a room the list leaves out names the file and both rooms",
             {"core/merge/step.cpp": '#include "core/edit/apply.hpp"\n', "core/edit/step.cpp": "\n"}, {}, (), 1,
             ["src/core/merge/step.cpp includes core/edit/apply.hpp, and core/merge may not include core/edit"]),
            ("a library the list leaves out is named by its library",
             {"core/model/zip.cpp": "#include <openssl/evp.h>\n#include <fmt/format.h>\n"},
             {"core/model": ("", "fmt")}, (), 1,
             ["src/core/model/zip.cpp includes <openssl/evp.h>, and core/model may not use openssl"]),
            ("a library not in the script's table is still a library",
             {"core/model/zip.cpp": "#include <boost/asio.hpp>\n"}, {}, (), 1,
             ["core/model may not use boost"]),
            ("nlohmann's JSON goes through base/json, whatever a list says",
             {"core/model/doc.cpp": "#include <nlohmann/json.hpp>\n",
              "base/json/full_value.hpp": "#include <nlohmann/json.hpp>\n"},
             {"core/model": ("", "nlohmann-json"), "base/json": ("", "nlohmann-json")}, (), 1,
             ["src/core/model/doc.cpp includes <nlohmann/json.hpp>, which only base/json uses"]),
            ("a listed use that nothing includes any more fails", {}, {"core/merge": ("core/model core/edit", "fmt")},
             (), 1, ["core/merge lists core/edit but uses nothing of it", "core/merge lists fmt but uses nothing"]),
            ("a room with no lists fails", {"core/planner/plan.hpp": "#pragma once\n"}, {"core/planner": None}, (), 1,
             ["core/planner has no lists in cmake/rooms.cmake"]),
            ("includes in comments and literals are no uses",
             {"core/model/samples.cpp": 'const char* c = R"x(\n#include <gtk/gtk.h>\n)x";\n'
                                        "/*\n#include <curl/curl.h>\n*/\n"}, {}, (), 0, []),
            ("a function declared in one room and defined in another is named",
             defined_elsewhere,
             {"core/assess": ("core/edit", "")}, (), 1,
             ["src/core/assess/table.cpp defines quav::core::edit::table, which core/edit/table.hpp declares"]),
            ("a member of another room's class defined here is named",
             {**declared, "core/assess/size.cpp": '#include "core/edit/table.hpp"\n'
                                                 "namespace quav::core {\nint edit::Table::size() const "
                                                 "{ return 0; }\n}\n"},
             {"core/assess": ("core/edit", "")}, (), 1,
             ["src/core/assess/size.cpp defines quav::core::edit::Table::size, which core/edit/table.hpp declares"]),
            ("a known exception lets its pair through",
             defined_elsewhere,
             {"core/assess": ("core/edit", "")}, ("core/assess core/edit",), 0, []),
            ("a known exception that no definition needs any more fails", {}, {}, ("core/assess core/edit",), 1,
             ["core/assess no longer defines what core/edit declares"]),
            ("a room's own function of the same name, an overload and a macro's body are its own",
             {**declared, "core/assess/table.hpp": "#pragma once\nnamespace quav::core::assess {\n"
                                                  "int table();\n}\n",
              "core/assess/table.cpp": '#include "core/assess/table.hpp"\n#include "core/edit/table.hpp"\n'
                                      "namespace quav::core::assess {\nint table() { return 1; }\n}\n"
                                      "namespace quav::core::edit {\nint table(int size) { return size; }\n"
                                      "TEST(Table, Size) { table(); }\n}\n"},
             {"core/assess": ("core/edit", "")}, (), 0, []),
            ("a function a header declares and nothing calls is named, its definition no call",
             {"core/edit/old.hpp": "#pragma once\nnamespace quav::core::edit {\n[[nodiscard]] int unused_width(int a);\n"
                                   "// unused_width once drew the frame.\nint drawn();\n}\n",
              "core/edit/old.cpp": '#include "core/edit/old.hpp"\nnamespace quav::core::edit {\n'
                                   'int unused_width(int a) { return a; }\nint drawn() { return 1; }\n'
                                   'const char* name = "unused_width";\n}\n',
              "core/edit/draw.cpp": '#include "core/edit/old.hpp"\nint frame() { return quav::core::edit::drawn(); }\n'},
             {}, (), 1, ["src/core/edit/old.hpp declares quav::core::edit::unused_width, which nothing calls"]),
            ("the program's state includes no source's room, whatever its lists say",
             {"core/snowflake/account.hpp": '#include "core/model/model.hpp"\n',
              "app/state.hpp": '#include "core/snowflake/account.hpp"\n'},
             {"app": ("core/snowflake", ""), "core/snowflake": ("core/model", "")}, (), 1,
             ["src/app/state.hpp includes core/snowflake/account.hpp: app is built on by every source and may "
              "include no room of the sources tier (core/snowflake)"]),
            ("nor does the plumbing every import uses, a source's inner room as little as its own",
             {"core/snowflake/wire/rows.hpp": '#include "core/model/model.hpp"\n',
              "core/connectors/rows.hpp": '#include "core/snowflake/wire/rows.hpp"\n'},
             {"core/connectors": ("core/snowflake/wire", ""), "core/snowflake/wire": ("core/model", "")}, (), 1,
             ["src/core/connectors/rows.hpp includes core/snowflake/wire/rows.hpp: core/connectors is built on by "
              "every source and may include no room of the sources tier (core/snowflake)"]),
            ("a connector's own rooms include its source, and the shared rooms what lies below",
             {"core/snowflake/account.hpp": '#include "core/connectors/rows.hpp"\n',
              "core/connectors/rows.hpp": '#include "core/model/model.hpp"\n',
              "app/state.hpp": '#include "core/connectors/rows.hpp"\n',
              "app/connectors/snowflake/state.hpp": '#include "app/state.hpp"\n#include "core/snowflake/account.hpp"\n'},
             {"core/snowflake": ("core/connectors", ""), "core/connectors": ("core/model", ""),
              "app": ("core/connectors", ""), "app/connectors/snowflake": ("app core/snowflake", "")}, (), 0, []),
            ("a call from a test is a call",
             {"core/edit/old.hpp": "#pragma once\nnamespace quav::core::edit {\nint tested();\n}\n",
              "core/edit/old.cpp": '#include "core/edit/old.hpp"\nnamespace quav::core::edit {\nint tested() { return 1; }\n}\n',
              "core/edit/old_test.cpp": '#include "core/edit/old.hpp"\nTEST(Old, Tested) { quav::core::edit::tested(); }\n'},
             {}, (), 0, []),
        ]
        for what, files, lists, elsewhere, status, shown in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as scratch:
                folder = pathlib.Path(scratch)
                write_tree(folder, {**BASE_FILES, **files})
                # A room of a case's own files lists nothing unless the case says; None leaves it out.
                rooms = {**{name.rsplit("/", 1)[0]: ("", "") for name in files}, **ROOM_LISTS, **lists}
                write_room_lists(folder, {room: uses for room, uses in rooms.items() if uses is not None}, elsewhere)
                result = room_includes(folder)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                for text in shown:
                    self.assertIn(text, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
