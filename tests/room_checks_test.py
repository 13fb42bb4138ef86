#!/usr/bin/env python3
"""The two checks that hold the rooms apart, run on small trees written for each case: the
tier check of the build (cmake/check_tiers.cmake) and the cycle check (scripts/room-includes).
Each case is a tree whose includes either pass or fail with the message that names them."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent

LAYERS = """
set(quav_core_tiers model engines features)
set(quav_core_tier_model model)
set(quav_core_tier_engines edit merge)
set(quav_core_tier_features assess)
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


if __name__ == "__main__":
    unittest.main()
