"""The stage check on small source trees: what it lets through and what it names."""
import pathlib
import tempfile
import unittest

import stage_includes_check as check


class StageIncludes(unittest.TestCase):
    def tree(self, files):
        """A source root with one file per stage, plus files (path: text)."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        root = pathlib.Path(folder.name)
        (root / "include").mkdir()
        (root / "include" / "qvr7m_option.h").write_text("")
        for stage in check.STAGES:
            (root / "pipeline" / stage).mkdir(parents=True)
            (root / "pipeline" / stage / "a.h").write_text("")
        for path, text in files.items():
            (root / path).parent.mkdir(parents=True, exist_ok=True)
            (root / path).write_text(text)
        return root

    def test_lower_stages_own_folder_platform_and_public_headers_pass(self):
        root = self.tree({
            "pipeline/jobdata/x.cc": '#include "pipeline/jobdata/a.h"\n#include "pipeline/halftone/a.h"\n'
                                     '#include "pipeline/base/a.h"\n#include "a.h"\n#include "qvr7m_option.h"\n'
                                     '#include "platform/folders.h"\n#include <vector>\n',
            "pipeline/colour/CMakeLists.txt": "target_link_libraries(qvr_pipeline_colour PUBLIC qvr_pipeline_options\n"
                                              "  qvr_pipeline_base)\n",
            "pipeline/band.cc": '#include "pipeline/jobdata/a.h"\n',
        })
        self.assertEqual(check.check(root), [])

    def test_each_fault_is_named_with_its_line(self):
        cases = [
            ("pipeline/colour/x.cc", '#include <cmath>\n#include "pipeline/halftone/a.h"\n',
             "pipeline/colour/x.cc:2: includes pipeline/halftone/a.h: colour may use only base, options, colour"),
            ("pipeline/base/x.h", '# include "pipeline/options/a.h"\n',
             "pipeline/base/x.h:1: includes pipeline/options/a.h: base may use only base"),
            ("pipeline/halftone/x.cc", '#include "pipeline/work_pool.h"\n',
             "pipeline/halftone/x.cc:1: includes pipeline/work_pool.h of the band driver above every stage"),
            ("pipeline/options/x.cc", '#include "library/job_info.h"\n',
             "pipeline/options/x.cc:1: includes library/job_info.h: a pipeline stage uses nothing of library/"),
            ("pipeline/options/x.cc", '#include "layer_plan.h"\n',
             "pipeline/options/x.cc:1: includes layer_plan.h, found neither beside it nor in include/"),
            ("pipeline/halftone/CMakeLists.txt", "# qvr_pipeline_jobdata in a comment\n"
                                                 "target_link_libraries(qvr_pipeline_halftone PUBLIC qvr_pipeline_colour\n"
                                                 "  qvr_pipeline_jobdata)\n",
             "pipeline/halftone/CMakeLists.txt:3: links qvr_pipeline_jobdata: "
             "halftone may use only base, options, colour, halftone"),
            ("pipeline/base/CMakeLists.txt", "target_link_libraries(qvr_pipeline_base PUBLIC qvr_pipeline)\n",
             "pipeline/base/CMakeLists.txt:1: links qvr_pipeline, the band driver above every stage"),
            ("pipeline/extra/x.cc", "",
             "pipeline/extra/: a folder that is no stage; add it to STAGES in its place"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, expected=expected):
                self.assertEqual(check.check(self.tree({path: text})), [expected])

    def test_an_empty_stage_folder_fails(self):
        root = self.tree({})
        (root / "pipeline" / "halftone" / "a.h").unlink()
        self.assertEqual(check.check(root), ["pipeline/halftone/: no sources"])


if __name__ == "__main__":
    unittest.main()
