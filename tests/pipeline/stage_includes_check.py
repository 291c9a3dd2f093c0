#!/usr/bin/env python3
"""Checks that the pipeline's stage folders use only the stages below them.

The stages, lowest first, are STAGES; the band driver in pipeline/ itself
sits above them all. A file of a stage may include headers of its own stage
and of the stages before it in STAGES, of platform/ and of include/, and
nothing else of the project; a stage's CMakeLists.txt may link only the
targets of those stages. Every offending line is printed as
file:line: message, and the exit status is 1 when there is one.

    stage_includes_check.py <source root>
"""
import pathlib
import re
import sys

STAGES = ["base", "options", "colour", "halftone", "jobdata"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
STAGE_TARGET = re.compile(r"\bqvr_pipeline(?:_(\w+))?\b")


def allowed(stage):
    return STAGES[: STAGES.index(stage) + 1]


def include_problem(stage, folder, header, root):
    """Returns why the stage may not include header, or None."""
    if "/" not in header:
        # Beside the including file, or one of the public headers.
        if (folder / header).exists() or (root / "include" / header).exists():
            return None
        return f"includes {header}, found neither beside it nor in include/"
    parts = header.split("/")
    if parts[0] == "platform":
        return None
    if parts[0] != "pipeline":
        return f"includes {header}: a pipeline stage uses nothing of {parts[0]}/"
    target = parts[1] if len(parts) > 2 else None
    if target is None:
        return f"includes {header} of the band driver above every stage"
    if target not in STAGES:
        return f"includes {header} of {target}/, which is no stage"
    if target not in allowed(stage):
        return f"includes {header}: {stage} may use only {', '.join(allowed(stage))}"
    return None


def link_problem(stage, target):
    if target is None:
        return "links qvr_pipeline, the band driver above every stage"
    if target not in STAGES:
        return f"links qvr_pipeline_{target}, which is no stage"
    if target not in allowed(stage):
        return f"links qvr_pipeline_{target}: {stage} may use only {', '.join(allowed(stage))}"
    return None


def check(root):
    problems = []
    pipeline = root / "pipeline"
    folders = sorted(p.name for p in pipeline.iterdir() if p.is_dir())
    for name in folders:
        if name not in STAGES:
            problems.append(f"pipeline/{name}/: a folder that is no stage; add it to STAGES in its place")
    for stage in STAGES:
        folder = pipeline / stage
        sources = sorted(p for p in folder.rglob("*") if p.suffix in (".cc", ".h"))
        if not sources:
            problems.append(f"pipeline/{stage}/: no sources")
        for path in sources:
            for number, line in enumerate(path.read_text().splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                why = include_problem(stage, path.parent, match.group(1), root)
                if why:
                    problems.append(f"{path.relative_to(root)}:{number}: {why}")
        cmake = folder / "CMakeLists.txt"
        if cmake.exists():
            for number, line in enumerate(cmake.read_text().splitlines(), 1):
                code = line.split("#", 1)[0]
                for match in STAGE_TARGET.finditer(code):
                    if match.group(1) == stage:
                        continue
                    why = link_problem(stage, match.group(1))
                    if why:
                        problems.append(f"{cmake.relative_to(root)}:{number}: {why}")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    problems = check(pathlib.Path(sys.argv[1]).resolve())
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"stages {' < '.join(STAGES)} < band driver: no include or link of a higher stage")
    return 0


if __name__ == "__main__":
    sys.exit(main())
